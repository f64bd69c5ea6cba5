// The pause panel: its states as pictures, and the pointer held to what each state offers.
#include "panels/pause_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crews/sprites.h"
#include "display/widgets.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "golden.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"

namespace {

using harness::ReadText;

constexpr uint8_t kBackground = 3;  // no part of the panel is cyan, so every stray pixel shows
// The STOP button above the panel, and the panel down to a few rows below its bottom.
const golden::Region kPauseArea{0, 186, 92, 146};

using test_machine::ClickAt;
using test_machine::kMilli;
using test_machine::kSecond;
using test_machine::PointerReach;
using test_machine::Press;
using test_machine::Reach;
using test_machine::SoundsSince;

// Starts each test with the pointer shown and free to roam x 2 to 84, y 10 to 330. That is wider
// than the reach of either question, so a panel that forgot to narrow it would be noticed.
class PausePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartWithGraphics();
    ResetMouse();
    ShowMouse();
    SetMouseRange(2, 84, 10, 330);
  }
};

// One row of the golden test: the three flags the panel is drawn from, and the pointer limits
// expected afterwards, given as x from and to, then y from and to.
struct State {
  const char* picture;
  bool fireOut, newPending, exitPending;
  Reach reach;
};
constexpr Reach kActionBoxes{0, 86, 212, 246};
constexpr Reach kYesNoRow{2, 84, 312, 322};
// The fire being out changes the picture but not the reach: the pointer may still cross the place
// of RESUME, so refusing it is left to the handling of the press.
constexpr State kStates[] = {
    {"pause_choosing", false, false, false, kActionBoxes},
    {"pause_confirm_new", false, true, false, kYesNoRow},
    {"pause_confirm_exit", false, false, true, kYesNoRow},
    {"pause_fire_out", true, false, false, kActionBoxes},
};

TEST_F(PausePanelTest, EachStateMatchesItsGoldenPictureHoldsThePointerAndIsHeard) {
  const SoundCardAnnounced soundCard(true);
  // Declared outside the loop because the count carries over from state to state, while each
  // expectation below lists just the sounds of its own drawing.
  size_t heardSoFar = 0;
  for (const State& s : kStates) {
    SCOPED_TRACE(s.picture);
    // Wipes what the previous state painted. Without this, a part the panel fails to draw could
    // still match through leftover pixels.
    SetFillStyle(SolidFill, kBackground);
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    DrawPanelButton(12, 190, 4, 0, "STOP");  // as GO leaves it: red while running
    // All three flags are written on every turn, so a pending question from one state cannot leak
    // into the next.
    game.fireOut = s.fireOut;
    game.newConfirmPending = s.newPending;
    game.exitConfirmPending = s.exitPending;
    DrawPausePanel();
    golden::ExpectGolden(s.picture, kPauseArea);
    EXPECT_EQ(PointerReach(), s.reach);
    // SetUp's single ShowMouse has to bring the level to 0, so every hide during the drawing needs
    // its matching show. One hide too many would leave the level below 0.
    EXPECT_EQ(MouseVisibilityLevel(), 0) << "the pointer is shown again";
    // A question rings after the click of the drawing.
    std::vector<std::string> heard{"clik.wav"};
    if (s.newPending || s.exitPending) heard.push_back("ding.wav");
    EXPECT_EQ(SoundsSince(heardSoFar), heard);
  }
}

// Combines two conditions that the table of states takes one at a time: the question decides the
// pointer's reach, while the burnt-out fire still decides that RESUME is not drawn.
TEST_F(PausePanelTest, AConfirmationAfterTheFireIsOutStillLeavesResumeOut) {
  game.fireOut = true;
  game.exitConfirmPending = true;
  DrawPausePanel();
  EXPECT_EQ(GetPixel(40, 217), 14) << "the yellow panel where RESUME would be";
  EXPECT_EQ(GetPixel(80, 237), 12) << "EXIT in light red";
  EXPECT_EQ(PointerReach(), kYesNoRow);
}

// Presses on the panel after STOP, handed to the dispatch as the main loop does.
class PauseClicksTest : public PausePanelTest {
 protected:
  // The base set-up comes first because the press draws. The flags describe a game in progress, so
  // the press on the shared START/STOP button acts as STOP and each test begins paused with the
  // panel open.
  void SetUp() override {
    PausePanelTest::SetUp();
    game.simulationStarted = true;
    game.running = true;
    game.fireOut = false;
    game.windSpeed = 12;
    Press(Control::Stop);  // STOP
  }
};

// Samples the same pixel of the button twice, 12 while paused and 4 once running, so the test
// fails if RESUME restarts the game without repainting STOP.
TEST_F(PauseClicksTest, ResumeRunsAgainWithTheStopButtonRedAndTheColumnInReach) {
  ASSERT_FALSE(game.running);
  EXPECT_EQ(GetPixel(16, 194), 12) << "STOP in light red while paused";
  Press(Control::Resume);
  EXPECT_TRUE(game.running);
  EXPECT_EQ(game.selectedPanel, 0);
  EXPECT_EQ(GetPixel(16, 194), 4) << "STOP in red while running";
  EXPECT_EQ(PointerReach(), (Reach{2, 84, 10, 330}));
}

TEST_F(PauseClicksTest, OnceTheFireIsOutResumeIsRefusedButNewAndExitStillAsk) {
  game.fireOut = true;
  // The panel was drawn by STOP while the fire still burned. Selecting it again redraws it for the
  // new flag, and the snapshot below has to be taken after that.
  SelectPanel(8);
  const std::vector<uint8_t> panel = golden::Snapshot(kPauseArea);
  const ControlRect resume = ControlBox(Control::Resume);
  // Tries every pixel row of the box, both edges included, so that a single row still accepting
  // the press is found and named in the failure.
  for (int y = resume.y1; y <= resume.y2; ++y) {
    Press(ControlCentre(Control::Resume).x, y);
    ASSERT_FALSE(game.running) << y;
    ASSERT_EQ(game.selectedPanel, 8) << y;
  }
  EXPECT_EQ(golden::Snapshot(kPauseArea), panel);
  Press(Control::New);
  EXPECT_TRUE(game.newConfirmPending);
  // Takes back the first question, so that EXIT is pressed from the choosing state and not while
  // NEW is still waiting for its answer.
  Press(Control::No);  // NO
  Press(Control::Exit);
  EXPECT_TRUE(game.exitConfirmPending);
}

// The snapshot taken before any question is the reference for both rounds. The second round also
// shows that the first left nothing behind.
TEST_F(PauseClicksTest, NoWithdrawsEitherQuestionAndGoesBackToChoosing) {
  const std::vector<uint8_t> choosing = golden::Snapshot(kPauseArea);
  for (const Control ask : {Control::New, Control::Exit}) {
    Press(ask);
    ASSERT_TRUE(game.newConfirmPending || game.exitConfirmPending) << ControlRow(ask);
    EXPECT_EQ(PointerReach(), kYesNoRow);
    Press(Control::No);
    EXPECT_FALSE(game.newConfirmPending);
    EXPECT_FALSE(game.exitConfirmPending);
    EXPECT_FALSE(game.exitRequested);
    EXPECT_EQ(PointerReach(), kActionBoxes);
    EXPECT_EQ(golden::Snapshot(kPauseArea), choosing) << ControlRow(ask);
  }
}

// YES merely raises a flag and control comes back to the caller, which is why the test can go on
// to check it. The game stays paused meanwhile.
TEST_F(PauseClicksTest, YesAfterExitAsksTheLoopToEndAndReturnsToIt) {
  Press(Control::Exit);
  Press(Control::Yes);
  EXPECT_TRUE(game.exitRequested);
  EXPECT_FALSE(game.running);
}

// The whole program in data/, where the map is, started and driven by scripted presses.
class PauseScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    // Every clock read costs a little virtual time, so that a running fire moves the clock.
    test_machine::StartProgram(headless::Options{.microsPerClockRead = 20});
  }
  void TearDown() override { StartClock(); }  // a game ended while paused leaves no hold behind

  // Built with the fixture, before SetUp, and destroyed after TearDown, so the working folder is
  // in place for the whole life of the test.
  testing_support::RunInFolder folder{testing_support::DataFolder()};
};

TEST_F(PauseScenario, StopExitYesEndsTheProgramAtTheEndOfThatPassWithCodeZero) {
  // The whole script is queued in virtual time before the program starts, because RunTheProgram
  // does not return between presses. The flags checked at the end show how far the script was
  // obeyed.
  const std::pair<uint64_t, Control> presses[] = {
      {3 * kSecond, Control::Start},       {4 * kSecond, Control::FireCount},
      {5 * kSecond, Control::RandomStart}, {8 * kSecond, Control::Go},
      {9 * kSecond, Control::Stop},        {10 * kSecond, Control::Exit},
      {11 * kSecond, Control::Yes},
  };
  for (const auto& [at, control] : presses) {
    headless::Click(at, ControlCentre(control).x, ControlCentre(control).y);
  }
  const harness::ProgramRun run = harness::RunTheProgram();
  ASSERT_TRUE(run.ended) << run.why;
  EXPECT_EQ(run.end.exitCode, 0);
  EXPECT_EQ(run.end.output, "");
  EXPECT_TRUE(game.simulationStarted) << "GO was taken";
  EXPECT_TRUE(game.exitConfirmPending) << "EXIT was asked";
  EXPECT_TRUE(game.exitRequested);
  EXPECT_GE(headless::Now(), 11 * kSecond + 50 * kMilli) << "the pass waited for YES's release";
}

TEST_F(PauseScenario, StopNewYesBringsBackTheSetUpWithTheOptionDefaultsAndTheUnitsAtHome) {
  headless::MoveMouse(10 * 3600 * kSecond, 40, 100);  // keeps the script open
  StartUp();
  ASSERT_FALSE(game.mapMissing);
  ClickAt(Control::Option);  // OPTION
  // Pairs of an option's row and the choice pressed after it. Each choice differs from the default
  // expected after NEW, for example humidity 6 against 7 and drop time 85 against 65, so an option
  // that is not reset shows up.
  const std::pair<Control, Control> choices[] = {
      {Control::Humidity, Control::ThirdChoice}, {Control::CrewSpeed, Control::ThirdChoice},
      {Control::AirSpeed, Control::ThirdChoice}, {Control::DropTime, Control::ThirdChoice},
      {Control::FuelTime, Control::FirstChoice}, {Control::ProMode, Control::FirstChoice}};
  for (const auto& [row, choice] : choices) {
    ClickAt(row);
    ClickAt(choice);
  }
  // Confirms that the choices took effect. Otherwise the checks after NEW would pass on values
  // that had never left their defaults.
  ASSERT_EQ(game.humidity, 6);
  ASSERT_EQ(game.crewSpeed, 6);
  ASSERT_EQ(game.airSpeed, 1);
  ASSERT_EQ(game.dropTime, 85);
  ASSERT_EQ(game.fuelTime, 0);
  ASSERT_TRUE(game.proMode);

  ClickAt(Control::Start);        // START
  ClickAt(Control::FireCount);    // # FIRES=1
  ClickAt(Control::RandomStart);  // RANDOM
  ClickAt(Control::Go);           // GO
  ASSERT_TRUE(game.running);
  // Lets the fire and the units do some work before STOP. Time moves on through the clock reads:
  // at one read a pass, 20000 passes of 20 microseconds would make 0.4 s.
  for (int pass = 0; pass < 20000; ++pass) MainLoopPass();
  ASSERT_FALSE(game.fireOut) << "STOP is pressed while the fire burns";
  ClickAt(Control::Stop);  // STOP
  ASSERT_EQ(game.selectedPanel, 8);
  ClickAt(Control::New);  // NEW
  ClickAt(Control::Yes);  // YES

  EXPECT_EQ(game.humidity, 7);
  // The table NEW left behind must be copied first, because BuildSpreadDelays overwrites
  // game.spreadDelay in place. The comparison then sets the copy against a table freshly built for
  // humidity 7.
  uint8_t delays[8][10];
  std::memcpy(delays, game.spreadDelay, sizeof delays);
  BuildSpreadDelays(7);
  EXPECT_EQ(std::memcmp(delays, game.spreadDelay, sizeof delays), 0) << "NORMAL's delays";
  EXPECT_EQ(game.crewSpeed, 8);
  EXPECT_EQ(game.airSpeed, 2);
  EXPECT_EQ(game.dropTime, 65);
  EXPECT_EQ(game.fuelTime, 15);
  EXPECT_FALSE(game.proMode);
  EXPECT_FALSE(game.running);
  EXPECT_FALSE(game.simulationStarted);
  EXPECT_FALSE(game.exitRequested);
  EXPECT_EQ(game.selectedPanel, 0);
  // Units are numbered from 1, hence the inclusive bounds. Crews run up to kCrewCount, and tankers
  // from kFirstTanker to kUnitCount in the same numbering.
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.unitX[unit], unitHome[unit].homeX) << unit;
    EXPECT_EQ(game.unitY[unit], unitHome[unit].homeY) << unit;
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) EXPECT_FALSE(game.crewMoving[crew]) << crew;
  for (int tanker = kFirstTanker; tanker <= kUnitCount; ++tanker) {
    EXPECT_FALSE(game.tankerFlying[tanker]) << tanker;
  }
  // The pixel that showed STOP's colour is light red again, and the text and the full pointer
  // range below confirm that the set-up column has replaced the pause panel.
  EXPECT_EQ(GetPixel(16, 194), 12) << "START again";
  EXPECT_EQ(ReadText(4, 214, 10, 4), "WELCOME TO");
  EXPECT_EQ(PointerReach(), (Reach{2, 84, 10, 330}));
}

}  // namespace
