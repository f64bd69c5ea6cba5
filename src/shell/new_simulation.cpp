// Preparing a fresh simulation: the map, the units, the state, the control column and the welcome.
#include "shell/new_simulation.h"

#include "crews/sprites.h"
#include "display/widgets.h"
#include "fire/fresh_fire.h"
#include "machine/graphics.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "panels/welcome.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"

namespace {

struct ColumnButton {
  int16_t y;
  uint8_t face, text;
  const char* label;
};

// The crews' and tankers' buttons wear the colours of their symbols on the map.
constexpr ColumnButton kColumn[] = {
    {15, 4, 11, "CREW 1"}, {37, 4, 11, "CREW 2"},  {59, 4, 11, "CREW 3"},
    {81, 4, 11, "CREW 4"}, {103, 11, 4, "AIR  1"}, {125, 11, 4, "AIR  2"},
    {147, 15, 0, "WIND"},  {169, 14, 0, "OPTION"}, {190, 12, 0, "START"},
};
constexpr int16_t kColumnX = 12;

void ClearUnits() {
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    game.roadHeading[crew] = 0;
    game.crewActive[crew] = false;
    game.crewMoving[crew] = false;
    game.cuttingLine[crew] = false;
    game.stopAtRoad[crew] = false;
  }
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    game.stopRequested[unit] = false;
    game.unitLost[unit] = false;
    game.spriteHidden[unit] = false;
  }
}

void DrawControlColumn() {
  DrawCompassRose();
  SetFillStyle(SolidFill, 1);
  Bar(0, 209, 86, 326);
  for (const ColumnButton& b : kColumn) DrawPanelButton(kColumnX, b.y, b.face, b.text, b.label);
  SetColor(10);
  OutTextXY(102, 341, "WILDBLAZE 2.0");
}

}  // namespace

void NewSimulation() {
  ResetMouse();
  switch (LoadMap()) {
    case MapLoad::Missing:
      game.mapMissing = true;
      return;
    case MapLoad::Damaged:
      // Nothing stale is drawn: the program ends as it does without a map, with its own line.
      CloseGraph();
      EndProgram(0, kMapDamagedMessage);
    case MapLoad::Drawn:
      break;
  }
  game.mapMissing = false;
  PlaceUnits();
  ClearUnits();
  game.autoWind = true;
  game.selectedPanel = 0;

  Randomize();
  // Never from the east and never at 60 knots at the start.
  game.windDirection = static_cast<uint8_t>(Random(7));
  game.windSpeed = static_cast<int8_t>(Random(59) + 1);
  // Values the wind cannot have: the first wind display draws everything.
  game.shownWindDirection = 8;
  game.shownWindSpeed = 0;

  PrepareFreshFire(7);  // humidity NORMAL

  DrawControlColumn();
  game.bandEndX = 0;
  game.bandEndY = 0;

  game.awaitingTarget = false;
  game.firesPlaced = false;
  game.dropStartPending = false;
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) game.refuelMinutes[tanker] = 0;
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) game.tankerFlying[tanker] = false;
  game.simulationStarted = false;
  game.exitRequested = false;
  game.fireCount = 0;
  game.proMode = false;
  game.proModeHelp = false;

  // The pointer is kept in the control column until a panel lets it out.
  ResetMouse();
  SetMouseRange(2, 84, 10, 330);

  game.dropTime = 65;
  game.fuelTime = 15;

  // Keys pressed while the map was drawn must not reach the main loop.
  FlushKeyboard();
  ShowWelcome();
  ShowMouse();
}
