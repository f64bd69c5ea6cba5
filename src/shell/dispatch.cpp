// The control-panel dispatch: the ordered table of control boxes, the map branches, and panel
// selection.
#include "shell/dispatch.h"

#include "crews/crew_panel.h"
#include "crews/road_following.h"
#include "crews/sprites.h"
#include "crews/targeting.h"
#include "display/widgets.h"
#include "fire/fire_start.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "machine/graphics.h"
#include "panels/options_panel.h"
#include "panels/pause_panel.h"
#include "panels/wind_panel.h"
#include "shell/controls.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/new_simulation.h"
#include "shell/services.h"
#include "shell/units.h"
#include "tankers/tanker_panel.h"

namespace {

// Crews take panel numbers 1 to 4 and air tankers 5 and 6, the same numbers that index their unit
// arrays, so the other panels use 0 and 7 to 9.
constexpr uint8_t kWindPanel = 0;
constexpr uint8_t kOptionsPanel = 7;
constexpr uint8_t kPausePanel = 8;
constexpr uint8_t kFireStartPanel = 9;

// FindDispatchRow walks kDispatchRows rows while the boxes are sized by kLastControl; a control
// added to the enum alone stops the build here.
static_assert(kDispatchRows == kLastControl, "one row a control");

constexpr int R(Control c) {
  return ControlRow(c);
}

// The compass labels from N to W, in their order: the direction each sets.
constexpr uint8_t kCompassDirections[8] = {5, 0, 2, 6, 4, 1, 7, 3};

// The three choices of each options row, first to third.
constexpr uint8_t kHumidityChoices[3] = {8, 7, 6};
// CheckRecord in game_state.cpp tests a restored record against these same values plus 0, so a new
// choice has to be added there too.
constexpr uint8_t kCrewSpeedChoices[3] = {10, 8, 6};
constexpr uint8_t kAirSpeedChoices[3] = {3, 2, 1};
constexpr uint8_t kDropTimeChoices[3] = {45, 65, 85};
constexpr uint8_t kFuelTimeChoices[3] = {0, 15, 30};

// Tells whether the present state offers a row, whatever the pointer's place. Each "row <=" test
// relies on the earlier returns having taken the lower rows, so the tests must stay in the order
// of the Control enum.
bool RowHolds(int row) {
  const uint8_t p = game.selectedPanel;
  if (row == R(Control::ProModeHelpOk)) return p == kOptionsPanel && game.proModeHelp;
  if (row <= R(Control::ProMode)) {
    // The option rows and the three choices exclude each other through optionsSubPanel, and both
    // close for good once simulationStarted is set.
    return p == kOptionsPanel && !game.simulationStarted && game.optionsSubPanel == 0;
  }
  if (row <= R(Control::ThirdChoice)) {
    return p == kOptionsPanel && !game.simulationStarted && game.optionsSubPanel != 0;
  }
  if (row == R(Control::Resume)) {
    return p == kPausePanel && !game.exitConfirmPending && !game.newConfirmPending && !game.fireOut;
  }
  // Reached by Exit, New, Yes and No. Yes holds even with no question pending, and then it only
  // clicks.
  if (row <= R(Control::No)) return p == kPausePanel;
  if (row == R(Control::FireCount)) return !game.firesPlaced && p == kFireStartPanel;
  if (row <= R(Control::RandomStart)) {
    return !game.firesPlaced && game.fireCount > 0 && p == kFireStartPanel;
  }
  if (row == R(Control::Go)) return game.firesPlaced && p == kFireStartPanel;
  if (row == R(Control::AutoWind)) return !game.autoWind && p == kWindPanel;
  if (row == R(Control::ManualWind)) return game.autoWind && p == kWindPanel;
  if (row <= R(Control::CompassW)) return p == kWindPanel && !game.autoWind;
  // START and STOP have the same box, so simulationStarted alone decides which of them a press
  // reaches.
  if (row == R(Control::Start)) return !game.simulationStarted;
  if (row == R(Control::Stop)) return game.simulationStarted;
  // Only the crew, tanker, wind and option buttons are left here; they answer whichever panel is
  // open.
  if (row <= R(Control::Option)) return true;
  if (row <= R(Control::Return)) {
    // This test comes first because p indexes the per-crew arrays below.
    if (!IsCrew(p) || game.unitLost[p]) return false;
    const bool idle = game.roadHeading[p] == 0 && !game.crewMoving[p];
    switch (ControlOfRow(row)) {
      case Control::RoadN:
        // The second index of roadOpen is the road direction: 4 north, 3 south, 2 west, 1 east.
        return game.roadOpen[p][4] && game.running;
      case Control::RoadS:
        return game.roadOpen[p][3] && game.running;
      case Control::RoadW:
        return game.roadOpen[p][2] && game.running;
      case Control::RoadE:
        return game.roadOpen[p][1] && game.running;
      case Control::CrewStop:
        // Unlike the other crew orders, this one does not ask for game.running.
        return !idle;
      case Control::GoSector:
        return idle && game.running;
      default:
        return idle && !game.crewOnRoad && game.running;
    }
  }
  return IsTanker(p) && !game.tankerFlying[p] && game.refuelMinutes[p] == 0 && !game.unitLost[p] &&
         game.running;
}

// Direction 8 lies outside the real 0 to 7, so the shown direction differs from windDirection
// whatever the wind is when UpdateWindPanel runs next.
void ForceWindDisplay() {
  game.shownWindDirection = 8;
  game.shownWindSpeed = 0;
}

// Applies choice 0 to 2 to the open options row, then closes that row. With row 2 open, the second
// choice is 1 and sets crewSpeed to 8.
void ApplyOptionChoice(int choice) {
  switch (game.optionsSubPanel) {
    case 1:
      BuildSpreadDelays(kHumidityChoices[choice]);
      break;
    case 2:
      game.crewSpeed = kCrewSpeedChoices[choice];
      break;
    case 3:
      game.airSpeed = kAirSpeedChoices[choice];
      break;
    case 4:
      game.dropTime = kDropTimeChoices[choice];
      break;
    case 5:
      game.fuelTime = kFuelTimeChoices[choice];
      break;
    case 6:
      if (choice == 2) {
        // The third choice leaves proMode alone and raises the help flag; the ProModeHelpOk row
        // clears it and opens row 6 again.
        game.proModeHelp = true;
      } else {
        game.proMode = choice == 0;
      }
      break;
    default:
      break;
  }
  SelectOptionsSubPanel(0);
}

void ShowStopButton() {
  DrawPanelButton(12, 190, 4, 0, "STOP");
}

// Carries out a row that RowHolds has accepted. The first four tests turn a run of neighbouring
// rows into an index by subtraction, so those controls must stay adjacent and in order: DropTime
// is row 5, Humidity row 2, and 5 - 2 + 1 opens options row 4, the drop time.
void RunRow(int row) {
  if (row >= R(Control::Humidity) && row <= R(Control::ProMode)) {
    SelectOptionsSubPanel(static_cast<uint8_t>(row - R(Control::Humidity) + 1));
    return;
  }
  if (row >= R(Control::FirstChoice) && row <= R(Control::ThirdChoice)) {
    ApplyOptionChoice(row - R(Control::FirstChoice));
    return;
  }
  if (row >= R(Control::CompassN) && row <= R(Control::CompassW)) {
    SetWindDirection(kCompassDirections[row - R(Control::CompassN)]);
    return;
  }
  if (row >= R(Control::Crew1) && row <= R(Control::Air2)) {
    // Crew1 to Air2 become panels 1 to 6, which are also the unit numbers.
    SelectPanel(static_cast<uint8_t>(row - R(Control::Crew1) + 1));
    return;
  }
  switch (ControlOfRow(row)) {
    case Control::ProModeHelpOk:
      game.proModeHelp = false;
      SelectOptionsSubPanel(6);
      break;
    case Control::Resume:
      // The held ticks never count: the fire goes on from where STOP left it.
      ReleaseClock();
      game.running = true;
      ShowStopButton();
      SetMouseRange(2, 84, 10, 330);
      SelectPanel(kWindPanel);
      break;
    case Control::Exit:
      game.exitConfirmPending = true;
      DrawPausePanel();
      break;
    case Control::New:
      game.newConfirmPending = true;
      DrawPausePanel();
      break;
    case Control::Yes:
      ClickSound();
      if (game.exitConfirmPending) game.exitRequested = true;
      if (game.newConfirmPending) NewSimulation();
      break;
    case Control::No:
      game.exitConfirmPending = false;
      game.newConfirmPending = false;
      DrawPausePanel();
      break;
    case Control::FireCount:
      ChooseNextFireCount();
      break;
    case Control::ManualStart:
      ShowManualStartPrompt();
      ClickSound();
      break;
    case Control::RandomStart:
      StartFiresRandomly();
      break;
    case Control::Go:
      game.running = true;
      // From here RowHolds gives the shared button box to STOP and refuses the option rows.
      game.simulationStarted = true;
      SelectPanel(kWindPanel);
      SetMouseRange(2, 84, 10, 330);
      // The markers are on the screen at this moment: toggling them once more removes them.
      for (int i = 1; i <= game.markerCount && i <= kMaxFires; ++i) {
        ToggleStartMarker(game.fireStarts[i].x, game.fireStarts[i].y);
      }
      ShowStopButton();
      break;
    case Control::AutoWind:
    case Control::ManualWind:
      game.autoWind = row == R(Control::AutoWind);
      ForceWindDisplay();
      UpdateWindPanel();
      ClickSound();
      break;
    case Control::SpeedUp:
      // The two buttons keep the speed within 1 to 60; CheckRecord refuses a saved speed above 60.
      if (game.windSpeed < 60) ++game.windSpeed;
      UpdateWindPanel();
      break;
    case Control::SpeedDown:
      if (game.windSpeed > 1) --game.windSpeed;
      UpdateWindPanel();
      break;
    case Control::Wind:
      SelectPanel(kWindPanel);
      break;
    case Control::Start:
      SelectPanel(kFireStartPanel);
      break;
    case Control::Stop:
      SelectPanel(kPausePanel);
      // Otherwise the world's clock runs on under the panel and RESUME finds every cell overdue.
      HoldClock();
      break;
    case Control::Option:
      SelectPanel(kOptionsPanel);
      break;
    case Control::RoadN:
      // The plain RoadN is a road direction, not Control::RoadN, which as a scoped enumerator
      // needs its prefix.
      CommandRoadDirection(RoadN);
      break;
    case Control::RoadS:
      CommandRoadDirection(RoadS);
      break;
    case Control::RoadW:
      CommandRoadDirection(RoadW);
      break;
    case Control::RoadE:
      CommandRoadDirection(RoadE);
      break;
    case Control::CrewStop:
      CommandCrewStop();
      ClickSound();
      break;
    case Control::GoSector:
      CommandGoSector();
      ClickSound();
      break;
    case Control::FireLine:
      CommandFireLine();
      ClickSound();
      break;
    case Control::Return:
      CommandReturn();
      ClickSound();
      break;
    case Control::AirEnter:
      CommandEnterDrop();
      ClickSound();
      break;
    default:
      break;
  }
}

// A drop takes two clicks, told apart by dropStartPending: the first stores the start point and
// prompts for the second, which stores the end point and accepts the target.
void TankerTargetClick(uint8_t p) {
  // Only the second click has to toggle the band and the guide line, and it does so before the
  // state they belong to changes.
  if (!game.dropStartPending) {
    ToggleRubberBand();
    ToggleDropGuideLine(p);
  }
  game.awaitingTarget = false;
  SetMouseRange(2, 84, 10, 330);
  if (game.dropStartPending) {
    game.dropStartX[p] = game.clickX;
    game.dropStartY[p] = game.clickY;
    // The tanker's own position moves to the start of the drop as well.
    game.unitX[p] = game.clickX;
    game.unitY[p] = game.clickY;
    game.dropStartPending = false;
    PromptDropPoint();
  } else {
    game.dropEndX[p] = game.clickX;
    game.dropEndY[p] = game.clickY;
    game.flightLeg[p] = 0;
    AcceptTarget();
  }
}

// Handles a press that no control took. A tanker's target may be any point, so it is settled
// before the pixel is read; a crew's target and a new fire depend on the colour found there.
void MapClick() {
  const uint8_t p = game.selectedPanel;
  if (game.awaitingTarget && IsTanker(p)) {
    TankerTargetClick(p);
    return;
  }
  // The pointer and the targeting line are off the screen while the pixel is read.
  HideMouse();
  if (game.awaitingTarget) ToggleRubberBand();
  game.clickColour = GetPixel(game.clickX, game.clickY);
  ShowMouse();
  const uint8_t c = game.clickColour;
  if (game.awaitingTarget) {
    if (IsCrewTarget(c)) {
      AcceptTarget();
    } else {
      // A refused colour leaves awaitingTarget set, so the line taken off above is put back and
      // the player goes on aiming.
      ToggleRubberBand();
    }
    return;
  }
  if ((c == 2 || c == 10) && p == kFireStartPanel && !game.firesPlaced && game.fireCount >= 1) {
    PlaceFireAt(game.clickX, game.clickY);
  }
}

}  // namespace

// Boxes of different panels overlap, so the state has to pick among them: a press at (40, 305)
// lies in SecondChoice, ManualStart, AutoWind and FireLine, and only the one whose panel and flags
// match is returned.
int FindDispatchRow() {
  for (int row = 1; row <= kDispatchRows; ++row) {
    const ControlRect box = ControlBox(ControlOfRow(row));
    if (ClickIn(box.x1, box.x2, box.y1, box.y2) && RowHolds(row)) return row;
  }
  return 0;
}

// The row is found once, before anything runs, because RunRow can change the state that chose it;
// the listener thus hears the same row before and after.
void DispatchClick() {
  const int row = FindDispatchRow();
  if (gameListener != nullptr) gameListener->ClickComing(row);
  if (row != 0) {
    RunRow(row);
  } else {
    // A press inside a box whose state does not match also comes here.
    MapClick();
  }
  if (gameListener != nullptr) gameListener->ClickTaken(row);
}

// Makes a panel current and draws it. The old panel must be compared before selectedPanel is
// overwritten, since leaving the options panel is what calls for the clearing.
void SelectPanel(uint8_t panel) {
  if (panel != game.selectedPanel && game.selectedPanel == kOptionsPanel) {
    // The options panel reaches further down than the others.
    HideMouse();
    SetFillStyle(SolidFill, 1);
    Bar(0, 212, 86, 346);
    ShowMouse();
  }
  game.selectedPanel = panel;
  switch (panel) {
    case kWindPanel:
      ForceWindDisplay();
      UpdateWindPanel();
      break;
    case 1:
    case 2:
    case 3:
    case 4:
      DrawCrewPanel(panel);
      HideMouse();
      // The button's top follows the crew's box in the control table: crew 2 gives 1 * 22 + 15 =
      // 37.
      DrawPanelButton(12, static_cast<int16_t>((panel - 1) * 22 + 15), 4, 11,
                      "CREW " + IntToText(panel));
      ShowMouse();
      break;
    case 5:
    case 6:
      DrawAirPanel(panel);
      break;
    case kOptionsPanel:
      // Set directly, not through SelectOptionsSubPanel, so the mouse range stays as it was.
      game.optionsSubPanel = 0;
      DrawOptionsPanel();
      break;
    case kPausePanel:
      game.running = false;
      // A question left open on an earlier visit must not be answered by a later Yes.
      game.exitConfirmPending = false;
      game.newConfirmPending = false;
      DrawPausePanel();
      DrawStatusBox();
      break;
    case kFireStartPanel:
      ShowFireStartPanel();
      break;
    default:
      break;
  }
}

// Opens options row 1 to 6, or closes the open one with 0; RowHolds reads the result to decide
// whether the rows or the choices answer.
void SelectOptionsSubPanel(uint8_t row) {
  game.optionsSubPanel = row;
  if (row != 0) {
    // Only the right part of the three choice buttons stays in reach.
    SetMouseRange(62, 84, 290, 324);
  } else {
    SetMouseRange(0, 84, 10, 330);
  }
  DrawOptionsPanel();
}

// The direction must be 0 to 7, as in kCompassDirections; nothing here checks it.
void SetWindDirection(uint8_t direction) {
  game.windDirection = direction;
  UpdateWindPanel();
}
