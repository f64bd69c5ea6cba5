// The main-loop pass in the whole game: what runs in which order, and how a game's end is met.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "sound_card.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"

namespace {

using harness::ReadText;

using test_machine::ClickAt;
using test_machine::kMilli;
using test_machine::kSecond;

struct Point {
  int x, y;
};

// Buttons of the control column and its panels, at their middles.
constexpr Point At(Control c) {
  return {ControlCentre(c).x, ControlCentre(c).y};
}
constexpr Point kStartButton = At(Control::Start);
constexpr Point kStopButton = At(Control::Stop);
constexpr Point kFiresBox = At(Control::FireCount);
constexpr Point kRandomBox = At(Control::RandomStart);
constexpr Point kGoBox = At(Control::Go);
constexpr Point kNewBox = At(Control::New);
constexpr Point kYesBox = At(Control::Yes);
constexpr Point kCrew1Button = At(Control::Crew1);
constexpr Point kGoSectorBox = At(Control::GoSector);
constexpr Point kAir1Button = At(Control::Air1);
constexpr Point kEnterBox = At(Control::AirEnter);

// The map right of the control column and below the status bar.
constexpr int kMapLeft = 87;
constexpr int kMapTop = 11;
constexpr int kStatusBoxLeft = 543;
constexpr int kStatusBoxTop = 328;

class MainLoopTest : public test_machine::GameInDataTest {
 protected:
  static void Click(Point at) { ClickAt(at.x, at.y); }

  // One fire at random, and GO.
  static void StartOneFire() {
    Click(kStartButton);
    Click(kFiresBox);
    Click(kRandomBox);
    Click(kGoBox);
    ASSERT_TRUE(game.running);
  }

  // Moves the pointer and runs passes until the main loop has seen it there.
  static void MovePointerTo(Point at) {
    headless::MoveMouse(headless::Now() + 20 * kMilli, at.x, at.y);
    ASSERT_TRUE(test_machine::RunUntil(
        [at] { return game.pointerX == at.x && game.pointerY == at.y; }, 60 * kSecond))
        << "the pointer never reached " << at.x << "," << at.y;
  }

  // A pixel of grass with grass all round, searched from near (x, y) to the right and down.
  static Point GrassNear(int x, int y) {
    for (int py = y; py < kScreenHeight - 1; ++py) {
      for (int px = x; px < kScreenWidth - 1; ++px) {
        bool grass = true;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) grass = grass && GetPixel(px + dx, py + dy) == 2;
        }
        if (grass) return {px, py};
      }
    }
    ADD_FAILURE() << "no grass near " << x << "," << y;
    return {x, y};
  }

  // Pixels of the map that differ from `before`, leaving out the box around a unit's symbol
  // and the status box in the corner, which tells whether the simulation runs.
  static int MapChanges(const std::vector<uint8_t>& before, Point unit) {
    const std::vector<uint8_t> now = test_machine::Screen();
    int changed = 0;
    for (int y = kMapTop; y < kScreenHeight; ++y) {
      for (int x = kMapLeft; x < kScreenWidth; ++x) {
        if (std::abs(x - unit.x) <= 6 && std::abs(y - unit.y) <= 5) continue;
        if (x >= kStatusBoxLeft && y >= kStatusBoxTop) continue;
        const size_t i = static_cast<size_t>(y) * kScreenWidth + x;
        changed += now[i] != before[i];
      }
    }
    return changed;
  }

  // The last cell has just burnt out and the status update has not seen it yet.
  static void LastCellBurntOut() {
    ResetBurningList();
    game.acresOnFire = 0;
    ASSERT_FALSE(game.fireOut);
  }
};

TEST_F(MainLoopTest, InThePassTheFireGoesOutNoUnitAndNoWindStepsAndThePausePanelComes) {
  for (const bool goesOut : {false, true}) {
    SetUp();
    StartOneFire();
    for (int pass = 0; pass < 200; ++pass) MainLoopPass();
    ASSERT_TRUE(game.running);
    if (goesOut) LastCellBurntOut();
    // Every step is due: a new crew and air tick, and a wind the display does not show yet.
    game.lastCrewClock = static_cast<uint16_t>(game.crewClock + 1);
    game.lastAirClock = static_cast<uint16_t>(game.airClock + 1);
    game.windSpeed = static_cast<int8_t>(game.shownWindSpeed % 60 + 1);
    const uint16_t crewTickSeen = game.lastCrewClock;
    const uint16_t airTickSeen = game.lastAirClock;
    const uint8_t windShown = game.shownWindSpeed;

    MainLoopPass();

    EXPECT_EQ(game.fireOut, goesOut);
    EXPECT_EQ(game.selectedPanel == 8, goesOut);
    EXPECT_EQ(game.running, !goesOut);
    EXPECT_EQ(game.lastCrewClock == crewTickSeen, goesOut) << "the crews' step";
    EXPECT_EQ(game.lastAirClock == airTickSeen, goesOut) << "the tankers' step";
    EXPECT_EQ(game.shownWindSpeed == windShown, goesOut) << "the wind display";
  }
}

TEST_F(MainLoopTest, TheBandFollowsThePointerBeforeThePressIsTaken) {
  StartOneFire();
  Click(kCrew1Button);
  Click(kGoSectorBox);
  ASSERT_TRUE(game.awaitingTarget);
  // Nothing but the band may change the map from here on.
  game.running = false;
  for (int pass = 0; pass < 10; ++pass) MainLoopPass();
  const std::vector<uint8_t> before = test_machine::Screen();
  const Point crew = {game.unitX[1], game.unitY[1]};
  const Point first = GrassNear(crew.x + 40, crew.y + 30);
  const Point second = GrassNear(crew.x - 60, crew.y - 50);

  MovePointerTo(first);
  ASSERT_GT(MapChanges(before, crew), 0) << "the band is shown";
  // The move and the press come in one pass: the band must reach the press before it is
  // taken off, or it would stay on the map.
  Click(second);

  ASSERT_FALSE(game.awaitingTarget) << "grass is taken";
  EXPECT_EQ(game.targetX[1], second.x);
  EXPECT_EQ(game.targetY[1], second.y);
  EXPECT_EQ(MapChanges(before, crew), 0) << "no band is left on the map";
}

TEST_F(MainLoopTest, TheFireGoingOutDuringATargetWaitTakesEveryLineOfItOffTheMap) {
  enum class Wait { CrewTarget, DropStart, DropEnd };
  for (const Wait wait : {Wait::CrewTarget, Wait::DropStart, Wait::DropEnd}) {
    SetUp();
    StartOneFire();
    const int unit = wait == Wait::CrewTarget ? 1 : 5;
    Click(wait == Wait::CrewTarget ? kCrew1Button : kAir1Button);
    // The fire must not touch the map while the lines are drawn; it goes out below.
    for (int pass = 0; pass < 10; ++pass) MainLoopPass();
    const std::vector<uint8_t> before = test_machine::Screen();
    const Point home = {game.unitX[unit], game.unitY[unit]};
    Click(wait == Wait::CrewTarget ? kGoSectorBox : kEnterBox);
    ASSERT_TRUE(game.awaitingTarget);
    game.running = false;
    const Point first = GrassNear(home.x + 60, home.y - 40);
    MovePointerTo(first);
    if (wait == Wait::DropEnd) {
      Click(first);
      ASSERT_TRUE(game.awaitingTarget) << "the drop end is wanted";
      MovePointerTo(GrassNear(first.x + 50, first.y - 20));
    }
    ASSERT_GT(MapChanges(before, home), 0) << "a line is shown";

    game.running = true;
    LastCellBurntOut();
    MainLoopPass();

    ASSERT_TRUE(game.fireOut);
    EXPECT_FALSE(game.awaitingTarget);
    EXPECT_EQ(MapChanges(before, home), 0) << "lines left on the map, case " << int(wait);
  }
}

TEST_F(MainLoopTest, GoWithNoFirePlacedEndsAlikeWhateverTheGameBefore) {
  SoundCardAnnounced soundCard{false};
  struct Ending {
    std::string statusBar;
    std::vector<std::string> sounds;
    uint8_t panel;
  };
  const auto goWithNoFire = [] {
    // No green left where fires may start: RANDOM places none and offers GO.
    test_machine::Fill(83, 11, 609, 329, 1);
    Click(kStartButton);
    Click(kFiresBox);
    Click(kRandomBox);
    size_t heard = headless::SoundLog().size();
    Click(kGoBox);
    for (int pass = 0; pass < 20; ++pass) MainLoopPass();
    return Ending{ReadText(2, 2, 12, 8), test_machine::SoundsSince(heard), game.selectedPanel};
  };

  const Ending first = goWithNoFire();

  SetUp();
  StartOneFire();
  for (int pass = 0; pass < 5000; ++pass) MainLoopPass();
  ASSERT_NE(game.spreadClock, 0) << "the fire has read the clock";
  Click(kStopButton);  // STOP, now the simulation runs
  Click(kNewBox);
  Click(kYesBox);
  ASSERT_FALSE(game.simulationStarted) << "a new simulation";
  const Ending later = goWithNoFire();

  EXPECT_EQ(later.statusBar, first.statusBar);
  EXPECT_EQ(later.sounds, first.sounds);
  EXPECT_EQ(later.panel, first.panel);
  EXPECT_EQ(first.panel, 8) << "the simulation ends at once";
}

}  // namespace
