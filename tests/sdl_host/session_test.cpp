// The session above the window: a replay refused before any window opens, a replay's verdict
// said alike in the window and windowless, its report at its end, and the player's own input
// kept out of a replay.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "hosts/host.h"
#include "machine/data_files.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/output_file.h"
#include "session/png_image.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";
const std::string kGoldenName = "crews_and_tanker.wbreplay";
const std::string kGolden = std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/" + kGoldenName;

// The program as main runs it once its settings are read, without reports (watching a replay
// writes none); it never returns. Standard output goes to out, for the test to read once the
// program has ended.
[[noreturn]] void RunAsMainWould(const LaunchSettings& settings, const fs::path& out) {
  if (chdir(kData.c_str()) != 0) std::exit(99);
  if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::exit(98);
  SetDataFolder(settings.dataFolder);
  SetDataFileInPlace(kMapFileName, settings.mapPath);
  ResetGameState();
  SetStateDigest(&GameStateDigest);
  ListenForReplayMinutes();
  SetProgramEnding([] { return gameListener != nullptr ? gameListener->ProgramEnding() : ""; });
  host::Start(settings);
  RunProgram();
}

// What a golden replay's digest line is, from the file the golden replays are checked against.
std::string GoldenDigestLine(const std::string& name) {
  std::ifstream digests(std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/digests.txt");
  for (std::string line; std::getline(digests, line);) {
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  }
  return "";
}

class SessionTest : public sdl_host_test::SdlHostTest {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    std::string error;
    ASSERT_TRUE(ReadReplayFile(kGolden, golden, error)) << error;
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder / name).string();
    std::string error;
    EXPECT_TRUE(WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), error)) << error;
    return path;
  }
  LaunchSettings Replaying(const std::string& path, bool windowless) {
    LaunchSettings settings;
    settings.replayPath = path;
    settings.windowless = windowless;
    return settings;
  }
  Replay golden;
};

// With no display to open a window on, a window would end the program with 1: a replay that
// cannot start must be refused first, in its own one line, with 2.
TEST_F(SessionTest, ARefusedReplayIsOneLineAndTwoBeforeAnyWindowOpens) {
  const std::string damaged = Write("damaged.wbreplay", {'W', 'I', 'L', 'D', '\n', 0, 1, 2});
  struct Case {
    const char* what;
    std::string path;
    std::string map;
    std::string said;  // a regular expression for standard error
  } cases[] = {
      {"damaged", damaged, "", "^wildblaze: [^\n]*damaged.wbreplay[^\n]*\n$"},
      {"not there", (folder / "none.wbreplay").string(), "",
       "^wildblaze: cannot read [^\n]*none.wbreplay: [^\n]*\n$"},
      {"other data files", kGolden, "/nonexistent.dat",
       "^wildblaze: the replay was recorded with fmap.dat, and /nonexistent.dat is not here\n$"},
  };
  for (const Case& c : cases) {
    for (const bool windowless : {false, true}) {
      LaunchSettings settings = Replaying(c.path, windowless);
      settings.mapPath = c.map;
      const auto play = [&] {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        RunAsMainWould(settings, folder / "out.txt");
      };
      EXPECT_EXIT(play(), ::testing::ExitedWithCode(2), c.said)
          << c.what << (windowless ? ", windowless" : ", in the window");
    }
  }
}

// A replay that ends early (its recording ended sooner, or was cut) is judged at the same point
// and said in the same words with the same code, shown in the window at the pace of real time
// or played windowless, as the headless host's replay scenarios say them.
TEST_F(SessionTest, AReplayEndsWithTheSameLineAndCodeInTheWindowAndWindowless) {
  // Its recording ended with its last input of the first second of machine time.
  Replay endsSooner = golden;
  endsSooner.inputs.clear();
  endsSooner.minutes.clear();
  for (const RecordedInput& input : golden.inputs) {
    if (input.machineMicros >= 1'000'000) break;
    endsSooner.inputs.push_back(input);
  }
  ASSERT_FALSE(endsSooner.inputs.empty());
  endsSooner.endPoint = endsSooner.inputs.back().point;
  endsSooner.endMicros = endsSooner.inputs.back().machineMicros;
  // The same, its file broken off there: no end record.
  Replay cut = endsSooner;
  cut.cut = true;
  struct Case {
    const char* what;
    std::string path;
    int exitCode;
    std::string said;
    std::string reported;  // the line on standard output that says how the replay ended
  } cases[] = {
      {"goes past its recording's end", Write("sooner.wbreplay", SerializeReplay(endsSooner)), 2,
       "^wildblaze: the replay went another way: the game did not end where its recording did\n$",
       ""},
      {"cut", Write("cut.wbreplay", SerializeReplay(cut)), kExitReplayCut,
       "^wildblaze: the replay ends here, where its recording was cut: its game was killed, or "
       "the file broken off\n$",
       "replay: the recording was cut after "},
  };
  for (const Case& c : cases) {
    for (const bool windowless : {true, false}) {
      const LaunchSettings settings = Replaying(c.path, windowless);
      EXPECT_EXIT(RunAsMainWould(settings, folder / "out.txt"),
                  ::testing::ExitedWithCode(c.exitCode), c.said)
          << c.what << (windowless ? ", windowless" : ", in the window");
      // A replay stopped before its end has no end of the game to tell; a cut one says so.
      const std::string out = sdl_host_test::Slurp(folder / "out.txt");
      EXPECT_EQ(out.find("replay: the game ended"), std::string::npos) << c.what << out;
      if (!c.reported.empty()) {
        EXPECT_EQ(out.rfind(c.reported, 0), 0u) << c.what << out;
        EXPECT_NE(out.find("\ndigest: screen "), std::string::npos) << c.what << out;
      }
    }
  }
}

// A logout or Ctrl-C while a replay is watched only stops the watching: the program ends by the
// signal itself at the next input point, and the replay's game never hears of it.
TEST_F(SessionTest, AnEndingSignalStopsAWatchedReplayByTheSignal) {
  for (const bool windowless : {true, false}) {
    const auto play = [&] {
      CatchEndingSignals();
      std::raise(SIGTERM);
      RunAsMainWould(Replaying(kGolden, windowless), folder / "out.txt");
    };
    EXPECT_EXIT(play(), ::testing::KilledBySignal(SIGTERM), "^$")
        << (windowless ? "windowless" : "in the window");
    EXPECT_EQ(sdl_host_test::Slurp(folder / "out.txt"), "") << "no end of a game to tell";
  }
}

// The close button and Ctrl-Q on the window of a replay stop the watching at once: the program
// ends with 0 and tells no end of a game.
TEST_F(SessionTest, TheCloseButtonAndCtrlQStopAWatchedReplay) {
  SDL_Event close{}, ctrlQ{};
  close.type = SDL_QUIT;
  ctrlQ.type = SDL_KEYDOWN;
  ctrlQ.key.state = SDL_PRESSED;
  ctrlQ.key.keysym.sym = SDLK_q;
  ctrlQ.key.keysym.mod = KMOD_LCTRL;
  for (SDL_Event& event : {std::ref(close), std::ref(ctrlQ)}) {
    const auto watch = [&] {
      if (chdir(kData.c_str()) != 0) std::exit(99);
      if (std::freopen((folder / "out.txt").c_str(), "w", stdout) == nullptr) std::exit(98);
      host::Start(Replaying(kGolden, false));
      SDL_PushEvent(&event);
      for (int wait = 0; wait < 10; ++wait) host::WaitUntil(MachineMicros() + 100000);
      std::exit(7);  // still watching
    };
    EXPECT_EXIT(watch(), ::testing::ExitedWithCode(0), "^$")
        << (event.type == SDL_QUIT ? "the close button" : "Ctrl-Q");
    EXPECT_EQ(sdl_host_test::Slurp(folder / "out.txt"), "");
  }
}

// The end of a replay that went as recorded: how it ended, the digest the golden replays are
// held to, and its last screen, written whole; a last screen that cannot be written is 4.
TEST_F(SessionTest, AReplayAsRecordedSaysItsDigestAndWritesItsLastScreen) {
  const std::string digest = GoldenDigestLine(kGoldenName);
  ASSERT_FALSE(digest.empty());
  LaunchSettings settings = Replaying(kGolden, true);
  settings.screenshot = (folder / "last.png").string();
  EXPECT_EXIT(RunAsMainWould(settings, folder / "out.txt"), ::testing::ExitedWithCode(0), "^$");
  const std::string out = sdl_host_test::Slurp(folder / "out.txt");
  const std::string ended = "replay: the game ended with exit code 0 after ";
  ASSERT_NE(out.find(ended), std::string::npos) << out;
  EXPECT_NE(out.find("\n" + digest + "\n", out.find(ended)), std::string::npos) << out;
  EXPECT_NE(out.find("the last screen: " + settings.screenshot + "\n"), std::string::npos) << out;
  IndexedImage last;
  ASSERT_TRUE(ReadIndexedPng(settings.screenshot, last));
  EXPECT_EQ(last.width, 640);
  EXPECT_EQ(last.height, 350);

  settings.screenshot = (folder / "not-a-folder" / "last.png").string();
  std::ofstream(folder / "not-a-folder") << "a file";
  EXPECT_EXIT(RunAsMainWould(settings, folder / "out.txt"), ::testing::ExitedWithCode(4),
              "^wildblaze: no picture of the last screen: cannot write [^\n]*\n$");
  EXPECT_EQ(sdl_host_test::Slurp(folder / "not-a-folder"), "a file");
}

// A WAV file of 100 ms of a quiet hum, 16-bit mono at 22050 Hz.
std::vector<uint8_t> Hum() {
  std::vector<uint8_t> wav;
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  const uint32_t samples = 2205;
  for (const char c : std::string("RIFF")) wav.push_back(static_cast<uint8_t>(c));
  put(36 + samples * 2, 4);
  for (const char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(22050, 4);
  put(22050 * 2, 4);
  put(2, 2);
  put(16, 2);
  for (const char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
  put(samples * 2, 4);
  for (uint32_t i = 0; i < samples; ++i) put(i % 50 < 25 ? 1000 : 0xFC18, 2);
  return wav;
}

// A replay played windowless is heard nowhere: a sound is refused and no sound device is ever
// opened. A live game in the window plays the same sound on the device.
TEST_F(SessionTest, AWindowlessReplayOpensNoSoundDevice) {
  ASSERT_EQ(chdir(kData.c_str()), 0);
  const fs::path device = folder / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
  const std::vector<uint8_t> hum = Hum();
  for (const bool windowless : {true, false}) {
    host::Start(windowless ? Replaying(kGolden, true) : LaunchSettings{});
    EXPECT_EQ(host::StartSound("hum.wav", hum.data(), hum.size(), 100000), !windowless)
        << (windowless ? "windowless" : "live");
    host::Stop();
    EXPECT_EQ(fs::exists(device), !windowless) << (windowless ? "windowless" : "live");
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The emulated machine's environment: a live game's BLASTER is the settings' (a sound card, or
// an empty one for none), a replay's the one it was recorded with, whatever the settings say.
TEST_F(SessionTest, TheMachinesBlasterIsTheSettingsInALiveGameAndTheRecordingsInAReplay) {
  ASSERT_EQ(chdir(kData.c_str()), 0);
  for (const char* blaster : {"A220 I7 D1 T4", ""}) {
    setenv("BLASTER", "the host's own", 1);
    LaunchSettings live;
    live.blaster = blaster;
    host::Start(live);
    ASSERT_NE(std::getenv("BLASTER"), nullptr);
    EXPECT_EQ(std::string(std::getenv("BLASTER")), blaster);
    host::Stop();
  }
  setenv("BLASTER", "the host's own", 1);
  LaunchSettings replay = Replaying(kGolden, false);
  replay.blaster = "A220 I7 D1 T4";
  host::Start(replay);
  if (golden.soundCard) {
    ASSERT_NE(std::getenv("BLASTER"), nullptr);
    EXPECT_EQ(std::string(std::getenv("BLASTER")), golden.blaster);
  } else {
    EXPECT_EQ(std::getenv("BLASTER"), nullptr) << "recorded without a sound card";
  }
  host::Stop();
  unsetenv("BLASTER");
}

// The window's title says what the port adds to the game: a palette not the game's own, from
// the command line on, and a speed-up; the palette key goes round them all.
TEST_F(SessionTest, TheTitleSaysThePaletteFromTheStartAndTheSpeedUp) {
  LaunchSettings settings;
  settings.palette = PaletteId::Tritan;
  host::Start(settings);
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 1000 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  const auto press = [](SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
    host::WaitUntil(MachineMicros() + 20000);
  };
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0 - tritan");
  press(SDLK_F10);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0 - contrast");
  press(SDLK_F10);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0");
  press(SDLK_F9);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0 - 16x");
  press(SDLK_F6);
  press(SDLK_F10);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0 - 2x - deutan");
  press(SDLK_F5);
  press(SDLK_F10);
  press(SDLK_F10);
  press(SDLK_F10);
  EXPECT_STREQ(SDL_GetWindowTitle(window), "WILDBLAZE 2.0");
}

// A key pressed on the window of a replay wakes it but never reaches the game: the replay
// brings the recorded keys. In a live game it does.
TEST_F(SessionTest, TheWindowsOwnKeysReachALiveGameButNeverAReplay) {
  for (const bool replay : {false, true}) {
    if (chdir(kData.c_str()) != 0) FAIL();
    host::Start(replay ? Replaying(kGolden, false) : LaunchSettings{});
    KeyboardHostClear();
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::snprintf(event.text.text, sizeof event.text.text, "x");
    SDL_PushEvent(&event);
    host::WaitForInput(MachineMicros() + 200000);
    EXPECT_EQ(KeyboardHasKey(), !replay) << (replay ? "a replay" : "a live game");
    host::Stop();
  }
}

}  // namespace
