// A tanker's panel with the text of each leg, the two prompts of a drop, and the launch.
#include "tankers/tanker_panel.h"

#include <initializer_list>
#include <string>

#include "crews/crew_movement.h"
#include "crews/crew_panel.h"
#include "crews/sprites.h"
#include "display/widgets.h"
#include "machine/graphics.h"
#include "panels/wind_panel.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "shell/units.h"
#include "sound/sound.h"
#include "tankers/air_tanker.h"

namespace {

// Draws the selected tanker's panel and leads from entering a drop to the launch. CommandEnterDrop
// flips dropStartPending, and PromptDropPoint asks for the start or the end of the drop by that
// flag; LaunchTanker then sends the tanker from its home to the drop start. These commands act on
// the tanker named by selectedPanel and do nothing when it names none. DrawAirPanel also ignores a
// unit whose panel is not showing.
int SelectedTanker() {
  const int u = game.selectedPanel;
  return IsTanker(u) ? u : 0;
}

std::string Digit(int unit) {
  return std::to_string(unit - kFirstTanker + 1);
}

struct PanelLine {
  int16_t y;
  const char* text;
};

void WriteLines(std::initializer_list<PanelLine> lines) {
  for (const PanelLine& line : lines) OutTextXY(2, line.y, line.text);
}

// The case numbers are the FlightLeg values of air_tanker.cpp, from 0 on the way to the drop start
// to 3 when landed. Each redraw plays the leg's sound again.
void ShowLeg(int u) {
  switch (game.flightLeg[u]) {
    case 0:
      WriteLines({{225, "PROCEEDING"}, {235, "TO SECTOR"}});
      OutTextXY(2, 245, SectorText(game.dropStartX[u], game.dropStartY[u]));
      WriteLines({{255, "FOR "}, {265, "RETARDANT"}, {275, "DROP"}});
      PlaySound("DING");
      break;
    case 1:
      WriteLines({{222, "COMMENCING"}, {232, "RETARDANT"}, {242, "DROP"}});
      PlaySound("beep");
      break;
    case 2:
      WriteLines({{222, "RETURNING"}, {232, "TO AIRPORT"}, {242, "AT SECTOR"}});
      OutTextXY(2, 252, SectorText(unitHome[u].homeX, unitHome[u].homeY));
      PlaySound("beep");
      break;
    case 3:
      WriteLines({{222, "REFUELING"}, {232, "READY TO"}});
      // RefuelMinute rewrites this row alone as the minutes fall, so position and wording must
      // match there.
      OutTextXY(2, 242, "GO IN " + IntToText(static_cast<int16_t>(game.refuelMinutes[u])));
      OutTextXY(2, 252, "MINUTES");
      PlaySound("beep");
      break;
    default:
      break;
  }
}

void ShowReady() {
  WriteLines(
      {{240, " START"}, {250, " SECTOR"}, {260, " OF"}, {270, " RETARDANT"}, {280, " DROP"}});
  DrawLabelBox(0, 225, 10, 4, "  ENTER");
}

}  // namespace

void CommandEnterDrop() {
  if (SelectedTanker() == 0) return;
  // At rest the flag is clear, so the first prompt always asks for the drop start.
  game.dropStartPending = !game.dropStartPending;
  PromptDropPoint();
}

// Leaves dropStartPending as it is, so the caller must settle it first: set asks for START, clear
// for END.
void PromptDropPoint() {
  const int u = SelectedTanker();
  if (u == 0) return;
  HideMouse();
  SetMouseCursor(crossCursor);
  SetMouseRange(85, 634, 11, 348);

  SetColor(0);
  SetFillStyle(SolidFill, 11);
  Bar(1, 224, 85, 326);
  WriteLines({{225, "MOVE ARROW"}, {235, "TO SECTOR"}});
  OutTextXY(2, 246, "AIR UNIT " + Digit(u));
  OutTextXY(2, 258, "SHOULD");
  if (game.dropStartPending) {
    OutTextXY(2, 270, "START");
  } else {
    PlaySound("beep");
    OutTextXY(2, 270, "END");
  }
  WriteLines({{282, "RETARDANT "}, {294, "DROP"}, {306, "THEN CLICK"}, {318, "  MOUSE."}});

  game.awaitingTarget = true;
  game.bandFirstDraw = true;
  // The band starts here: the airport for the drop start, the drop start for the drop end.
  SetMousePosition(game.unitX[u], game.unitY[u]);
  ShowMouse();
}

void LaunchTanker() {
  const int u = SelectedTanker();
  if (u == 0) return;
  MakeFlyingSprite(u);
  HideMouse();
  DrawTankerButtonBusy(u);
  ShowMouse();
  // AirTick steps the unit once this is set, so the route has to be set before this call returns.
  game.tankerFlying[u] = true;
  // The position went to the drop start for the second band; the sprite never left home.
  SetRoute(u, unitHome[u].homeX, unitHome[u].homeY, game.dropStartX[u], game.dropStartY[u]);
}

void DrawAirPanel(int unit) {
  if (unit != game.selectedPanel || SelectedTanker() == 0) return;
  const int u = unit;
  ClickSound();
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, 11);
  Bar3D(0, 212, 86, 326, 0, true);
  SetColor(4);
  OutTextXY(2, 214, "AIR CREW " + Digit(u));
  if (game.unitLost[u]) {
    ShowLost();
  } else {
    SetColor(8);
    // RefuelMinute leaves flightLeg at 3 when it reaches 0, so the minutes decide: 12 left shows
    // the refuelling text, 0 the drop entry.
    if (game.tankerFlying[u] || game.refuelMinutes[u] != 0) {
      ShowLeg(u);
    } else {
      ShowReady();
    }
  }
  ShowMouse();
  DrawStatusBox();
}

// Both calls must find the same drop start and use the same colour, or the second XOR does not
// cancel the first line.
void ToggleDropGuideLine(int unit) {
  HideMouse();
  BeginXorLines();
  SetColor(14);
  Line(unitHome[unit].homeX, unitHome[unit].homeY, game.dropStartX[unit], game.dropStartY[unit]);
  EndXorLines();
  ShowMouse();
}
