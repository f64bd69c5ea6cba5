// A crew's panel: its name, what it does, its road arrows and its order buttons.
#include "crews/crew_panel.h"

#include <string>

#include "crews/road_following.h"
#include "display/widgets.h"
#include "panels/wind_panel.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "shell/units.h"
#include "sound/sound.h"

// Paints the panel of the crew the player has selected, working only from the shared game state.
// DrawCrewPanel clears the whole area, then shows one of five things: lost, stopped, walking to a
// sector, walking to a road, or the road arrows. The order buttons follow unless the crew is lost.
// Arrowheads pass through this one scratch polygon, which is refilled just before each is drawn.
PointType arrowPoly[4];

namespace {

constexpr uint8_t kPanelRed = 4;
constexpr uint8_t kOpen = 15;
constexpr uint8_t kFollowed = 14;
constexpr uint8_t kOffered = 15;
constexpr uint8_t kRefused = 7;

// Leaves colour 14 set, which the callers' text lines rely on.
void ClearMessageBox() {
  SetColor(14);
  SetFillStyle(SolidFill, kPanelRed);
  Bar(1, 224, 85, 276);
}

void DrawRoadDirections(int u) {
  SetColor(15);
  OutTextXY(2, 227, "ROAD  DIR.");
  struct Arrow {
    uint8_t direction;
    int letterX, letterY;
    const char* letter;
  };
  static constexpr Arrow kArrows[4] = {
      {RoadN, 37, 240, "N"}, {RoadS, 37, 254, "S"}, {RoadW, 26, 247, "W"}, {RoadE, 48, 247, "E"}};
  for (const Arrow& a : kArrows) {
    // A closed arrow is drawn in the panel's own red: it is there, but cannot be seen.
    uint8_t colour = game.roadOpen[u][a.direction] ? kOpen : kPanelRed;
    // Tested last so that the heading being followed shows even when that direction is not marked
    // open.
    if (game.roadHeading[u] == a.direction) colour = kFollowed;
    DrawRoadArrow(a.direction, colour);
    // DrawRoadArrow leaves its colour set, so the letter takes it too and vanishes along with a
    // closed arrow.
    OutTextXY(a.letterX, a.letterY, a.letter);
  }
}

void DrawOrderButtons(int u) {
  // A crew standing on a road is not busy: GO SECTOR is offered, while FIRE LINE and RETURN are
  // greyed.
  const bool busy = game.roadHeading[u] != 0 || game.crewMoving[u];
  const bool offRoadOrdersRefused = busy || game.crewOnRoad;
  DrawLabelBox(0, 277, 3, busy ? kOffered : 12, "CREW STOP");
  DrawLabelBox(0, 289, 3, busy ? kRefused : kOffered, "GO SECTOR");
  DrawLabelBox(0, 301, 3, offRoadOrdersRefused ? kRefused : kOffered, "FIRE LINE");
  DrawLabelBox(0, 313, 3, offRoadOrdersRefused ? kRefused : kOffered, "  RETURN");
}

}  // namespace

void DrawCrewPanel(int unit) {
  // Callers may pass a crew that is not on show; nothing is drawn or sounded for it.
  if (!IsCrew(unit) || unit != game.selectedPanel) return;
  const int u = unit;
  ClickSound();
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, kPanelRed);
  Bar3D(0, 212, 86, 326, 0, true);
  SetColor(11);
  OutTextXY(2, 214, "FIRECREW " + std::to_string(u));

  if (game.unitLost[u]) {
    ShowLost();
  } else {
    const bool* open = game.roadOpen[u];
    // One flag serves all crews and describes the one last drawn here, so it must be set before
    // DrawOrderButtons reads it.
    game.crewOnRoad = open[RoadE] || open[RoadW] || open[RoadS] || open[RoadN];
    if (!game.crewOnRoad && !game.crewMoving[u] && game.roadHeading[u] == 0) {
      ShowStopped(u);
    } else if (game.crewMoving[u]) {
      if (game.stopAtRoad[u]) {
        ShowProceedingToRoad(u);
      } else {
        ShowProceeding(u);
      }
    } else {
      // Reached when a road is open or being followed, and the crew is not walking cross-country.
      DrawRoadDirections(u);
    }
    DrawOrderButtons(u);
  }
  ShowMouse();
  DrawStatusBox();
}

void ShowProceeding(int unit) {
  if (!IsCrew(unit)) return;
  ClearMessageBox();
  OutTextXY(2, 225, "PROCEEDING");
  OutTextXY(2, 235, "TO SECTOR");
  OutTextXY(2, 245, " " + SectorText(game.targetX[unit], game.targetY[unit]));
  PlaySound("ding");
  if (game.cuttingLine[unit]) {
    OutTextXY(2, 255, " CUTTING");
    OutTextXY(2, 265, " FIRELINE");
  }
}

void ShowProceedingToRoad(int unit) {
  if (!IsCrew(unit)) return;
  ClearMessageBox();
  OutTextXY(2, 225, "PROCEEDING");
  OutTextXY(2, 235, " TO ROAD");
  OutTextXY(2, 245, " NEAREST");
  OutTextXY(2, 255, "TO SECTOR");
  OutTextXY(2, 265, " " + SectorText(game.targetX[unit], game.targetY[unit]));
}

void ShowStopped(int unit) {
  if (!IsCrew(unit)) return;
  ClearMessageBox();
  OutTextXY(2, 225, " STOPPED");
  OutTextXY(2, 235, "AT SECTOR");
  OutTextXY(2, 245, " " + SectorText(game.unitX[unit], game.unitY[unit]));
}

void ShowLost() {
  ClearMessageBox();
  OutTextXY(2, 225, "HAS BEEN");
  OutTextXY(2, 235, "DESTROYED");
  OutTextXY(2, 245, "BY FIRE!");
}

// A direction outside 1 to 4 leaves the polygon as it was.
void BuildRoadArrow(uint8_t direction) {
  // clang-format off
  static constexpr PointType kHeads[5][4] = {
      {},
      {{68, 250}, {56, 246}, {56, 254}, {68, 250}},  // E
      {{12, 250}, {24, 246}, {24, 254}, {12, 250}},  // W
      {{40, 272}, {45, 262}, {35, 262}, {40, 272}},  // S
      {{40, 228}, {45, 238}, {35, 238}, {40, 228}},  // N
  };
  // clang-format on
  if (direction < RoadE || direction > RoadN) return;
  for (int i = 0; i < 4; ++i) arrowPoly[i] = kHeads[direction][i];
}

void DrawRoadArrow(uint8_t direction, uint8_t colour) {
  SetColor(colour);
  SetFillStyle(SolidFill, colour);
  BuildRoadArrow(direction);
  FillPoly(4, arrowPoly);
}

// A sector is named by its plain pixel coordinates, x first, without scaling.
std::string SectorText(int16_t x, int16_t y) {
  return IntToText(x) + "-" + IntToText(y);
}
