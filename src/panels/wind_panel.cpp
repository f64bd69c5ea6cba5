// The wind panel (compass, speed, AUTO or MANUAL) and the status box in the corner of the map.
#include "panels/wind_panel.h"

#include <string>

#include "display/widgets.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "sound/sound.h"

namespace {

struct WindDirectionEntry {
  const char* label;
  PointType labelAt;
  PointType shaftFrom, shaftTo;  // the arrow points downwind: its head is at shaftFrom
  PointType head[4];
};

// Indexed by the direction the wind comes from.
constexpr WindDirectionEntry windDirections[8] = {
    {"SE", {63, 267}, {20, 234}, {60, 266}, {{20, 234}, {32, 239}, {26, 243}, {20, 234}}},
    {"S", {38, 275}, {40, 228}, {40, 272}, {{40, 228}, {45, 238}, {35, 238}, {40, 228}}},
    {"SW", {3, 267}, {60, 234}, {20, 266}, {{60, 234}, {48, 239}, {54, 243}, {60, 234}}},
    {"W", {2, 247}, {68, 250}, {12, 250}, {{68, 250}, {56, 246}, {56, 254}, {68, 250}}},
    {"NW", {4, 226}, {60, 266}, {20, 234}, {{60, 266}, {48, 261}, {54, 257}, {60, 266}}},
    {"N", {38, 220}, {40, 272}, {40, 228}, {{40, 272}, {45, 262}, {35, 262}, {40, 272}}},
    {"NE", {62, 226}, {20, 266}, {60, 234}, {{20, 266}, {32, 261}, {26, 257}, {20, 266}}},
    {"E", {72, 247}, {12, 250}, {68, 250}, {{12, 250}, {24, 246}, {24, 254}, {12, 250}}},
};

// The compass labels go on in this order; the current one is written again in red.
constexpr uint8_t kLabelOrder[8] = {5, 0, 2, 6, 4, 1, 7, 3};

constexpr PointType kUpTriangle[4] = {{8, 293}, {13, 301}, {3, 301}, {8, 293}};
constexpr PointType kDownTriangle[4] = {{73, 301}, {78, 293}, {68, 293}, {73, 301}};

const WindDirectionEntry& Direction(uint8_t direction) {
  return windDirections[direction & 7];
}

void WriteLabel(uint8_t direction) {
  const WindDirectionEntry& entry = Direction(direction);
  OutTextXY(entry.labelAt.x, entry.labelAt.y, entry.label);
}

void DrawArrow() {
  const WindDirectionEntry& entry = Direction(game.windDirection);
  DrawWindDirectionBox();
  HideMouse();
  SetColor(3);
  SetFillStyle(SolidFill, 11);
  FillEllipse(40, 250, 30, 23);
  SetColor(4);
  SetFillStyle(SolidFill, 4);
  FillPoly(4, entry.head);
  Line(entry.shaftFrom.x, entry.shaftFrom.y, entry.shaftTo.x, entry.shaftTo.y);
  ShowMouse();
}

void DrawSpeed() {
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, 3);
  Bar3D(0, 283, 86, 326, 0, true);
  OutTextXY(2, 285, "WIND SPEED");
  SetColor(4);
  OutTextXY(1, 295, "  " + IntToText(game.windSpeed) + " KTS");
  if (!game.autoWind) {
    SetColor(15);
    SetFillStyle(SolidFill, 15);
    FillPoly(4, kUpTriangle);
    FillPoly(4, kDownTriangle);
  }
  // The active mode in red, the other in cyan.
  DrawLabelBox(0, 303, 11, game.autoWind ? 4 : 3, "  AUTO");
  DrawLabelBox(0, 314, 11, game.autoWind ? 3 : 4, " MANUAL");
  ShowMouse();
}

}  // namespace

void UpdateWindPanel() {
  const bool sameSpeed = static_cast<uint8_t>(game.windSpeed) == game.shownWindSpeed;
  const bool sameDirection = game.windDirection == game.shownWindDirection;
  if (sameSpeed && sameDirection) return;

  PlaySound("fbeep");
  DrawStatusBox();
  // Another panel is shown: the wind panel is drawn from scratch when it is next selected.
  if (game.selectedPanel == 0) {
    if (!sameDirection) DrawArrow();
    DrawSpeed();
  }
  game.shownWindSpeed = static_cast<uint8_t>(game.windSpeed);
  game.shownWindDirection = game.windDirection;
}

void DrawWindDirectionBox() {
  HideMouse();
  SetColor(8);
  SetFillStyle(SolidFill, 3);
  Bar3D(0, 212, 86, 283, 0, true);
  OutTextXY(4, 214, "WIND  DIR");
  // In automatic wind the labels vanish into the cyan box: only the current one shows.
  SetColor(game.autoWind ? 3 : 15);
  for (uint8_t direction : kLabelOrder) WriteLabel(direction);
  SetColor(4);
  WriteLabel(game.windDirection);
  ShowMouse();
}

void DrawStatusBox() {
  SetColor(8);
  SetFillStyle(SolidFill, 7);
  HideMouse();
  Bar3D(543, 328, 639, 349, 0, true);
  if (game.simulationStarted && !game.running) {
    SetColor(12);
    if (game.fireOut) {
      OutTextXY(545, 330, " SIMULATION");
      OutTextXY(545, 340, " TERMINATED");
    } else {
      OutTextXY(545, 336, "   PAUSED");
    }
  } else {
    SetColor(1);
    OutTextXY(545, 330, "WS:" + IntToText(game.windSpeed));
    OutTextXY(545, 340, std::string("WD:") + Direction(game.windDirection).label);
    OutTextXY(590, 336, game.autoWind ? "AUTO" : "MANUAL");
  }
  ShowMouse();
}
