// The harness the tests and tools drive the game with: runs stop where they say, presses land.
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "machine/mouse.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "sound_card.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"
#include "tests/temp_folder.h"

namespace {

using harness::kMilli;
using harness::kSecond;

// The PC's clock tick, 65536 periods of its 1.193182 MHz timer.
constexpr uint64_t kTick = kSecond * 65536 / 1193182 + 1;

// The whole program at its set-up screen, where every pass waits for input or the next tick.
class HarnessTest : public test_machine::GameInDataTest {
 protected:
  SoundCardAnnounced soundCard{false};
};

TEST_F(HarnessTest, ARunStopsAtThePassThatBringsTheStateAndNotAPassLater) {
  // Two moves in the control column, where the set-up screen holds the pointer. The second
  // comes a millisecond after the first: the pass that reads the first never sees it, but any
  // pass after that one does.
  const uint64_t at = headless::Now() + 200 * kMilli;
  headless::MoveMouse(at, 30, 100);
  headless::MoveMouse(at + kMilli, 60, 100);
  const harness::Ran ran = harness::RunUntil([] { return game.pointerX == 30; }, 10 * kSecond);
  EXPECT_TRUE(ran.reached) << ran.why;
  EXPECT_EQ(game.pointerX, 30);

  // A state that holds already takes no pass at all.
  const uint64_t before = headless::Now();
  EXPECT_TRUE(harness::RunUntil([] { return true; }, 10 * kSecond).reached);
  EXPECT_EQ(headless::Now(), before);
  EXPECT_EQ(game.pointerX, 30);
}

TEST_F(HarnessTest, ARunThatNeverGetsThereStopsAtItsLimitOfMachineTimeAndSaysSo) {
  const uint64_t start = headless::Now();
  const harness::Ran ran = harness::RunUntil([] { return false; }, 5 * kSecond);
  EXPECT_FALSE(ran.reached);
  EXPECT_NE(ran.why.find("not within 5.0 s of machine time"), std::string::npos) << ran.why;
  // A pass here lasts up to a clock tick: the run ends with the first pass past the limit.
  EXPECT_GE(headless::Now(), start + 5 * kSecond);
  EXPECT_LT(headless::Now(), start + 5 * kSecond + kTick);

  // A run for a while is one that gets there.
  const uint64_t from = headless::Now();
  EXPECT_TRUE(harness::RunFor(2 * kSecond).reached);
  EXPECT_GE(headless::Now(), from + 2 * kSecond);
  EXPECT_LT(headless::Now(), from + 2 * kSecond + kTick);
}

TEST_F(HarnessTest, ARunWhereMachineTimeStandsStillStopsAndSaysSo) {
  // A machine whose clock reads cost nothing, and a game that no longer waits between passes:
  // no pass moves machine time on, so no limit of machine time would ever be reached.
  harness::PowerOn();
  harness::StartToTheSetUpScreen({40, 100}, 10 * 3600 * kSecond);
  game.exitRequested = true;
  const harness::Ran ran = harness::RunUntil([] { return false; }, 60 * kSecond);
  EXPECT_FALSE(ran.reached);
  EXPECT_NE(ran.why.find("machine time stood still"), std::string::npos) << ran.why;
}

// Whether the press the dispatch saw last lies in the control's box.
::testing::AssertionResult PressedInside(Control c) {
  const ControlRect box = ControlBox(c);
  if (game.clickX >= box.x1 && game.clickX <= box.x2 && game.clickY >= box.y1 &&
      game.clickY <= box.y2) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pressed at " << game.clickX << "," << game.clickY;
}

TEST_F(HarnessTest, AClickOnANamedControlLandsInsideItsBox) {
  // The control column: every button's press, through the pointer and straight to the dispatch.
  for (int row = ControlRow(Control::Crew1); row <= ControlRow(Control::Option); ++row) {
    const Control c = ControlOfRow(row);
    test_machine::ClickAt(c);
    EXPECT_TRUE(PressedInside(c)) << "row " << row;
  }
  for (int row = kFirstControl; row <= kLastControl; ++row) {
    const Control c = ControlOfRow(row);
    harness::Press(c);
    EXPECT_TRUE(PressedInside(c)) << "row " << row;
  }
}

TEST_F(HarnessTest, AClickOnAChoiceLandsWhereTheOpenRowHoldsThePointer) {
  test_machine::ClickAt(Control::Option);
  test_machine::ClickAt(Control::Humidity);
  ASSERT_EQ(game.optionsSubPanel, 1) << "the humidity row is open";
  const MouseRangeBox reach = MouseRange();
  ASSERT_GT(reach.xMin, ControlCentre(Control::FirstChoice).x)
      << "the open row holds the pointer off the middle of its choices";
  test_machine::ClickAt(Control::FirstChoice);
  EXPECT_EQ(game.optionsSubPanel, 0) << "the choice was taken";
  EXPECT_EQ(game.humidity, 8) << "HIGH";
}

TEST_F(HarnessTest, AClickTheGameNeverTakesFailsWithinAMinuteOfMachineTimeAndSaysWhere) {
  // The set-up screen holds the pointer in the control column: a press aimed past its reach,
  // across or down or both, is seen where the pointer stopped, never where it was aimed.
  const struct { int x, y; } aims[] = {{700, 400}, {100, 100}, {40, 340}};
  for (const auto& aim : aims) {
    const std::string at = std::to_string(aim.x) + "," + std::to_string(aim.y);
    const uint64_t start = headless::Now();
    const harness::Ran ran = harness::ClickAt(aim.x, aim.y);
    EXPECT_FALSE(ran.reached) << at;
    EXPECT_NE(ran.why.find("the click at " + at + " was not taken"), std::string::npos) << ran.why;
    EXPECT_GE(headless::Now(), start + 60 * kSecond) << at;
    EXPECT_LT(headless::Now(), start + 61 * kSecond) << at;
  }
}

TEST_F(HarnessTest, AKeyTypedThroughTheHarnessHasBeenReadWhenItReturns) {
  for (const uint8_t key : {'a', 'b'}) {
    EXPECT_TRUE(harness::TypeKey(key, harness::Passes::MainLoop).reached);
    EXPECT_EQ(game.lastKey, key);
  }
}

TEST_F(HarnessTest, AMainLoopRunLeavesTheEndToTheTestAndAProgramRunEndsWhereTheProgramDoes) {
  headless::TypeKey(headless::Now() + 20 * kMilli, harness::kCtrlQ);
  const harness::Ran ran = harness::RunUntil([] { return game.exitRequested; }, 10 * kSecond);
  EXPECT_TRUE(ran.reached) << ran.why;
  harness::TakePass();
  EXPECT_TRUE(game.exitRequested) << "the game stays at its end for the test to look at";
  try {
    harness::TakePass(harness::Passes::Program);
    ADD_FAILURE() << "the program went on past its end";
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
  }
}

TEST(HarnessProgramTest, AProgramRunWithNoMapEndsWhereTheProgramDoesAndSaysSo) {
  testing_support::TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::filesystem::copy_file(testing_support::DataFolder() + "/wb2ksw.pcx", folder / "wb2ksw.pcx");
  testing_support::RunInFolder inFolder(folder.Path());
  ASSERT_TRUE(inFolder.Ok());
  harness::PowerOn({.microsPerClockRead = 20});
  harness::StartToTheSetUpScreen({40, 100}, 3600 * kSecond);
  ASSERT_TRUE(game.mapMissing);
  harness::TakePass();
  try {
    harness::TakePass(harness::Passes::Program);
    ADD_FAILURE() << "the program went on without its map";
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.output, "Program terminated - Map file missing\n");
  }
}

TEST(HarnessProgramTest, AProgramLeftWaitingForInputPastItsScriptIsSaidNotToHaveEnded) {
  testing_support::RunInFolder inData(testing_support::DataFolder());
  ASSERT_TRUE(inData.Ok());
  harness::PowerOn({.microsPerClockRead = 20});
  harness::PassTheTitle();  // and nothing after it: the set-up screen waits for input for ever
  const harness::ProgramRun run = harness::RunTheProgram();
  EXPECT_FALSE(run.ended);
  EXPECT_NE(run.why.find("waited for input"), std::string::npos) << run.why;
}

}  // namespace
