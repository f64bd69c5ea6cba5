// The crew orders, the wait for a map point with its rubber-band line, and taking the target.
#include "crews/targeting.h"

#include <string>

#include "crews/crew_movement.h"
#include "crews/crew_panel.h"
#include "crews/road_following.h"
#include "display/widgets.h"
#include "machine/graphics.h"
#include "map/colours.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "shell/units.h"
#include "tankers/tanker_panel.h"

namespace {

// An order opens a wait: the command draws its prompt, confines the pointer to the map and raises
// game.awaitingTarget. While the wait lasts, TrackRubberBand stretches a line from the selected
// unit to the pointer, and AcceptTarget ends it by passing the click to SetRoute or LaunchTanker.
// The band is an XOR line, so drawing it again with the same ends and colour erases it;
// bandFirstDraw, bandShown and bandEndX/Y in game record whether and where one stands. Road
// directions and STOP need no map point and act at once.
constexpr uint8_t kBandColour = 14;

// 0 means that no crew is selected, and the commands then return before touching the screen or the
// game state.
int SelectedCrew() {
  const int u = game.selectedPanel;
  return IsCrew(u) ? u : 0;
}

int SelectedUnit() {
  const int u = game.selectedPanel;
  return IsUnit(u) ? u : 0;
}

std::string Digit(int unit) {
  return std::to_string(unit);
}

// The crew's own button in its normal look: it also ends a light-red arrival signal.
void RestoreCrewButton(int u) {
  // Crew 1's button starts at y 15 and ends at 33, crew 2's starts at 37.
  DrawPanelButton(12, static_cast<int16_t>(22 * (u - 1) + 15), 4, 11, "CREW " + Digit(u));
}

// The pointer goes over the map, with the cross, for as long as the command waits.
void ConfinePointerToMap() {
  SetMouseRange(85, 634, 11, 348);
  SetMouseCursor(crossCursor);
}

// Leaves colour 0 set, which the prompt lines written straight after it rely on.
void ClearPromptBox() {
  SetColor(0);
  SetFillStyle(SolidFill, 11);
  Bar(1, 224, 85, 326);
}

void StartWaiting(int u) {
  game.awaitingTarget = true;
  // Whatever bandShown says, the band of an earlier command is gone: there is nothing to erase.
  game.bandFirstDraw = true;
  // The band starts at no length, since the pointer begins on the unit itself.
  SetMousePosition(game.unitX[u], game.unitY[u]);
}

// Serves for drawing and erasing alike: an erase works only while the unit still stands where it
// stood at the drawing.
void BandLine(int u, int x, int y) {
  Line(game.unitX[u], game.unitY[u], x, y);
}

}  // namespace

void CommandGoSector() {
  const int u = SelectedCrew();
  if (u == 0) return;
  HideMouse();
  SetMouseCursor(crossCursor);
  SetMouseRange(85, 634, 11, 348);
  ClearPromptBox();
  OutTextXY(2, 225, "MOVE ARROW");
  OutTextXY(2, 235, "TO SECTOR");
  RestoreCrewButton(u);
  // The button has just left colour 11 set, the same as the box's fill: without this the rest of
  // the prompt could not be seen.
  SetColor(0);
  OutTextXY(2, 246, "FIRECREW " + Digit(u));
  OutTextXY(2, 258, "  SHOULD");
  OutTextXY(2, 270, "PROCEED TO");
  OutTextXY(2, 282, "THEN CLICK");
  OutTextXY(2, 294, "  MOUSE.");
  // Ends the cutting mode that an earlier fire line order left set for this crew.
  game.cuttingLine[u] = false;
  StartWaiting(u);
  ShowMouse();
}

void CommandFireLine() {
  const int u = SelectedCrew();
  if (u == 0) return;
  HideMouse();
  RestoreCrewButton(u);
  ConfinePointerToMap();
  ClearPromptBox();
  OutTextXY(2, 225, "MOVE ARROW");
  OutTextXY(2, 235, "TO SECTOR");
  OutTextXY(2, 245, "FIRECREW " + Digit(u));
  OutTextXY(2, 255, "SHOULD CUT");
  OutTextXY(2, 265, "FIRE LINE ");
  OutTextXY(2, 275, "   TO ");
  OutTextXY(2, 295, "THEN CLICK");
  OutTextXY(2, 305, "  MOUSE.");
  game.cuttingLine[u] = true;
  StartWaiting(u);
  ShowMouse();
}

void CommandReturn() {
  const int u = SelectedCrew();
  if (u == 0) return;
  HideMouse();
  RestoreCrewButton(u);
  ConfinePointerToMap();
  ClearPromptBox();
  OutTextXY(2, 225, "MOVE ARROW");
  OutTextXY(2, 235, "TO SECTOR");
  OutTextXY(2, 245, " ON OTHER");
  OutTextXY(2, 255, "SIDE OF A");
  OutTextXY(2, 265, "ROAD FROM");
  OutTextXY(2, 275, "FIRECREW " + Digit(u));
  OutTextXY(2, 285, "THEN CLICK");
  OutTextXY(2, 295, " MOUSE.");
  OutTextXY(2, 305, "CREW STOPS");
  OutTextXY(2, 315, " ON ROAD.");
  game.stopAtRoad[u] = true;
  game.cuttingLine[u] = false;
  StartWaiting(u);
  ShowMouse();
}

void CommandRoadDirection(uint8_t direction) {
  const int u = SelectedCrew();
  if (u == 0 || direction < RoadE || direction > RoadN) return;
  game.roadFirstStep[u] = true;
  game.roadHeading[u] = direction;
  HideMouse();
  RestoreCrewButton(u);
  ShowMouse();
  ClearRoadDirections(u);
  DrawCrewPanel(u);
  ClickSound();
}

// Only raises a request; AcceptTarget lowers it again when the crew gets a new target.
void CommandCrewStop() {
  const int u = SelectedCrew();
  if (u != 0) game.stopRequested[u] = true;
}

void TrackRubberBand() {
  if (game.pointerX == game.bandEndX && game.pointerY == game.bandEndY) return;
  const int u = SelectedUnit();
  if (game.awaitingTarget && u != 0) {
    HideMouse();
    SetColor(kBandColour);
    BeginXorLines();
    // The old band must go before the pixel is read, or its own colour could be taken for the
    // ground.
    if (!game.bandFirstDraw && game.bandShown) BandLine(u, game.bandEndX, game.bandEndY);
    game.bandFirstDraw = false;
    // Neither the band nor the pointer is on the screen now: this is the ground itself.
    const uint8_t ground = GetPixel(game.pointerX, game.pointerY);
    // A crew's band shows only over ground it can be sent to, a tanker's over any colour. When a
    // crew's pointer moves from grass to another colour, the old line goes, none is drawn, and the
    // next move has nothing to erase.
    game.bandShown = IsCrewTarget(ground) || u >= kFirstTanker;
    if (game.bandShown) BandLine(u, game.pointerX, game.pointerY);
    EndXorLines();
    ShowMouse();
  }
  // Stored even when no unit is waiting, so that the next call compares with the latest pointer
  // position.
  game.bandEndX = game.pointerX;
  game.bandEndY = game.pointerY;
}

void ToggleRubberBand() {
  const int u = SelectedUnit();
  if (u == 0 || game.bandFirstDraw || !game.bandShown) return;
  // With any other end point the XOR would add a second line instead of flipping the one on the
  // map.
  if (game.clickX != game.bandEndX || game.clickY != game.bandEndY) return;
  HideMouse();
  BeginXorLines();
  SetColor(kBandColour);
  BandLine(u, game.clickX, game.clickY);
  EndXorLines();
  ShowMouse();
}

void RemoveTargetingLines() {
  const int u = SelectedUnit();
  if (u == 0) return;
  if (!game.bandFirstDraw && game.bandShown) {
    HideMouse();
    BeginXorLines();
    SetColor(kBandColour);
    BandLine(u, game.bandEndX, game.bandEndY);
    EndXorLines();
    ShowMouse();
  }
  // Keeps a later call from drawing the erased band back onto the map.
  game.bandShown = false;
  if (u >= kFirstTanker && !game.dropStartPending) ToggleDropGuideLine(u);
}

// Judges by pixel colour alone, so the pixel must be read with pointer and lines off it.
bool IsCrewTarget(uint8_t colour) {
  return colour == Grass || colour == BurntGround || colour == BurntForest || colour == ForestSpeck;
}

void AcceptTarget() {
  const int u = SelectedUnit();
  game.awaitingTarget = false;
  // The pointer goes back to the control column, even if no unit is selected.
  SetMouseRange(2, 84, 10, 330);
  SetMouseCursor(arrowCursor);
  if (IsCrew(u)) {
    game.crewMoving[u] = true;
    ClickSound();
    // A stop requested before this order must not end the new journey.
    game.stopRequested[u] = false;
    SetRoute(u, game.unitX[u], game.unitY[u], game.clickX, game.clickY);
  }
  if (u >= kFirstTanker) LaunchTanker();
}
