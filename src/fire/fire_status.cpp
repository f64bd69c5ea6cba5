// The status bar, the simulated day and time, the fire-out check and the automatic wind.
#include "fire/fire_status.h"

#include <string>

#include "crews/targeting.h"
#include "machine/graphics.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"
#include "sound/sound.h"
#include "tankers/air_tanker.h"

namespace {

constexpr int kMinSpeed = 1;
constexpr int kMaxSpeed = 60;

// Every third simulated minute one draw of Random(34) picks the change: the wind freshens or
// slackens with 7 chances in 34, backs or veers one point with 2 each, and stays with 16.
void ChangeWindAtRandom() {
  const uint16_t r = Random(34);
  if (r <= 2) {
    WindStronger(1);
  } else if (r <= 4) {
    WindStronger(2);
  } else if (r == 5) {
    WindStronger(3);
  } else if (r == 6) {
    WindStronger(4);
  } else if (r <= 9) {
    WindWeaker(1);
  } else if (r <= 11) {
    WindWeaker(2);
  } else if (r == 12) {
    WindWeaker(3);
  } else if (r == 13) {
    WindWeaker(4);
  } else if (r <= 15) {
    game.windDirection = (game.windDirection + 7) & 7;  // backs
  } else if (r <= 17) {
    game.windDirection = (game.windDirection + 1) & 7;  // veers
  }
}

std::string TwoDigits(uint8_t value) {
  return (value < 10 ? "0" : "") + IntToText(value);
}

void DrawStatistics() {
  HideMouse();
  SetColor(12);
  SetFillStyle(SolidFill, 14);
  Bar3D(0, 0, 639, 10, 0, true);
  SetColor(4);
  OutTextXY(2, 2,
            "ACRES ON FIRE:" + IntToText(game.acresOnFire) +
                "  ACRES BURNED:" + LongToText(game.acresBurned) +
                "  STRUCTURES LOST:" + IntToText(game.structuresLost));
}

void AnnounceFireOut() {
  game.fireOut = true;
  if (game.awaitingTarget) {
    // The band ends at the pointer, not at the last click, and a tanker's guide line to its
    // drop start is on the map too: the wait ends here, so every line of it goes.
    RemoveTargetingLines();
    game.awaitingTarget = false;
    SetMouseCursor(arrowCursor);
  }
  SetFillStyle(SolidFill, 14);
  Bar(0, 2, 130, 9);
  SetColor(8);
  OutTextXY(2, 2, "    FIRE OUT");
  PlaySound("rave");
}

}  // namespace

void UpdateFireStatus() {
  // One simulated minute per clock value the spread has seen, however long it took to come.
  // The last cells can burn out in a minute that has already been shown: the spread then never
  // reads the clock again, so the end of the fire must be announced without waiting for it.
  const bool outButNotAnnounced = game.acresOnFire < 1 && !game.fireOut;
  if (game.spreadClock == game.lastStatusClock && !outButNotAnnounced) return;

  // The counter runs in manual wind too, so switching back to AUTO may change the wind at once.
  ++game.windChangeCounter;
  if (game.autoWind && game.windChangeCounter > 2) {
    game.windChangeCounter = 0;
    ChangeWindAtRandom();
  }

  DrawStatistics();
  if (game.acresOnFire < 1) AnnounceFireOut();

  ++game.simMinute;
  RefuelMinute(5);
  RefuelMinute(6);
  ShowMouse();
  if (game.simMinute > 59) {
    game.simMinute = 0;
    ++game.simHour;
    if (game.simHour > 23) {
      game.simHour = 0;
      ++game.simDay;
    }
  }

  SetColor(4);
  OutTextXY(502, 2,
            "DAY: " + IntToText(game.simDay) + " TIME " + TwoDigits(game.simHour) + ":" +
                TwoDigits(game.simMinute));
  game.lastStatusClock = game.spreadClock;
  if (gameListener != nullptr) gameListener->MinutePassed();
}

void WindStronger(uint8_t knots) {
  const int speed = game.windSpeed + knots;
  game.windSpeed = static_cast<int8_t>(speed > kMaxSpeed ? kMaxSpeed : speed);
}

void WindWeaker(uint8_t knots) {
  const int speed = game.windSpeed - knots;
  game.windSpeed = static_cast<int8_t>(speed < kMinSpeed ? kMinSpeed : speed);
}
