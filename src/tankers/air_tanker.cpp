// Air tankers in flight: the three legs, the load counted step by step, landing, refuelling.
#include "tankers/air_tanker.h"

#include <cstdlib>
#include <string>

#include "crews/crew_movement.h"
#include "crews/sprites.h"
#include "display/widgets.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "shell/units.h"
#include "sound/sound.h"
#include "tankers/tanker_panel.h"

namespace {

// Moves every flying tanker one step when the air clock has changed, and counts its refuelling
// once it is down. FlightStep follows the route, spends the load through StepX and StepY, and on
// arrival raises flightLeg by one, which picks the next route or Land. The enumerators must
// therefore keep the order in which the legs are flown. Land sets refuelMinutes, which
// RefuelMinute lowers by one a call.
enum FlightLeg : uint8_t { ToDropStart = 0, Dropping = 1, Returning = 2, Landed = 3 };

// A step along x spends less of the load than one along y: the drop is longer east-west.
constexpr uint8_t kDropCostX = 2;
constexpr uint8_t kDropCostY = 3;

// The last cost may pass dropTime: with dropTime 10 and 9 used, a step along y gives 12.
// FlightStep therefore tests for at least dropTime, not for equality.
void CountDrop(int u, uint8_t cost) {
  if (game.flightLeg[u] == Dropping && game.dropUsed[u] < game.dropTime) {
    game.dropUsed[u] = static_cast<uint8_t>(game.dropUsed[u] + cost);
  }
}

void StepX(int u) {
  game.stepX[u] = static_cast<int16_t>(game.stepX[u] + (game.stepRight[u] ? 1 : -1));
  CountDrop(u, kDropCostX);
}

void StepY(int u) {
  game.stepY[u] = static_cast<int16_t>(game.stepY[u] + (game.stepDown[u] ? 1 : -1));
  CountDrop(u, kDropCostY);
}

void Land(int u) {
  game.tankerFlying[u] = false;
  game.refuelMinutes[u] = game.fuelTime;
  // RefuelMinute returns at once at 0 minutes, so with a fuelTime of 0 the button has to be made
  // ready here.
  if (game.refuelMinutes[u] == 0) DrawTankerButtonReady(u);
  MakeParkedSprite(u);
  DrawAirPanel(u);
}

void FlightStep(int u) {
  game.stepError[u] += game.stepSlope[u];
  // The minor axis moves first, so a diagonal step costs both axes before the mark is made.
  const bool minorMoves = game.stepError[u] >= 1.0;
  // The remainder is kept for the next step: from 0 with a slope of 0.5 the error runs 0.5, 1.0,
  // so the minor axis moves on every second step.
  if (minorMoves) game.stepError[u] -= 1.0;
  if (game.majorIsY[u]) {
    if (minorMoves) StepX(u);
    StepY(u);
  } else {
    if (minorMoves) StepY(u);
    StepX(u);
  }
  MoveUnit(u, game.stepX[u], game.stepY[u]);

  // A spent load ends the drop where the tanker is: with the target moved here, the arrival test
  // below passes in the same step and the return starts from this point.
  if (game.flightLeg[u] == Dropping && game.dropUsed[u] >= game.dropTime) {
    game.targetX[u] = game.stepX[u];
    game.targetY[u] = game.stepY[u];
  }

  if (std::abs(game.stepX[u] - game.targetX[u]) > 1 ||
      std::abs(game.stepY[u] - game.targetY[u]) > 1) {
    return;
  }
  MoveUnit(u, game.targetX[u], game.targetY[u]);
  ++game.flightLeg[u];
  const UnitHome& home = unitHome[u];
  switch (game.flightLeg[u]) {
    case Dropping:
      SetRoute(u, game.dropStartX[u], game.dropStartY[u], game.dropEndX[u], game.dropEndY[u]);
      game.dropUsed[u] = 0;
      break;
    case Returning:
      SetRoute(u, game.targetX[u], game.targetY[u], home.homeX, home.homeY);
      break;
    case Landed:
      Land(u);
      break;
    default:
      break;
  }
}

}  // namespace

std::string TankerCaption(int unit) {
  return "AIR  " + std::to_string(unit - kFirstTanker + 1);
}

int16_t TankerButtonTop(int unit) {
  return unit == kFirstTanker ? 103 : 125;
}

void DrawTankerButtonReady(int unit) {
  if (!IsTanker(unit)) return;
  DrawPanelButton(12, TankerButtonTop(unit), 11, 4, TankerCaption(unit));
}

void DrawTankerButtonBusy(int unit) {
  if (!IsTanker(unit)) return;
  DrawPanelButton(12, TankerButtonTop(unit), 3, 4, TankerCaption(unit));
}

void AirTick() {
  // However far the clock has moved, the tankers take one step.
  if (game.airClock == game.lastAirClock) return;
  for (int u = kFirstTanker; u <= kUnitCount; ++u) {
    if (game.tankerFlying[u]) FlightStep(u);
  }
  game.lastAirClock = game.airClock;
}

void RefuelMinute(int unit) {
  if (!IsTanker(unit)) return;
  const int u = unit;
  if (game.flightLeg[u] != Landed || game.refuelMinutes[u] == 0 || game.unitLost[u]) return;
  --game.refuelMinutes[u];
  const bool ready = game.refuelMinutes[u] == 0;
  if (ready) {
    PlaySound("ding");
    DrawTankerButtonReady(u);
  }
  if (game.selectedPanel != u) return;
  SetFillStyle(SolidFill, 11);
  Bar(1, 242, 85, 251);
  SetColor(8);
  OutTextXY(2, 242, "GO IN " + IntToText(static_cast<int16_t>(game.refuelMinutes[u])));
  if (ready) DrawAirPanel(u);
}
