// The control-panel dispatch: which control a press reaches, what each control does, the map
// branches and the panel selection.
#include "shell/dispatch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "crews/sprites.h"
#include "display/widgets.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "shell/services.h"
#include "test_machine.h"

namespace {

using test_machine::Press;
using test_machine::PushedPointerReach;
using test_machine::Reach;
using test_machine::Screen;

// Fixture for dispatch tests that share the global game state and the simulated screen. Each test
// starts from a colour 2 screen and the set-up state. It then changes fields directly or presses
// controls and reads back fields, pixels and the pointer reach.
class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartWithGraphics();
    test_machine::FillScreen(2);  // a field of grass under everything
    ShowMouse();
    EnterSetUp();
    SetMouseRange(2, 84, 10, 330);
  }

  // The state a new simulation leaves: the wind panel's number, nothing drawn for it yet.
  static void EnterSetUp() {
    // The reset has to come first, since the assignments below put the set-up values on top of it.
    // Only game state is touched here, so a test that loops over states must repaint the screen
    // itself if earlier passes drew on it.
    ResetGameState();
    game.selectedPanel = 0;
    game.autoWind = true;
    // Pause states that need something burning must clear this flag themselves. PausedOut relies
    // on it staying true.
    game.fireOut = true;
    game.windSpeed = 20;
    game.windDirection = 3;
    // The compass controls set directions 0 to 7, so 8 matches none of them. A later match between
    // shown and actual direction therefore proves that the display was updated.
    game.shownWindDirection = 8;
    test_machine::SetOptionDefaults();
  }
};

enum class State {
  SetUp,         // after the set-up: panel 0, automatic wind
  WindManual,    // panel 0, manual wind
  OptionsHelp,   // panel 7, PRO MODE help shown, no row open
  OptionsOpen,   // panel 7, a row open
  OptionsLate,   // panel 7 after GO
  Paused,        // panel 8 after STOP
  PausedAsking,  // panel 8, EXIT waiting for YES or NO
  PausedOut,     // panel 8, the fire out
  StartNone,     // panel 9, no fires chosen
  StartChosen,   // panel 9, two fires chosen
  StartPlaced,   // panel 9, all fires placed
  CrewIdle,      // panel 2, running, all four roads open
  CrewResting,   // panel 2, idle, not running
  CrewMoving,    // panel 2, walking, not running
  CrewOnRoad,    // panel 2, running, a crew on its road
  CrewLost,      // panel 2, running, the crew lost
  Tanker,        // panel 6, running, parked and fuelled
  TankerFlying,  // panel 6, running, in the air
  TankerFueling  // panel 5, running, refuelling
};

// Sets only the fields in which a state differs from EnterSetUp and clears nothing left by an
// earlier state. Call EnterSetUp first when switching: WindManual entered straight after Paused
// would still have panel 8 selected.
void Enter(State state) {
  switch (state) {
    case State::SetUp:
      break;
    case State::WindManual:
      game.autoWind = false;
      break;
    case State::OptionsHelp:
      game.selectedPanel = 7;
      // No row is open here, so optionsSubPanel stays 0 and both the option rows and the help's OK
      // can be reached.
      game.proModeHelp = true;
      break;
    case State::OptionsOpen:
      game.selectedPanel = 7;
      game.optionsSubPanel = 3;
      break;
    case State::OptionsLate:
      game.selectedPanel = 7;
      game.simulationStarted = true;
      break;
    case State::Paused:
      game.selectedPanel = 8;
      game.simulationStarted = true;
      // This is what separates Paused from PausedOut: with the fire out, RESUME would not answer.
      game.fireOut = false;
      break;
    case State::PausedAsking:
      game.selectedPanel = 8;
      game.simulationStarted = true;
      game.fireOut = false;
      game.exitConfirmPending = true;
      break;
    case State::PausedOut:
      game.selectedPanel = 8;
      game.simulationStarted = true;
      break;
    case State::StartNone:
      game.selectedPanel = 9;
      break;
    case State::StartChosen:
      game.selectedPanel = 9;
      game.fireCount = 2;
      break;
    case State::StartPlaced:
      game.selectedPanel = 9;
      game.fireCount = 2;
      game.firesPlaced = true;
      break;
    // These three states share a running game with all roads of crew 2 open. The two comparisons
    // below then set at most one flag, and CrewIdle gets neither.
    case State::CrewIdle:
    case State::CrewOnRoad:
    case State::CrewLost:
      game.selectedPanel = 2;
      game.running = game.simulationStarted = true;
      // Roads are indexed from 1, and the first index is the crew number, which is also its panel
      // number.
      for (int k = 1; k <= kRoadDirections; ++k) game.roadOpen[2][k] = true;
      game.crewOnRoad = state == State::CrewOnRoad;
      game.unitLost[2] = state == State::CrewLost;
      break;
    case State::CrewResting:
      game.selectedPanel = 2;
      // The roads are opened although the game is not running, so a refused road press in this
      // state comes from the stopped game and not from a closed road.
      for (int k = 1; k <= kRoadDirections; ++k) game.roadOpen[2][k] = true;
      break;
    case State::CrewMoving:
      game.selectedPanel = 2;
      // The game is left not running on purpose: CREW STOP has to answer for a walking crew even
      // then.
      game.crewMoving[2] = true;
      break;
    case State::Tanker:
    case State::TankerFlying:
      game.selectedPanel = 6;
      game.running = game.simulationStarted = true;
      game.tankerFlying[6] = state == State::TankerFlying;
      break;
    case State::TankerFueling:
      game.selectedPanel = 5;
      game.running = game.simulationStarted = true;
      // A non-zero refuelling time is the only thing that keeps ENTER from answering here, as the
      // game runs and the tanker is not flying. Using unit 5 also covers the other tanker panel.
      game.refuelMinutes[5] = 4;
      break;
  }
}

// Looks up rows directly without carrying out the control. Most cases sit on a box edge or just
// past it, so a bound that is off by one shows up. Where boxes overlap, the lower row wins: (78,
// 302) gives the down arrow, 23, but (78, 303) also lies in AUTO's box and gives 20.
TEST_F(DispatchTest, EachPressReachesTheFirstRowWhoseBoxAndStateMatch) {
  struct Case {
    State state;
    int x, y;
    int row;  // 0: no control, the press goes to the map
  } cases[] = {
      // The column buttons answer in every panel; their boxes are inclusive on all sides.
      {State::SetUp, 12, 15, 32},
      {State::SetUp, 68, 33, 32},
      {State::SetUp, 11, 15, 0},
      {State::SetUp, 69, 33, 0},
      {State::SetUp, 40, 14, 0},
      {State::SetUp, 40, 34, 0},
      {State::SetUp, 40, 37, 33},
      {State::SetUp, 40, 77, 34},
      {State::SetUp, 40, 81, 35},
      {State::SetUp, 40, 121, 36},
      {State::SetUp, 40, 125, 37},
      {State::SetUp, 40, 165, 38},
      {State::SetUp, 40, 166, 0},
      {State::SetUp, 40, 169, 41},
      {State::SetUp, 68, 187, 41},
      {State::SetUp, 12, 190, 39},
      {State::SetUp, 68, 208, 39},
      {State::Paused, 12, 190, 40},
      {State::Tanker, 40, 99, 35},
      // Panel 0 answers while the welcome shows: MANUAL at once, the rest only when manual.
      {State::SetUp, 1, 314, 21},
      {State::SetUp, 81, 324, 21},
      {State::SetUp, 82, 314, 0},
      {State::SetUp, 1, 303, 0},
      {State::SetUp, 40, 225, 0},
      {State::SetUp, 8, 298, 0},
      {State::WindManual, 1, 303, 20},
      {State::WindManual, 81, 313, 20},
      {State::WindManual, 40, 320, 0},
      {State::WindManual, 3, 294, 22},
      {State::WindManual, 13, 302, 22},
      {State::WindManual, 68, 295, 23},
      {State::WindManual, 78, 302, 23},
      {State::WindManual, 78, 303, 20},  // AUTO is tested before the down arrow
      {State::WindManual, 38, 220, 24},
      {State::WindManual, 48, 230, 24},
      {State::WindManual, 82, 276, 25},
      {State::WindManual, 4, 266, 26},
      {State::WindManual, 62, 226, 27},
      {State::WindManual, 24, 236, 28},
      {State::WindManual, 38, 285, 29},
      {State::WindManual, 72, 247, 30},
      {State::WindManual, 12, 257, 31},
      {State::WindManual, 13, 247, 0},
      // Options: the rows before GO, the choices only with a row open, OK only with the help.
      {State::OptionsHelp, 2, 336, 1},
      {State::OptionsHelp, 84, 346, 1},
      {State::OptionsHelp, 1, 336, 0},
      {State::OptionsHelp, 1, 212, 2},
      {State::OptionsHelp, 81, 271, 7},
      {State::OptionsHelp, 40, 222, 3},
      {State::OptionsHelp, 40, 241, 4},
      {State::OptionsHelp, 40, 242, 5},
      {State::OptionsHelp, 40, 261, 6},
      {State::OptionsHelp, 40, 290, 0},
      {State::OptionsOpen, 40, 212, 0},
      {State::OptionsOpen, 1, 290, 8},
      {State::OptionsOpen, 81, 309, 9},
      {State::OptionsOpen, 40, 319, 10},
      {State::OptionsOpen, 40, 320, 0},
      {State::OptionsLate, 40, 212, 0},
      {State::OptionsLate, 40, 295, 0},
      // Pause: RESUME only without a question pending and with something burning.
      {State::Paused, 1, 212, 11},
      {State::Paused, 81, 222, 11},
      {State::Paused, 40, 223, 0},
      {State::Paused, 40, 224, 13},
      {State::Paused, 40, 234, 13},
      {State::Paused, 40, 236, 12},
      {State::Paused, 40, 246, 12},
      {State::Paused, 1, 312, 14},
      {State::Paused, 40, 322, 14},
      {State::Paused, 41, 312, 15},
      {State::Paused, 80, 322, 15},
      {State::Paused, 81, 312, 0},
      {State::PausedAsking, 40, 215, 0},
      {State::PausedAsking, 40, 230, 13},
      {State::PausedOut, 40, 215, 0},
      {State::PausedOut, 40, 240, 12},
      // Fire start.
      {State::StartNone, 1, 310, 16},
      {State::StartNone, 81, 320, 16},
      {State::StartNone, 40, 300, 0},
      {State::StartNone, 40, 290, 0},
      {State::StartChosen, 1, 298, 17},
      {State::StartChosen, 81, 308, 17},
      {State::StartChosen, 1, 286, 18},
      {State::StartChosen, 81, 296, 18},
      {State::StartChosen, 40, 280, 0},
      {State::StartPlaced, 1, 274, 19},
      {State::StartPlaced, 81, 284, 19},
      {State::StartPlaced, 40, 290, 0},
      {State::StartPlaced, 40, 315, 0},
      // Crew: the roads and commands only while running and idle; CREW STOP only while busy.
      {State::CrewIdle, 35, 228, 42},
      {State::CrewIdle, 45, 238, 42},
      {State::CrewIdle, 40, 262, 43},
      {State::CrewIdle, 12, 246, 44},
      {State::CrewIdle, 68, 254, 45},
      {State::CrewIdle, 46, 250, 0},
      {State::CrewIdle, 40, 280, 0},
      {State::CrewIdle, 1, 289, 47},
      {State::CrewIdle, 81, 312, 48},
      {State::CrewIdle, 40, 313, 49},
      {State::CrewIdle, 40, 324, 49},
      {State::CrewIdle, 40, 325, 0},
      {State::CrewResting, 40, 230, 0},
      {State::CrewResting, 40, 295, 0},
      {State::CrewMoving, 1, 277, 46},
      {State::CrewMoving, 81, 288, 46},
      {State::CrewMoving, 40, 295, 0},
      {State::CrewOnRoad, 40, 295, 47},
      {State::CrewOnRoad, 40, 305, 0},
      {State::CrewOnRoad, 40, 320, 0},
      {State::CrewLost, 40, 295, 0},
      {State::CrewLost, 40, 230, 0},
      // Air tanker: ENTER only parked, fuelled and running.
      {State::Tanker, 1, 225, 50},
      {State::Tanker, 81, 236, 50},
      {State::Tanker, 40, 237, 0},
      {State::TankerFlying, 40, 230, 0},
      {State::TankerFueling, 40, 230, 0},
  };
  for (const Case& c : cases) {
    // Enter only adds to the current state, so without this reset flags such as exitConfirmPending
    // would leak into the cases that follow.
    EnterSetUp();
    Enter(c.state);
    // The lookup takes its position from these fields, so they must be set before it is called.
    game.clickX = static_cast<int16_t>(c.x);
    game.clickY = static_cast<int16_t>(c.y);
    EXPECT_EQ(FindDispatchRow(), c.row)
        << "state " << static_cast<int>(c.state) << " at (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(DispatchTest, MANUALOfTheWindPanelAnswersWhileTheWelcomeShows) {
  Press(Control::ManualWind);
  EXPECT_FALSE(game.autoWind);
  EXPECT_EQ(game.selectedPanel, 0);
  // The forced update drew the whole panel: the compass box and the speed box.
  EXPECT_EQ(game.shownWindDirection, game.windDirection);
  EXPECT_EQ(game.shownWindSpeed, game.windSpeed);
  // The fixture filled the screen with colour 2, so finding 8 and 3 at these points shows that
  // both boxes were really drawn.
  EXPECT_EQ(GetPixel(0, 212), 8);
  EXPECT_EQ(GetPixel(84, 290), 3);
  // AUTO answers only in manual wind, so this press depends on the MANUAL press above having
  // worked.
  Press(Control::AutoWind);
  EXPECT_TRUE(game.autoWind);
}

// Each limit is approached from one step away and then pressed once more: 59 goes to 60 and stays,
// 2 goes to 1 and stays. The speed and compass controls do not answer in automatic wind, hence the
// manual state.
TEST_F(DispatchTest, ManualWindControlsChangeSpeedWithinItsLimitsAndSetEachDirection) {
  Enter(State::WindManual);
  game.windSpeed = 59;
  Press(Control::SpeedUp);
  EXPECT_EQ(game.windSpeed, 60);
  Press(Control::SpeedUp);
  EXPECT_EQ(game.windSpeed, 60);
  game.windSpeed = 2;
  Press(Control::SpeedDown);
  EXPECT_EQ(game.windSpeed, 1);
  Press(Control::SpeedDown);
  EXPECT_EQ(game.windSpeed, 1);

  // Direction numbers rise clockwise and wrap after 7: N 5, NE 6, E 7, SE 0, S 1, SW 2, W 3, NW 4.
  // W equals the starting direction, so it comes after E, where a press that did nothing would be
  // noticed.
  struct Case {
    Control label;
    uint8_t direction;
  } cases[] = {{Control::CompassN, 5},  {Control::CompassSE, 0}, {Control::CompassSW, 2},
               {Control::CompassNE, 6}, {Control::CompassNW, 4}, {Control::CompassS, 1},
               {Control::CompassE, 7},  {Control::CompassW, 3}};
  for (const Case& c : cases) {
    Press(c.label);
    EXPECT_EQ(game.windDirection, c.direction) << "row " << ControlRow(c.label);
    EXPECT_EQ(game.shownWindDirection, c.direction) << "the wind display follows";
  }
}

TEST_F(DispatchTest, OptionChoicesSetTheirValuesAndCloseTheRow) {
  struct Case {
    uint8_t row;
    Control choice;
    // Points into the global game state, so the value is read after the press and not when the
    // table is built.
    const uint8_t* value;
    uint8_t expected;
  } cases[] = {
      {1, Control::FirstChoice, &game.humidity, 8},
      {1, Control::SecondChoice, &game.humidity, 7},
      {1, Control::ThirdChoice, &game.humidity, 6},
      {2, Control::FirstChoice, &game.crewSpeed, 10},
      {2, Control::SecondChoice, &game.crewSpeed, 8},
      {2, Control::ThirdChoice, &game.crewSpeed, 6},
      {3, Control::FirstChoice, &game.airSpeed, 3},
      {3, Control::SecondChoice, &game.airSpeed, 2},
      {3, Control::ThirdChoice, &game.airSpeed, 1},
      {4, Control::FirstChoice, &game.dropTime, 45},
      {4, Control::SecondChoice, &game.dropTime, 65},
      {4, Control::ThirdChoice, &game.dropTime, 85},
      {5, Control::FirstChoice, &game.fuelTime, 0},
      {5, Control::SecondChoice, &game.fuelTime, 15},
      {5, Control::ThirdChoice, &game.fuelTime, 30},
  };
  game.selectedPanel = 7;
  for (const Case& c : cases) {
    // The option rows are consecutive controls starting at Humidity, and c.row counts from 1: row
    // 3 gives Humidity's row plus 2.
    Press(ControlOfRow(ControlRow(Control::Humidity) + c.row - 1));
    ASSERT_EQ(game.optionsSubPanel, c.row);
    EXPECT_EQ(PushedPointerReach(), (Reach{62, 84, 290, 324})) << "only the choices in reach";
    // No choice sets 99, so a field that still holds it was not written. Without this, a value
    // left by an earlier case, or a fuel time that was already 0, could pass unnoticed.
    game.humidity = game.crewSpeed = game.airSpeed = game.dropTime = game.fuelTime = 99;
    Press(c.choice);
    EXPECT_EQ(*c.value, c.expected) << "row " << int{c.row} << " choice " << ControlRow(c.choice);
    // Closing the row is also what lets the next pass open another one, because the rows do not
    // answer while one is open.
    EXPECT_EQ(game.optionsSubPanel, 0);
    EXPECT_EQ(PushedPointerReach(), (Reach{0, 84, 10, 330}));
  }
}

TEST_F(DispatchTest, ProModeOnOffAndHelpThenOkReopensTheRow) {
  game.selectedPanel = 7;
  Press(Control::ProMode);
  Press(Control::FirstChoice);
  EXPECT_TRUE(game.proMode);
  Press(Control::ProMode);
  Press(Control::SecondChoice);
  EXPECT_FALSE(game.proMode);
  // The previous choice left the setting off. Turning it on by hand lets the check below catch a
  // HELP that switches it off.
  game.proMode = true;
  Press(Control::ProMode);
  Press(Control::ThirdChoice);
  EXPECT_TRUE(game.proModeHelp);
  EXPECT_TRUE(game.proMode) << "HELP changes no setting";
  EXPECT_EQ(game.optionsSubPanel, 0);
  Press(Control::ProModeHelpOk);
  EXPECT_FALSE(game.proModeHelp);
  // PRO MODE is the sixth option row, after the five that set a value, so OK returns to its
  // choices and not to the closed list.
  EXPECT_EQ(game.optionsSubPanel, 6);
}

TEST_F(DispatchTest, PausePanelResumeConfirmationsAndTheirAnswers) {
  Enter(State::Paused);
  Press(Control::Exit);  // EXIT
  EXPECT_TRUE(game.exitConfirmPending);
  Press(Control::No);  // NO
  EXPECT_FALSE(game.exitConfirmPending);
  Press(Control::Yes);  // YES with nothing asked: only the click
  EXPECT_FALSE(game.exitRequested);
  EXPECT_FALSE(game.newConfirmPending);

  // RESUME does not answer while a question is pending, so this works only because NO withdrew the
  // EXIT question.
  Press(Control::Resume);  // RESUME
  EXPECT_TRUE(game.running);
  EXPECT_EQ(game.selectedPanel, 0);
  EXPECT_EQ(GetPixel(16, 194), 4) << "the START button now reads STOP on red";
  EXPECT_EQ(PushedPointerReach(), (Reach{2, 84, 10, 330}));

  Press(Control::Stop);  // STOP
  EXPECT_EQ(game.selectedPanel, 8);
  EXPECT_FALSE(game.running);
  // The earlier question was answered with NO, so it has to be asked again before YES can request
  // the exit.
  Press(Control::Exit);
  Press(Control::Yes);
  EXPECT_TRUE(game.exitRequested);
}

// PausedOut differs from Paused only in the fire being out. The RESUME press finds no control, so
// neither the panel nor the running flag changes.
TEST_F(DispatchTest, WithTheFireOutResumeIsRefusedButExitStillWorks) {
  Enter(State::PausedOut);
  Press(Control::Resume);
  EXPECT_FALSE(game.running);
  EXPECT_EQ(game.selectedPanel, 8);
  Press(Control::Exit);
  Press(Control::Yes);
  EXPECT_TRUE(game.exitRequested);
}

// The states are entered by setting fields, without SelectPanel, so no panel has been drawn. The
// presses must work from the game state alone.
TEST_F(DispatchTest, CrewStopAndTheTankerEnterWorkWithoutTheirPanels) {
  Enter(State::CrewMoving);
  Press(Control::CrewStop);
  EXPECT_TRUE(game.stopRequested[2]);
  EXPECT_FALSE(game.stopRequested[1]);

  // Clears the walking crew of the first half, which Enter would otherwise leave in place beside
  // the tanker.
  EnterSetUp();
  Enter(State::Tanker);
  Press(Control::AirEnter);
  EXPECT_TRUE(game.dropStartPending);
  // ENTER is a toggle: a second press before a target is chosen withdraws the request for the drop
  // start.
  Press(Control::AirEnter);
  EXPECT_FALSE(game.dropStartPending);
}

TEST_F(DispatchTest, ATankerTargetIsTakenAnywhereAndItsGuideLineRemoved) {
  Enter(State::Tanker);
  SetFillStyle(SolidFill, 1);  // water: no colour test for a tanker
  // The rectangle covers both targets pressed below, (350, 150) and (380, 120), so neither lies on
  // the green that placing a fire requires.
  Bar(300, 100, 400, 200);
  // The map, but not the control column with its prompts, the status box or AIR 2's own box,
  // which takes the flying look at the launch.
  const auto map = [] {
    std::vector<uint8_t> pixels = Screen();
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool home =
            std::abs(x - unitHome[6].homeX) <= 5 && std::abs(y - unitHome[6].homeY) <= 4;
        // Blanks the excluded areas to 0 in every snapshot, so two snapshots differ only where the
        // map itself differs. Around the home point that is 11 by 9 pixels.
        if (x <= 86 || (x >= 543 && y >= 328) || home) pixels[y * kScreenWidth + x] = 0;
      }
    }
    return pixels;
  };
  // Must be taken after the water is drawn, since the later snapshots are compared with this one.
  const std::vector<uint8_t> before = map();
  // awaitingTarget sends a map press to the target choice, and dropStartPending makes that press
  // the drop start. Once the start is taken only the second flag clears, so the next press becomes
  // the drop end.
  game.awaitingTarget = true;
  game.dropStartPending = true;
  Press(350, 150);
  EXPECT_EQ(game.dropStartX[6], 350);
  EXPECT_EQ(game.dropStartY[6], 150);
  EXPECT_EQ(game.unitX[6], 350);
  EXPECT_EQ(game.unitY[6], 150);
  EXPECT_FALSE(game.dropStartPending);
  EXPECT_TRUE(game.awaitingTarget) << "the drop end is asked for";
  EXPECT_EQ(PushedPointerReach(), (Reach{85, 634, 11, 348}));
  EXPECT_EQ(map(), before);

  // The guide line from home to the drop start stays until the drop end is chosen.
  BeginXorLines();
  // Drawing in XOR mode a second time restores the pixels beneath. The test draws the line itself,
  // so the dispatch must remove it with the same colour and end points for the map to match again.
  SetColor(14);
  Line(unitHome[6].homeX, unitHome[6].homeY, 350, 150);
  EndXorLines();
  // Makes sure that the line shows outside the blanked areas. Otherwise the final comparison would
  // pass even if nothing had been removed.
  ASSERT_NE(map(), before);
  // Any non-zero leg would do: it lets the check below see that choosing the drop end sets the leg
  // back to 0.
  game.flightLeg[6] = 3;
  Press(380, 120);
  EXPECT_EQ(game.dropEndX[6], 380);
  EXPECT_EQ(game.dropEndY[6], 120);
  EXPECT_EQ(game.flightLeg[6], 0);
  EXPECT_FALSE(game.awaitingTarget);
  EXPECT_EQ(map(), before);
}

// A fire needs the fire start panel, a chosen count, fires not yet all placed, and colour 2 or 10
// under the pointer. Each refused case breaks at least one of these.
TEST_F(DispatchTest, AMapPressPlacesAFireOnlyOnGreenInTheFireStartPanel) {
  struct Case {
    State state;
    int x, y;
    bool places;
  } cases[] = {
      {State::StartChosen, 8, 50, true},    // light green on the strip beside the buttons
      {State::StartChosen, 5, 12, true},    // green
      {State::StartChosen, 75, 50, false},  // brown
      {State::StartNone, 5, 12, false},     // no fire chosen
      {State::StartPlaced, 5, 12, false},  {State::SetUp, 5, 12, false},
      {State::CrewIdle, 5, 12, false},
  };
  for (const Case& c : cases) {
    EnterSetUp();
    Enter(c.state);
    // Fires are stored from the highest number down. With two chosen, the first goes to
    // fireStarts[2] and fireCount drops to 1.
    game.markerCount = game.fireCount;
    // Repainted on each pass because a placed fire leaves colour 12 behind. The second case does
    // so at (5, 12), and the later cases press that same point expecting green.
    SetFillStyle(SolidFill, 2);
    Bar(0, 0, 639, 349);
    SetFillStyle(SolidFill, 10);
    Bar(5, 40, 10, 60);
    SetFillStyle(SolidFill, 6);
    Bar(70, 40, 80, 60);
    // Read before the press, because placing a fire changes this very pixel to 12.
    const uint8_t under = GetPixel(c.x, c.y);
    Press(c.x, c.y);
    EXPECT_EQ(game.clickColour, under);
    // Comparing the two truth values checks both directions: a fire appears where expected and
    // nowhere else in the table.
    EXPECT_EQ(GetPixel(c.x, c.y) == 12, c.places) << c.x << "," << c.y;
    if (c.places) {
      EXPECT_EQ(game.fireStarts[2].x, c.x);
      EXPECT_EQ(game.fireStarts[2].y, c.y);
      EXPECT_EQ(game.fireCount, 1);
    }
  }
}

TEST_F(DispatchTest, AWaitingCrewTargetKeepsTheMapPressFromPlacingAFire) {
  Enter(State::StartChosen);
  // With this flag off, the same press at (5, 12) would place a fire. The waiting target takes the
  // press first, though the colour under it is still recorded.
  game.awaitingTarget = true;
  Press(5, 12);
  EXPECT_EQ(GetPixel(5, 12), 2);
  EXPECT_EQ(game.fireCount, 2);
  EXPECT_EQ(game.clickColour, 2);
}

TEST_F(DispatchTest, SelectPanelClearsBelowOnlyWhenLeavingTheOptions) {
  // A marker pixel below the panel: whichever colour replaces it tells what was drawn there, and
  // if it survives, the area was left alone.
  PutPixel(40, 340, 5);
  game.selectedPanel = 7;
  SelectPanel(7);
  EXPECT_EQ(GetPixel(40, 340), 9) << "re-selecting the options panel only draws it again";
  SelectPanel(0);
  EXPECT_EQ(GetPixel(40, 340), 1);
  EXPECT_EQ(GetPixel(86, 346), 1);
  // The marker is set again because the previous change cleared it. Panel 0 is now selected, so
  // going to panel 9 does not leave the options and must not clear.
  PutPixel(40, 340, 5);
  SelectPanel(9);
  EXPECT_EQ(GetPixel(40, 340), 5);
}

TEST_F(DispatchTest, SelectingACrewRedrawsItsButtonAndThePausePanelStopsTheRun) {
  for (uint8_t n = 1; n <= 4; ++n) {
    // The buttons are 22 pixels apart, so crews 1 to 4 have their tops at 15, 37, 59 and 81.
    const int16_t top = static_cast<int16_t>((n - 1) * 22 + 15);
    SelectPanel(n);
    EXPECT_EQ(game.selectedPanel, n);
    // Keeps the screen as SelectPanel left it. The button is then wiped and drawn by hand with the
    // expected colours, and an unchanged screen proves that SelectPanel had drawn the same one.
    const std::vector<uint8_t> drawn = Screen();
    SetFillStyle(SolidFill, 2);
    Bar(12, top, 68, top + 18);
    DrawPanelButton(12, top, 4, 11, "CREW " + std::to_string(n));
    EXPECT_EQ(Screen(), drawn) << "crew " << int{n};
    EXPECT_EQ(GetPixel(16, top + 4), 4) << "crew " << int{n};
  }
  // All three flags are set beforehand, so each check below shows that selecting the pause panel
  // cleared its flag.
  game.running = game.exitConfirmPending = game.newConfirmPending = true;
  SelectPanel(8);
  EXPECT_FALSE(game.running);
  EXPECT_FALSE(game.exitConfirmPending);
  EXPECT_FALSE(game.newConfirmPending);
}

}  // namespace
