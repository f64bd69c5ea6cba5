// The window's recording of a live game: where it is kept, that it survives the program's end
// however it comes (a signal, the close button, a kill), and a file that cannot be written.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "machine/machine_time.h"
#include "machine/system.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/replay.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMagic[] = "WILDBLAZE REPLAY\n";

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// What the program said at its end, for a test to see after its child has gone.
std::string endingMarker;
std::string WriteEndingMarker() {
  std::ofstream(endingMarker) << "the figures\n";
  return "the figures\n";
}

class SdlRecordingTest : public sdl_host_test::SdlHostTest {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    // No game runs here: the main screen counts as reached from the start.
    SetGameClock(nullptr);
    SetProgramEnding(nullptr);
    endingMarker = (folder / "ending.txt").string();
  }
  // What host::Start wrote to standard error.
  std::string StartAndTakeErrors(const LaunchSettings& settings) {
    return sdl_host_test::Capture(folder, [&] { host::Start(settings); }).err;
  }
  Replay Read(const fs::path& path) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(path.string(), replay, error)) << error;
    return replay;
  }
};

TEST_F(SdlRecordingTest, TheLastGamesAreKeptByAgeAndAGameInTheSameSecondGetsANameOfItsOwn) {
  const fs::path replays = folder / "replays";
  fs::create_directories(replays);
  // 20 kept games. By name "...-00-2" sorts before "...-00", but it is the newer of the two.
  const auto now = fs::file_time_type::clock::now();
  const std::string oldest = "2026-01-01_00-00-00.wbreplay",
                    newer = "2026-01-01_00-00-00-2.wbreplay";
  std::ofstream(replays / oldest) << "x";
  fs::last_write_time(replays / oldest, now - std::chrono::hours(100));
  std::ofstream(replays / newer) << "x";
  fs::last_write_time(replays / newer, now - std::chrono::hours(1));
  for (int i = 1; i <= 18; ++i) {
    const std::string name = "2026-02-01_00-00-" + std::to_string(10 + i) + ".wbreplay";
    std::ofstream(replays / name) << "x";
    fs::last_write_time(replays / name, now - std::chrono::hours(90 - i));
  }
  std::ofstream(replays / "notes.txt") << "not a replay";
  LaunchSettings settings;
  settings.replayFolder = replays.string();
  std::vector<std::string> made;
  for (int game = 0; game < 2; ++game) {
    const std::vector<std::string> before = Names(replays);
    EXPECT_EQ(StartAndTakeErrors(settings), "");
    ASSERT_TRUE(Recording());
    FinishRecording(0);
    host::Stop();
    for (const std::string& name : Names(replays)) {
      if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
    }
  }
  ASSERT_EQ(made.size(), 2u) << "each game a file of its own";
  EXPECT_NE(made[0], made[1]);
  // Two games in the same second: the second takes "-2".
  const std::string stem = made[0].substr(0, made[0].size() - 9);
  if (made[1].rfind(stem, 0) == 0) {
    EXPECT_EQ(made[1], stem + "-2.wbreplay");
  }
  for (const std::string& name : made) EXPECT_FALSE(Read(replays / name).cut) << name;
  const std::vector<std::string> names = Names(replays);
  EXPECT_EQ(std::count_if(names.begin(), names.end(),
                          [](const std::string& n) { return n.ends_with(".wbreplay"); }),
            kKeptReplays);
  EXPECT_FALSE(fs::exists(replays / oldest)) << "the oldest by age went first";
  EXPECT_FALSE(fs::exists(replays / "2026-02-01_00-00-11.wbreplay")) << "then the next oldest";
  EXPECT_TRUE(fs::exists(replays / newer)) << "never by the order of the names";
  EXPECT_TRUE(fs::exists(replays / "notes.txt")) << "only replays are removed";
}

TEST_F(SdlRecordingTest, AFileThatCannotBeWrittenIsSaidOnceWithItsCauseAndTheGamePlaysOn) {
  // A plain file where the folder should be: nothing can be made inside it.
  std::ofstream(folder / "not-a-folder") << "x";
  struct Case {
    LaunchSettings settings;
    std::string said;
  } cases[3];
  cases[0].settings.replayFolder = (folder / "not-a-folder" / "replays").string();
  cases[0].said = "cannot make the folder " + cases[0].settings.replayFolder + ": Not a directory";
  cases[1].settings.recordPath = (folder / "missing" / "game.wbreplay").string();
  cases[1].said = "cannot write " + cases[1].settings.recordPath + ": No such file or directory";
  cases[2].settings.recordPath = "/dev/full";
  cases[2].said = "cannot write /dev/full: No space left on device";
  for (const Case& c : cases) {
    const std::string errors = StartAndTakeErrors(c.settings);
    EXPECT_FALSE(Recording()) << c.said;
    EXPECT_EQ(errors, "wildblaze: this game is not being recorded: " + c.said + "\n");
    const uint64_t before = MachineMicros();
    host::WaitUntil(before + 20000);
    EXPECT_GT(MachineMicros(), before) << "the game plays on";
    host::Stop();
  }
  EXPECT_EQ(Names(folder / "missing"), std::vector<std::string>{});
}

// The replay's file while its game runs: the header at once, and every second of machine time
// what came, so that a game killed outright leaves a replay of all but its last second.
TEST_F(SdlRecordingTest, TheFileHasItsHeaderAtOnceAndItsInputsWithinASecond) {
  LaunchSettings settings;
  settings.recordPath = (folder / "game.wbreplay").string();
  host::Start(settings);
  // Not yet published: one hidden file beside its name, holding the header already.
  const std::vector<std::string> names = Names(folder);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].rfind(".game.wbreplay.", 0), 0u) << names[0];
  const std::string begun = sdl_host_test::Slurp(folder / names[0]);
  EXPECT_EQ(begun.substr(0, sizeof kMagic - 1), kMagic);
  // The descriptor is the program's own: a browser or a what-if run started now gets none of it.
  bool found = false;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(fd.path(), ignored).filename() != names[0]) continue;
    found = true;
    const int flags = fcntl(std::stoi(fd.path().filename().string()), F_GETFD);
    EXPECT_TRUE(flags & FD_CLOEXEC);
  }
  EXPECT_TRUE(found);

  DeliverInput({InputKind::Key, 'x', 0});
  host::WaitUntil(MachineMicros() + 1'100'000);
  host::WaitUntil(MachineMicros() + 20000);  // the next input point sees the second gone by
  DeliverInput({InputKind::Key, 'y', 0});
  // As a kill would leave it now: the first key is in it, and it plays up to there.
  const Replay sofar = Read(folder / "game.wbreplay");
  EXPECT_TRUE(sofar.cut);
  ASSERT_EQ(sofar.inputs.size(), 1u);
  EXPECT_EQ(sofar.inputs[0].event, (InputEvent{InputKind::Key, 'x', 0}));
  FinishRecording(0);
  const Replay whole = Read(folder / "game.wbreplay");
  EXPECT_FALSE(whole.cut);
  EXPECT_EQ(whole.inputs.size(), 2u);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"game.wbreplay"});
}

// The disk fills, or the folder goes, while the game runs: said once, the game plays on, and
// a --record FILE that could not be written whole ends the program with kExitFileLost.
TEST_F(SdlRecordingTest, AWriteThatFailsDuringTheGameIsSaidOnceAndTheExitCodeTellsIt) {
  struct Case {
    const char* what;
    bool named;  // --record FILE, or the folder of the last games
    bool fill;   // the disk fills (else the folder is removed)
    int exitCode;
    const char* cause;
  } cases[] = {
      {"--record, the disk fills", true, true, kExitFileLost, "File too large"},
      {"--record, the folder removed", true, false, kExitFileLost, "No such file or directory"},
      {"the last games, the disk fills", false, true, 0, "File too large"},
  };
  for (const Case& c : cases) {
    const fs::path into = folder / "into";
    fs::remove_all(into);
    fs::create_directories(into);
    LaunchSettings settings;
    if (c.named) {
      settings.recordPath = (into / "game.wbreplay").string();
    } else {
      settings.replayFolder = into.string();
    }
    const std::string said = std::string("^wildblaze: this game is not being recorded: cannot ") +
                             "write [^\n]*: " + c.cause + "\n$";
    const auto play = [&] {
      host::Start(settings);
      if (c.fill) {
        // A disk that is full from here on, as far as this program can tell.
        std::signal(SIGXFSZ, SIG_IGN);
        // No file may grow past 4 kB now: the replay soon does, the messages never.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
      } else {
        fs::remove_all(into);
      }
      for (int step = 0; step < 3; ++step) {
        for (int16_t x = 0; x < 1000; ++x) DeliverInput({InputKind::Move, x, 100});
        host::WaitUntil(MachineMicros() + 600'000);
      }
      host::Exit(0, "");
    };
    EXPECT_EXIT(play(), ::testing::ExitedWithCode(c.exitCode), said) << c.what;
  }
}

// A logout, Ctrl-C or a hang-up: the game ends as EXIT ends it (the listener's figures said,
// the replay finished), and then by the signal itself, which its replay ends with too.
TEST_F(SdlRecordingTest, AnEndingSignalEndsTheGameAsExitWouldAndThenTheProgramWithIt) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    const fs::path path = folder / ("game-" + std::to_string(signal) + ".wbreplay");
    LaunchSettings settings;
    settings.recordPath = path.string();
    fs::remove(endingMarker);
    const auto play = [&] {
      SetProgramEnding(&WriteEndingMarker);
      if (std::freopen((folder / "stdout.txt").c_str(), "w", stdout) == nullptr) std::exit(8);
      CatchEndingSignals();
      host::Start(settings);
      DeliverInput({InputKind::Key, 'x', 0});
      host::WaitUntil(MachineMicros() + 20000);
      std::raise(signal);
      // The handler only notes it: the host ends the game at its next input point.
      for (int point = 0; point < 100; ++point) host::WaitUntil(MachineMicros() + 20000);
      std::fprintf(stderr, "still running\n");
      std::exit(0);
    };
    EXPECT_EXIT(play(), ::testing::KilledBySignal(signal), "^$") << signal;
    EXPECT_EQ(sdl_host_test::Slurp(endingMarker), "the figures\n") << signal;
    const Replay replay = Read(path);
    EXPECT_FALSE(replay.cut);
    ASSERT_EQ(replay.inputs.size(), 2u);
    EXPECT_EQ(replay.inputs[1].event,
              (InputEvent{InputKind::Signal, static_cast<int16_t>(signal), 0}));
    EXPECT_EQ(replay.exitCode, 128 + signal);
  }
}

// The close button ends the program as Ctrl-Q does: the figures said, the replay finished.
TEST_F(SdlRecordingTest, TheCloseButtonEndsTheProgramAsExitDoes) {
  LaunchSettings settings;
  settings.recordPath = (folder / "game.wbreplay").string();
  const fs::path out = folder / "stdout.txt";
  const auto play = [&] {
    SetProgramEnding(&WriteEndingMarker);
    if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::exit(8);
    host::Start(settings);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    for (int point = 0; point < 100; ++point) host::WaitUntil(MachineMicros() + 20000);
    std::exit(9);
  };
  EXPECT_EXIT(play(), ::testing::ExitedWithCode(0), "^$");
  EXPECT_EQ(sdl_host_test::Slurp(out), "the figures\n");
  const Replay replay = Read(folder / "game.wbreplay");
  ASSERT_EQ(replay.inputs.size(), 1u);
  EXPECT_EQ(replay.inputs[0].event, (InputEvent{InputKind::SwitchOff, 0, 0}));
  EXPECT_EQ(replay.exitCode, 0);
}

// No display to reach: SDL would fall back on a driver that shows nothing, and the game would
// run unseen until killed. One line, and the program ends with 1.
TEST_F(SdlRecordingTest, WithNoDisplayTheProgramSaysSoAndEndsWithOne) {
  const auto start = [&] {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) unsetenv(name);
    // A runtime folder of its own: no display library complains of none on the way.
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    host::Start(LaunchSettings{});
    std::fprintf(stderr, "started\n");
    std::exit(0);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(1),
              "^wildblaze: no display to open a window on [^\n]*\n$");
}

}  // namespace
