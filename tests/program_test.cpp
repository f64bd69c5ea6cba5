// Start-up, the main-loop pass and shut-down, run on the headless machine.
#include "shell/program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/data_files.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "replay_minutes.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "test_machine.h"
#include "tests/run_in_folder.h"
#include "tests/temp_folder.h"

namespace {

using test_machine::kSecond;
// Holding Control with a letter gives that letter's place in the alphabet, so this key arrives as
// character 17 and not as 'q', which is 113.
constexpr uint8_t kCtrlQ = 17;

// Input is scripted ahead with the virtual time at which it arrives, after the machine is started
// and before the program or a single pass is run. Tests with several cases call Restart for each
// one.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    Restart();
  }

  static void Restart(const headless::Options& options = {}) {
    test_machine::StartProgram(options);
  }

  // Being a member, the folder is entered before SetUp runs and left when the test object is
  // destroyed, so the whole test runs inside it.
  testing_support::RunInFolder folder{testing_support::DataFolder()};

  // Runs the whole program; what it ended with, or nothing when it waited with no input left.
  static std::optional<headless::ProgramEnded> Run() {
    const harness::ProgramRun run = harness::RunTheProgram();
    if (!run.ended) return std::nullopt;
    return run.end;
  }
};

TEST_F(ProgramTest, CtrlQEndsTheProgramQuietlyWithGraphicsClosed) {
  // If this key quit, the run would end near 4 s and the check for at least 5 s would fail.
  headless::TypeKey(4 * kSecond, 'q');
  headless::TypeKey(5 * kSecond, kCtrlQ);
  const auto ended = Run();
  // This has to be an ASSERT: the lines after it dereference the optional, which is undefined when
  // it is empty.
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exitCode, 0);
  EXPECT_EQ(ended->output, "");
  EXPECT_GE(headless::Now(), 5 * kSecond) << "a plain q does not quit";
  EXPECT_EQ(CurrentVideoMode(), VideoModeEga16) << "back in the title picture's mode";
}

TEST_F(ProgramTest, ARefusedRegistrationEndsWithCodeOneBeforeAnythingStarts) {
  // One round for each registration. Exit code 1, no output and the 80-column text mode together
  // show that the program stopped before the title picture, since the runs that get further end in
  // the EGA mode.
  for (int refused = 1; refused <= 3; ++refused) {
    Restart();
    RefuseRegistrationForTesting(refused);
    const auto ended = Run();
    ASSERT_TRUE(ended.has_value()) << refused;
    EXPECT_EQ(ended->exitCode, 1) << refused;
    EXPECT_EQ(ended->output, "") << refused;
    EXPECT_EQ(CurrentVideoMode(), VideoModeText80) << refused;
  }
  Restart();
  RefuseRegistrationForTesting(4);  // past the three registrations: nothing is refused
  // With nothing refused the program runs on, so it needs a key to end it; without one Run would
  // return nothing.
  headless::TypeKey(4 * kSecond, kCtrlQ);
  const auto ended = Run();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exitCode, 0);
}

TEST_F(ProgramTest, WithoutAMouseTheProgramSaysSoAndNeverEntersGraphics) {
  Restart(headless::Options{.mousePresent = false});
  // No key is scripted, so a value here also shows that the program ended by itself without
  // waiting for one.
  const auto ended = Run();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exitCode, 0);
  EXPECT_EQ(ended->output, "Program terminated - No mouse detected\n");
  EXPECT_EQ(game.graphDriver, 0) << "graphics never started";
  EXPECT_EQ(ColourRegister(15).red, 0) << "the message comes over the title faded to black";
}

TEST_F(ProgramTest, StartUpEntersGraphicsAndPreparesTheSpritesAndTheGeometry) {
  headless::TypeKey(0, 'x');
  headless::TypeKey(0, 'y');
  StartUp();
  EXPECT_EQ(game.lastKey, ' ') << "keys waiting before the title are flushed, not taken for it";
  // The clock shows the same as the key: neither of the two early keys let the start-up through
  // before kTitleKeyAt.
  EXPECT_GT(headless::Now(), harness::kTitleKeyAt);
  EXPECT_EQ(CurrentVideoMode(), VideoModeEga16);
  EXPECT_EQ(game.graphDriver, 3);
  EXPECT_EQ(game.graphMode, 1);
  EXPECT_EQ(game.cellWidth, 4);
  EXPECT_EQ(game.cellHeight, 3);
  EXPECT_EQ(game.mapOrigin, 0);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    // A null buffer must stop the test here, because GetImage writes through these pointers below.
    ASSERT_NE(game.spriteImage[unit], nullptr);
    ASSERT_NE(game.spriteUnder[unit], nullptr);
    // Under the sanitizers a buffer too small for the sprite's image would show here.
    GetImage(0, 0, 10, 8, game.spriteImage[unit].get());
    GetImage(0, 0, 10, 8, game.spriteUnder[unit].get());
  }
  EXPECT_NE(game.spriteImage[1].get(), game.spriteUnder[1].get());
}

TEST_F(ProgramTest, OnePassReadsAtMostOneKeyAndThePointer) {
  StartUp();
  headless::MoveMouse(headless::Now(), 60, 100);  // within the control column
  headless::TypeKey(headless::Now(), 'a');
  // Both keys are due at the same moment, so the first pass could take either or both. Finding 'a'
  // with no exit requested shows that the second key stayed queued for the next pass.
  headless::TypeKey(headless::Now(), kCtrlQ);
  MainLoopPass();
  EXPECT_EQ(game.lastKey, 'a');
  EXPECT_FALSE(game.exitRequested);
  EXPECT_EQ(game.pointerX, 60);
  EXPECT_EQ(game.pointerY, 100);
  MainLoopPass();
  EXPECT_TRUE(game.exitRequested);
}

TEST_F(ProgramTest, AHeldButtonFreezesTheLoopUntilItIsReleased) {
  StartUp();
  // StartUp has already moved the clock on, so the script is timed from here: press at 1 s, quit
  // key at 2 s, pointer moved at 3 s, release at 5 s.
  const uint64_t t = headless::Now();
  headless::MoveMouse(t + kSecond, 40, 50);
  headless::PressButton(t + kSecond);
  headless::TypeKey(t + 2 * kSecond, kCtrlQ);
  headless::MoveMouse(t + 3 * kSecond, 75, 300);
  headless::ReleaseButton(t + 5 * kSecond);
  headless::MoveMouse(t + 6 * kSecond, 10, 10);  // keeps the script open past the release
  // Passes wait for input, so a few reach the press; one that does not wait must not spin.
  for (int pass = 0; headless::Now() < t + kSecond; ++pass) {
    ASSERT_LT(pass, 1000) << "virtual time stands still";
    MainLoopPass();
  }
  // The quit key is due a second after the press, so an exit already requested here would mean the
  // passes had run too far.
  ASSERT_FALSE(game.exitRequested);
  MainLoopPass();  // sees the press and holds until the release
  EXPECT_GE(headless::Now(), t + 5 * kSecond);
  // The click keeps the place of the press, (40, 50), although the pointer stood at (75, 300) when
  // the button was released.
  EXPECT_EQ(game.clickX, 40);
  EXPECT_EQ(game.clickY, 50);
  EXPECT_FALSE(game.exitRequested) << "the key typed while held waits for the next pass";
  MainLoopPass();
  EXPECT_TRUE(game.exitRequested);
  // 75 and not 10 shows that this pass read the pointer before the move at 6 s.
  EXPECT_EQ(game.pointerX, 75);
}

TEST_F(ProgramTest, AQuitTakesEffectAtTheEndOfItsPass) {
  headless::TypeKey(5 * kSecond, kCtrlQ);
  headless::MoveMouse(5 * kSecond, 70, 80);
  // Key, move and press share one moment so that a single pass meets them all. The release 3 s
  // later shows that even the quitting pass holds until the button is up.
  headless::PressButton(5 * kSecond);
  headless::ReleaseButton(8 * kSecond);
  const auto ended = Run();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exitCode, 0);
  EXPECT_EQ(game.clickX, 70) << "the click of the quitting pass is still taken";
  EXPECT_GE(headless::Now(), 8 * kSecond);
}

TEST_F(ProgramTest, AnIdlePassSleepsToTheNextTickOnlyWhenNothingRuns) {
  // The fourth row has a simulation that was started but is not running, so it sleeps like the
  // idle first row. Only the third row, with fires placed and nothing started, blinks.
  struct Case {
    bool running, firesPlaced, simulationStarted, exitRequested, mapMissing;
    bool sleeps;  // else the pass returns at once, or after the markers' blink when they blink
  } cases[] = {
      {false, false, false, false, false, true}, {true, false, false, false, false, false},
      {false, true, false, false, false, false}, {false, true, true, false, false, true},
      {false, false, false, true, false, false}, {false, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    Restart();
    headless::MoveMouse(3600 * kSecond, 0, 0);  // something far ahead to wait for
    StartUp();
    // The flags are set directly after StartUp, so each combination is tested without the input
    // that would lead to it.
    game.running = c.running;
    game.firesPlaced = c.firesPlaced;
    game.simulationStarted = c.simulationStarted;
    game.exitRequested = c.exitRequested;
    game.mapMissing = c.mapMissing;
    game.fireOut = false;  // a running simulation goes on: something burns
    game.acresOnFire = 1;
    const bool blinks = c.firesPlaced && !c.simulationStarted;
    const uint32_t ticksBefore = BiosTickCount();
    const uint64_t before = headless::Now();
    MainLoopPass();
    const uint64_t slept = headless::Now() - before;
    // Blinking is tested first because its row has sleeps false although time does pass; the last
    // branch would wrongly expect 0.
    if (blinks) {
      EXPECT_EQ(BiosTickCount() - ticksBefore, 4u) << "two delays of 2 ticks, then no sleep";
    } else if (c.sleeps) {
      EXPECT_GT(slept, 0u) << c.running << c.firesPlaced << c.simulationStarted;
      // A tick is 65536 / 1193182 of a second, about 54.9 ms. Multiplying by kSecond first keeps
      // the integer division from giving 0, and the 1 makes up for its rounding down.
      EXPECT_LE(slept, kSecond * 65536 / 1193182 + 1) << "no longer than one tick";
    } else {
      EXPECT_EQ(slept, 0u) << c.running << c.firesPlaced << c.simulationStarted << c.exitRequested
                           << c.mapMissing;
    }
  }
}

TEST_F(ProgramTest, AMissingMapEndsWithItsMessageAfterGraphicsClose) {
  StartUp();
  game.mapMissing = true;
  // On the headless machine the program's end is a thrown ProgramEnded, so ShutDown must not
  // return, and the exit code and output are read from the exception.
  try {
    ShutDown();
    FAIL() << "shut-down returned";
  } catch (const headless::ProgramEnded& ended) {
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_EQ(ended.output, "Program terminated - Map file missing\n");
  }
  EXPECT_EQ(CurrentVideoMode(), VideoModeEga16) << "back in the title picture's mode";
}

// A start that never reaches the main screen has no game to replay: its recording leaves
// nothing behind, not even the file it was being written in. One that does keeps its replay.
TEST_F(ProgramTest, AStartThatNeverReachesTheMainScreenKeepsNoReplay) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool mouse;
    const char* damaged;  // a data file written over with nonsense, or removed when ""
    const char* removed;
    bool kept;
  } cases[] = {
      {"no mouse", false, nullptr, nullptr, false},
      {"no map", true, nullptr, "fmap.dat", false},
      {"a damaged map", true, "fmap.dat", nullptr, false},
      {"a title picture refused", true, "wb2ksw.pcx", nullptr, false},
      {"on the main screen", true, nullptr, nullptr, true},
  };
  for (const Case& c : cases) {
    // Each case has its own copy of the data, so damage done for one reaches neither the real
    // files nor the next case. The recording gets a separate folder, which can then be listed
    // whole.
    testing_support::TempFolder data, records;
    for (const auto& entry : fs::directory_iterator(testing_support::DataFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(".dat") || name.ends_with(".pcx")) fs::copy_file(entry, data / name);
    }
    // Opening the stream empties the file, and the temporary is destroyed at the end of the
    // statement, so the text is written out and closed before the program reads it.
    if (c.damaged != nullptr) std::ofstream(data / c.damaged) << "not what it should be";
    if (c.removed != nullptr) fs::remove(data / c.removed);
    SetDataFolder(data.Path());
    headless::Options options;
    options.mousePresent = c.mouse;
    Restart(options);
    // The case that reaches the main screen needs this key to end; without it the run would wait
    // with no input left.
    headless::TypeKey(20 * kSecond, kCtrlQ);
    gameListener = nullptr;
    ListenForReplayMinutes();
    std::string error;
    ASSERT_TRUE(StartRecording(records / "game.wbreplay", error)) << error;
    const auto ended = Run();
    // The clock, the listener and the data folder are shared by the whole process and are put back
    // before the next case, and before this case's temporary folder goes.
    SetGameClock(nullptr);
    gameListener = nullptr;
    ResetDataFiles();
    EXPECT_TRUE(ended.has_value()) << c.what;
    std::vector<std::string> left;
    // Every name is collected, not just the replay's, so a leftover working file fails the
    // comparison too.
    for (const auto& entry : fs::directory_iterator(records.Path())) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, c.kept ? std::vector<std::string>{"game.wbreplay"} : std::vector<std::string>{})
        << c.what;
  }
}

}  // namespace
