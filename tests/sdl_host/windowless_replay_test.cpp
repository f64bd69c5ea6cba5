// The windowless replay of a golden game as `wildblaze --replay FILE --headless` plays it: the
// same game ends with 0, one that goes another way with 2 at the first minute that differs, a
// cut one with kExitReplayCut where it was cut, a last screen that cannot be written with
// kExitFileLost; and watching a replay writes no report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "machine/data_files.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "report/game_report.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/output_file.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

// Tests hand this to the child as its working directory. kGolden is opened by the parent before
// that chdir and by the child after it, so both need WILDBLAZE_SOURCE_DIR to be an absolute path.
const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";
const std::string kGolden =
    std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";

// The program as main runs it, from its command line on; it never returns.
[[noreturn]] void RunAsMainWould(std::vector<std::string> args) {
  // This runs in a death test's child, so the parent's directory stays put. With 99, a data folder
  // that cannot be entered does not pass for a case that expects 0 or 2.
  if (chdir(kData.c_str()) != 0) std::exit(99);
  args.insert(args.begin(), "wildblaze");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program name has to be inserted before they
  // are collected and args must not change afterwards. The closing null is not counted: three
  // arguments give a count of 4 and five pointers.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const CommandLineAnswer answer = ReadCommandLine(static_cast<int>(args.size()), argv.data());
  if (!answer.start) std::exit(answer.exitCode);
  const LaunchSettings& settings = answer.settings;
  SetDataFolder(settings.dataFolder);
  SetDataFileInPlace(kMapFileName, settings.mapPath);
  ResetGameState();
  SetStateDigest(&GameStateDigest);
  // Report messages go to standard error, which the death test matches as a whole, so one stray
  // line here fails the case that expects "^$".
  StartGameReports(settings, [](const std::string& line) {
    std::fprintf(stderr, "wildblaze: %s\n", line.c_str());
  });
  ListenForReplayMinutes();
  // The lambda reads gameListener when the program ends, not here, and the null test covers an
  // ending with no listener in place.
  SetProgramEnding([] { return gameListener != nullptr ? gameListener->ProgramEnding() : ""; });
  host::Start(settings);
  // This call has to end the process itself: returning from a [[noreturn]] function is undefined
  // behaviour.
  RunProgram();
}

class WindowlessReplayTest : public sdl_host_test::SdlHostTest {
 protected:
  void SetUp() override {
    // The base class goes first because folder, used below, comes from it.
    SdlHostTest::SetUp();
    std::string error;
    ASSERT_TRUE(ReadReplayFile(kGolden, golden, error)) << error;
    // The changed-input case expects a line naming a minute, so the recording has to carry minutes
    // to compare.
    ASSERT_TRUE(golden.minutesRecorded && !golden.minutes.empty());
    // A home of the test's own: whatever the replay writes there is seen.
    home = folder / "home";
    fs::create_directories(home);
    // The child inherits both variables. The data home lies inside home, so one recursive walk of
    // home covers the two places.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder / name).string();
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // failed write is reported and the path is returned all the same.
    EXPECT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), error)) << error;
    return path;
  }
  Replay golden;
  fs::path home;
};

TEST_F(WindowlessReplayTest, EachEndHasItsOwnExitCodeAndLineAndNoneWritesAReport) {
  std::vector<uint8_t> cut = SerializeReplay(golden);
  cut.resize(cut.size() / 2);
  Replay laterEnd = golden;
  // One microsecond on the end time alone: the inputs still match, so the expected 2 comes from
  // comparing the ends.
  laterEnd.endMicros += 1;
  Replay changed = golden;
  bool moved = false;
  for (RecordedInput& input : changed.inputs) {
    if (input.event == InputEvent{InputKind::Move, 300, 180}) {
      input.event.a = 340;
      moved = true;
    }
  }
  // Without a match the changed recording would equal the golden one, and its case would fail for
  // a misleading reason.
  ASSERT_TRUE(moved) << "the fire's place is among the inputs";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
    std::string said;  // a regular expression for standard error
  } cases[] = {
      {"as recorded", {"--replay", kGolden, "--headless"}, 0, "^$"},
      {"ended at another machine time",
       {"--replay", Write("later.wbreplay", SerializeReplay(laterEnd)), "--headless"},
       2,
       "^wildblaze: the replay went another way: it ended unlike its recording [^\n]*\n$"},
      {"one input changed",
       {"--replay", Write("changed.wbreplay", SerializeReplay(changed)), "--headless"},
       2,
       "^wildblaze: the replay went another way at 0:0[0-9] simulated: the game is not as it "
       "was recorded\n$"},
      {"cut",
       {"--replay", Write("cut.wbreplay", cut), "--headless"},
       kExitReplayCut,
       "^wildblaze: the replay ends here, where its recording was cut: [^\n]*\n$"},
      {"a last screen that cannot be written",
       {"--replay", kGolden, "--headless", "--screenshot", "/nonexistent/last.png"},
       kExitFileLost,
       "^wildblaze: no picture of the last screen: cannot write /nonexistent/last.png: [^\n]*\n$"},
      {"a map that is not there",
       {"--replay", kGolden, "--headless", "--map", "/nonexistent.dat"},
       2,
       "^wildblaze: the replay was recorded with fmap.dat, and /nonexistent.dat is not here\n$"},
  };
  for (const Case& c : cases) {
    // The child's exit code and its whole standard error are checked together. Files from Write
    // already exist by now, as the table above was built first.
    EXPECT_EXIT(RunAsMainWould(c.args), ::testing::ExitedWithCode(c.exitCode), c.said) << c.what;
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(home)) {
      left.push_back(entry.path().string());
    }
    // Comparing against an empty list, not testing for emptiness, makes a failure print the paths
    // found. Nothing is removed between cases, so a leftover shows up again in the cases after it.
    EXPECT_EQ(left, std::vector<std::string>{}) << c.what << ": watching a game writes nothing";
  }
}

}  // namespace
