// Crews walking straight routes and cutting fire lines, one move of any unit, the arrival blink.
#include "crews/crew_movement.h"

#include <cstdlib>
#include <string>

#include "crews/crew_panel.h"
#include "crews/road_following.h"
#include "crews/sprites.h"
#include "display/widgets.h"
#include "machine/graphics.h"
#include "map/colours.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "shell/units.h"
#include "sound/sound.h"
#include "tankers/tanker_panel.h"

namespace {

bool IsRoad(uint8_t colour) {
  return colour == BurntRoad || colour == Road;
}

std::string CrewCaption(int unit) {
  return "CREW " + std::to_string(unit);
}

int16_t ButtonTop(int unit) {
  return static_cast<int16_t>(22 * (unit - 1) + 15);
}

void MarkFootprint(int16_t x, int16_t y, bool retardant) {
  const int px[3] = {x, x + 1, x};
  const int py[3] = {y, y, y + 1};
  uint8_t before[3];
  // All three are read before any is written, so a mark never feeds the next one.
  for (int i = 0; i < 3; ++i) before[i] = GetPixel(px[i], py[i]);
  int changed = 0;
  for (int i = 0; i < 3; ++i) {
    const uint8_t after = LineColour(before[i], retardant);
    PutPixel(px[i], py[i], after);
    changed += after != before[i];
  }
  if (gameListener != nullptr && changed != 0) gameListener->GroundMarked(changed, retardant);
}

void CrossCountryStep(int u) {
  game.crewActive[u] = true;
  game.blinkCount[u] = 6;
  StepLine(u);

  // The crew's own sprite covers the pixel ahead; take it off to see the ground.
  EraseSprite(u);
  const uint8_t ahead = GetPixel(game.stepX[u], game.stepY[u]);
  if (game.stopAtRoad[u] && IsRoad(ahead)) {
    game.targetX[u] = game.stepX[u];
    game.targetY[u] = game.stepY[u];
  }
  if (ahead == Lake) {
    game.stepX[u] = game.targetX[u] = game.unitX[u];
    game.stepY[u] = game.targetY[u] = game.unitY[u];
  }
  ShowSprite(u);

  if (game.stopRequested[u]) {
    game.targetX[u] = game.stepX[u];
    game.targetY[u] = game.stepY[u];
  }
  MoveUnit(u, game.stepX[u], game.stepY[u]);

  if (std::abs(game.stepX[u] - game.targetX[u]) <= 1 &&
      std::abs(game.stepY[u] - game.targetY[u]) <= 1) {
    MoveUnit(u, game.targetX[u], game.targetY[u]);
    game.crewMoving[u] = false;
    ClearRoadDirections(u);
    game.panelRefresh[u] = true;
    if (game.stopAtRoad[u]) {
      StopOnRoad(u);
      game.stopAtRoad[u] = false;
    }
  }
}

}  // namespace

void CrewTick() {
  if (game.crewClock == game.lastCrewClock) return;
  HideMouse();
  for (int u = 1; u <= kCrewCount; ++u) {
    if (game.crewMoving[u] && !game.unitLost[u]) {
      // Cross-country crews walk at half the pace of the tick, all on the same ticks.
      if (game.crewHalfStep) CrossCountryStep(u);
      continue;
    }
    if (game.roadHeading[u] != 0 && !game.unitLost[u]) {
      game.crewActive[u] = true;
      game.blinkCount[u] = 6;
      FollowRoad(u);
    }
    if (game.roadHeading[u] != 0 || !game.crewActive[u]) continue;
    if (game.stopRequested[u]) {
      // A stop the player asked for needs no signal, only the panel and the button put right;
      // it waits until the player looks at the crew.
      if (game.selectedPanel == u) {
        DrawCrewPanel(u);
        DrawPanelButton(12, ButtonTop(u), 4, 11, CrewCaption(u));
        game.crewActive[u] = false;
      }
    } else {
      BlinkStoppedCrew(u);
    }
  }
  game.lastCrewClock = game.crewClock;
  ShowMouse();
  game.crewHalfStep = !game.crewHalfStep;
}

void SetRoute(int unit, int16_t fromX, int16_t fromY, int16_t toX, int16_t toY) {
  if (!IsUnit(unit)) return;
  const int u = unit;
  game.unitX[u] = fromX;
  game.unitY[u] = fromY;
  game.targetX[u] = toX;
  game.targetY[u] = toY;

  // A distance of 0 becomes -2: the slope turns negative and that axis never moves. A route
  // onto its own start gets a y-major slope of exactly 1.
  int dx = std::abs(game.unitX[u] - game.targetX[u]);
  int dy = std::abs(game.unitY[u] - game.targetY[u]);
  if (dx == 0) dx = -2;
  if (dy == 0) dy = -2;
  game.majorIsY[u] = !(dx > dy);
  game.stepSlope[u] =
      game.majorIsY[u] ? static_cast<double>(dx) / dy : static_cast<double>(dy) / dx;
  game.stepRight[u] = game.targetX[u] > game.unitX[u];
  game.stepDown[u] = game.targetY[u] > game.unitY[u];
  game.stepX[u] = game.unitX[u];
  game.stepY[u] = game.unitY[u];
  game.stepError[u] = 0;

  if (IsCrew(u)) DrawCrewPanel(u);
  if (!IsCrew(u)) DrawAirPanel(u);
}

void StepLine(int unit) {
  if (!IsUnit(unit)) return;
  const int u = unit;
  game.stepError[u] += game.stepSlope[u];
  const int16_t xStep = game.stepRight[u] ? 1 : -1;
  const int16_t yStep = game.stepDown[u] ? 1 : -1;
  const bool minorMoves = game.stepError[u] >= 1.0;
  if (minorMoves) game.stepError[u] -= 1.0;
  if (game.majorIsY[u]) {
    if (minorMoves) game.stepX[u] = static_cast<int16_t>(game.stepX[u] + xStep);
    game.stepY[u] = static_cast<int16_t>(game.stepY[u] + yStep);
  } else {
    if (minorMoves) game.stepY[u] = static_cast<int16_t>(game.stepY[u] + yStep);
    game.stepX[u] = static_cast<int16_t>(game.stepX[u] + xStep);
  }
}

void MoveUnit(int unit, int16_t x, int16_t y) {
  if (!IsUnit(unit)) return;
  const int u = unit;
  HideMouse();
  EraseSprite(u);

  // The footprint is marked where the unit stood, before it moves on.
  if (IsCrew(u) && game.cuttingLine[u]) MarkFootprint(game.unitX[u], game.unitY[u], false);
  if (!IsCrew(u) && game.flightLeg[u] == 1 && game.dropUsed[u] < game.dropTime) {
    MarkFootprint(game.unitX[u], game.unitY[u], true);
  }

  game.unitPrevX[u] = game.unitX[u];
  game.unitPrevY[u] = game.unitY[u];
  game.unitX[u] = x;
  game.unitY[u] = y;

  for (int j = 1; j <= kUnitCount; ++j) {
    if (j == u) continue;
    const bool overlap = SpritesOverlap(u, j);
    // While a command waits, the XOR band may cross the boxes: no block copies under it.
    if (overlap && !game.unitLost[j] && !game.awaitingTarget) {
      EraseSprite(j);
      game.spriteHidden[j] = true;
    } else if (game.spriteHidden[j] && !overlap) {
      ShowSprite(j);
      game.spriteHidden[j] = false;
    }
  }
  PlaceSprite(u, x, y);
  ShowMouse();
}

bool SpritesOverlap(int a, int b) {
  if (!IsUnit(a) || !IsUnit(b)) return false;
  return std::abs(game.unitX[a] - game.unitX[b]) <= 10 &&
         std::abs(game.unitY[a] - game.unitY[b]) <= 8;
}

uint8_t LineColour(uint8_t colour, bool retardant) {
  switch (colour) {
    case BurntRoad:
    case Road:
      return BurntRoad;  // still a road for the crews, but one the fire can no longer jump
    case Lake:
    case River:
      return Lake;
    default:
      return retardant ? Retardant : FireLine;
  }
}

void BlinkStoppedCrew(int unit) {
  if (!IsCrew(unit)) return;
  const int u = unit;
  if (game.panelRefresh[u]) {
    DrawCrewPanel(u);
    game.panelRefresh[u] = false;
  }
  if (game.unitLost[u] || game.blinkCount[u] == 0) return;
  if (game.blinkCount[u] % 2 == 0) {
    DrawPanelButton(12, ButtonTop(u), 12, 11, "");
    // The sprite stays off while the bell sounds: the player sees where the crew stands.
    EraseSprite(u);
    PlaySound("ding");
  } else {
    DrawPanelButton(12, ButtonTop(u), 12, 11, CrewCaption(u));
  }
  ShowSprite(u);
  --game.blinkCount[u];
}
