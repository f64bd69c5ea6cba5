// The port's menu and hold in the window, on SDL's dummy drivers: F1 opens the menu and Esc
// closes it, and nothing meanwhile reaches the game; the machine stands still while the game is
// held, and a game held any number of times records what it would never held; the window's
// focus holds only after a real change; the settings kept are in effect from the start.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hosts/host.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/host_session.h"
#include "session/port.h"
#include "session/replay.h"

namespace {

namespace fs = std::filesystem;

SDL_Window* TheWindow() {
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 1000 && window == nullptr; ++id) window = SDL_GetWindowFromID(id);
  return window;
}

using sdl_host_test::PushKey;

void PushText(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::snprintf(event.text.text, sizeof event.text.text, "%s", text);
  SDL_PushEvent(&event);
}

void PushClick(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
  event = {};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = SDL_PRESSED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
  event.type = SDL_MOUSEBUTTONUP;
  event.button.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

void PushFocus(bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SDL_GetWindowID(TheWindow());
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_PushEvent(&event);
}

// Waits (on this thread, beside the game's) until held says the game is held, with a generous
// limit; false when it never was.
bool WaitUntilHeld(const std::function<bool()>& held) {
  for (int i = 0; i < 20000 && !held(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return held();
}

// After the player's last event of a hold the game must be free again within a generous limit;
// a hold that never ends fails the test here rather than hang it.
void ExpectFreed() {
  for (int i = 0; i < 20000 && GameHeld(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!GameHeld()) return;
  std::fprintf(stderr, "the game stayed held after the player closed the menu\n");
  std::abort();
}

// Runs wait while a watcher frees any hold that comes meanwhile (by giving the window its focus
// back): true when the game was held at some moment of it.
bool HeldDuring(const std::function<void()>& wait) {
  std::atomic<bool> done{false}, held{false};
  std::thread watcher([&] {
    while (!done) {
      if (GameHeld()) {
        held = true;
        PushFocus(true);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  wait();
  done = true;
  watcher.join();
  return held;
}

class MenuTest : public sdl_host_test::SdlHostTest {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    // No game runs here: the main screen counts as reached from the start.
    SetGameClock(nullptr);
    SetProgramEnding(nullptr);
  }
  void Start(LaunchSettings settings = {}) {
    host::Start(settings);
    SetVideoMode(VideoModeEga16);
    KeyboardHostClear();
  }
};

// F1 opens the menu: the machine stands still and keys, text, arrows and clicks go to the menu
// and never to the game; Esc closes it, and the game goes on with nothing of it.
TEST_F(MenuTest, F1OpensTheMenuEscClosesItAndNothingMeanwhileReachesTheGame) {
  Start();
  host::WaitUntil(MachineMicros() + 20000);
  ASSERT_FALSE(PortMenuOpen());
  const uint64_t before = MachineMicros();
  PushKey(SDLK_F1);
  std::atomic<bool> stoodStill{false}, sawMenu{false};
  std::thread player([&] {
    sawMenu = WaitUntilHeld([] { return PortMenuOpen(); });
    const uint64_t at = MachineMicros();
    PushText("x");
    PushKey(SDLK_a);
    PushKey(SDLK_DOWN);
    PushKey(SDLK_UP);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stoodStill = MachineMicros() == at && PortMenuOpen();
    // Down and Up again are back on the first line, "continue", which closes the menu.
    PushKey(SDLK_RETURN);
    ExpectFreed();
  });
  host::WaitUntil(MachineMicros() + 20000);
  player.join();
  EXPECT_TRUE(sawMenu);
  EXPECT_TRUE(stoodStill) << "the machine ran while the menu was open";
  EXPECT_FALSE(PortMenuOpen());
  EXPECT_FALSE(KeyboardHasKey()) << "a key reached the game through the menu";
  EXPECT_GE(MachineMicros(), before + 20000) << "the wait went on to its end after the hold";

  // Esc at the menu's top closes it too.
  PushKey(SDLK_F1);
  std::thread esc([&] {
    sawMenu = WaitUntilHeld([] { return PortMenuOpen(); });
    PushText("y");
    PushKey(SDLK_ESCAPE);
    ExpectFreed();
  });
  host::WaitUntil(MachineMicros() + 20000);
  esc.join();
  EXPECT_TRUE(sawMenu);
  EXPECT_FALSE(PortMenuOpen()) << "Esc";
  EXPECT_FALSE(KeyboardHasKey());
  // A click off the panel closes it, and the click is the menu's, never the game's.
  const MousePointerShape pointer = MousePointer();
  PushKey(SDLK_F1);
  std::thread click([&] {
    sawMenu = WaitUntilHeld([] { return PortMenuOpen(); });
    PushClick(2, 2);
    ExpectFreed();
  });
  host::WaitUntil(MachineMicros() + 20000);
  click.join();
  EXPECT_TRUE(sawMenu);
  EXPECT_FALSE(PortMenuOpen()) << "a click off the panel";
  EXPECT_EQ(MouseGetStatus().buttons, 0);
  EXPECT_EQ(MousePointer().x, pointer.x) << "the click's move reached the game";
  EXPECT_EQ(MousePointer().y, pointer.y) << "the click's move reached the game";
  // After it, the game has its keys again.
  PushText("z");
  host::WaitUntil(MachineMicros() + 20000);
  ASSERT_TRUE(KeyboardHasKey());
  EXPECT_EQ(KeyboardReadChar(), 'z');
}

// A replay watched in the window is held by the menu as a live game is: its machine stands
// still until the menu closes, and then it plays on.
TEST_F(MenuTest, TheMenuHoldsAReplayWatchedInTheWindow) {
  ASSERT_EQ(chdir((std::string(WILDBLAZE_SOURCE_DIR) + "/data").c_str()), 0);
  LaunchSettings settings;
  settings.replayPath =
      std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/crews_and_tanker.wbreplay";
  host::Start(settings);
  host::WaitUntil(MachineMicros() + 20000);
  PushKey(SDLK_F1);
  std::atomic<bool> stoodStill{false};
  std::thread player([&] {
    WaitUntilHeld([] { return PortMenuOpen(); });
    const uint64_t at = MachineMicros();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stoodStill = MachineMicros() == at;
    PushKey(SDLK_ESCAPE);
    ExpectFreed();
  });
  const uint64_t before = MachineMicros();
  host::WaitUntil(before + 20000);
  host::WaitUntil(MachineMicros() + 20000);
  player.join();
  EXPECT_TRUE(stoodStill) << "the replay ran on under the menu";
  EXPECT_GE(MachineMicros(), before + 40000) << "and plays on after it";
}

// A window that never had the focus (the dummy driver gives it none) does not hold the game
// when told it lost it; after a real focus gained, losing it holds until it comes back, and
// with the setting off it never holds.
TEST_F(MenuTest, OnlyARealLossOfFocusHoldsTheGameAndOnlyWhenTheSettingSaysSo) {
  Start();
  PushFocus(false);
  const uint64_t before = MachineMicros();
  EXPECT_FALSE(HeldDuring([&] { host::WaitUntil(before + 20000); }))
      << "a focus the window never had was not lost";
  EXPECT_GE(MachineMicros(), before + 20000);

  PushFocus(true);
  PushFocus(false);
  std::atomic<bool> held{false}, stoodStill{false};
  std::thread player([&] {
    held = WaitUntilHeld([] { return GameHeld(); });
    const uint64_t at = MachineMicros();
    PushText("x");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stoodStill = MachineMicros() == at;
    PushFocus(true);
    ExpectFreed();
  });
  host::WaitUntil(MachineMicros() + 20000);
  player.join();
  EXPECT_TRUE(held);
  EXPECT_TRUE(stoodStill) << "the machine ran while the window was away";
  EXPECT_FALSE(GameHeld());
  EXPECT_FALSE(KeyboardHasKey()) << "a key while away";
  host::Stop();

  LaunchSettings noPause;
  noPause.settingsPath = (folder / "settings").string();
  std::ofstream(noPause.settingsPath) << "# wildblaze settings\npause-on-focus-loss = off\n";
  Start(noPause);
  PushFocus(true);
  PushFocus(false);
  const uint64_t away = MachineMicros();
  EXPECT_FALSE(HeldDuring([&] { host::WaitUntil(away + 20000); })) << "the setting is off";
  EXPECT_GE(MachineMicros(), away + 20000);
}

// The same game's input at the same machine times, once as it is and once with the menu opened
// and closed several times and a focus lost and found between them, with keys and text given
// to the menu meanwhile: the two recordings are the same, input for input, so their replays
// play the same game to the same digest.
TEST_F(MenuTest, AGameHeldAnyNumberOfTimesRecordsWhatItWouldNeverHeld) {
  const InputEvent inputs[] = {
      {InputKind::Move, 100, 120}, {InputKind::Button, 0, 1},   {InputKind::Button, 0, 0},
      {InputKind::Key, 'a', 0},    {InputKind::Move, 300, 200}, {InputKind::Key, 13, 0},
  };
  const auto record = [&](const fs::path& path, bool held) {
    LaunchSettings settings;
    settings.recordPath = path.string();
    settings.settingsPath = (folder / "settings").string();
    HoldDosTime(1234);
    host::Start(settings);
    const uint64_t start = MachineMicros();
    int holds = 0;
    for (size_t i = 0; i < std::size(inputs); ++i) {
      if (held) {
        const bool byFocus = i % 3 == 2;
        if (byFocus) {
          PushFocus(true);
          PushFocus(false);
        } else {
          PushKey(SDLK_F1);
        }
        std::thread player([&] {
          if (!WaitUntilHeld([] { return GameHeld(); })) return;
          ++holds;
          PushText("q");
          PushKey(SDLK_DOWN);
          PushKey(SDLK_F10);  // the palette: a port key is the port's, held or not
          if (byFocus) {
            PushFocus(true);
          } else {
            PushKey(SDLK_ESCAPE);
          }
          ExpectFreed();
        });
        host::WaitUntil(start + 50000 * (i + 1));
        player.join();
      } else {
        host::WaitUntil(start + 50000 * (i + 1));
      }
      DeliverHostInput(inputs[i]);
    }
    host::WaitUntil(start + 50000 * (std::size(inputs) + 1));
    FinishRecording(0);
    host::Stop();
    if (held) {
      EXPECT_EQ(holds, static_cast<int>(std::size(inputs)));
    }
    Replay replay;
    std::string error;
    EXPECT_TRUE(ReadReplayFile(path.string(), replay, error)) << error;
    return replay;
  };
  Replay plain = record(folder / "plain.wbreplay", false);
  Replay held = record(folder / "held.wbreplay", true);
  ASSERT_EQ(held.inputs.size(), std::size(inputs));
  ASSERT_EQ(plain.inputs.size(), held.inputs.size());
  for (size_t i = 0; i < plain.inputs.size(); ++i) {
    EXPECT_EQ(held.inputs[i].event, plain.inputs[i].event) << i;
    EXPECT_EQ(held.inputs[i].point - held.inputs[0].point,
              plain.inputs[i].point - plain.inputs[0].point)
        << i;
    EXPECT_EQ(held.inputs[i].machineMicros - held.inputs[0].machineMicros,
              plain.inputs[i].machineMicros - plain.inputs[0].machineMicros)
        << i;
  }
  EXPECT_EQ(held.endMicros - held.inputs[0].machineMicros,
            plain.endMicros - plain.inputs[0].machineMicros);
  EXPECT_TRUE(held.seeded && plain.seeded && held.seed == plain.seed);
}

// A logout or Ctrl-C while the menu is open ends the game as it would unheld: the hold gives way,
// the game takes the signal and is recorded ending by it, and the program ends by it.
TEST_F(MenuTest, AnEndingSignalWhileTheMenuIsOpenEndsTheGameAsItWouldUnheld) {
  const fs::path path = folder / "game.wbreplay";
  const auto play = [&] {
    CatchEndingSignals();
    LaunchSettings settings;
    settings.recordPath = path.string();
    Start(settings);
    DeliverInput({InputKind::Key, 'x', 0});
    host::WaitUntil(MachineMicros() + 20000);
    PushKey(SDLK_F1);
    std::thread([] {
      if (WaitUntilHeld([] { return PortMenuOpen(); })) std::raise(SIGTERM);
      // A hold the signal never ends fails here rather than hang.
      std::this_thread::sleep_for(std::chrono::seconds(20));
      std::_Exit(7);
    }).detach();
    for (int point = 0; point < 100; ++point) host::WaitUntil(MachineMicros() + 20000);
    std::fprintf(stderr, "still running\n");
    std::exit(0);
  };
  EXPECT_EXIT(play(), ::testing::KilledBySignal(SIGTERM), "^$");
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(path.string(), replay, error)) << error;
  ASSERT_EQ(replay.inputs.size(), 2u);
  EXPECT_EQ(replay.inputs[1].event, (InputEvent{InputKind::Signal, SIGTERM, 0}));
}

// The settings kept are in effect from the start: the palette shown and full screen; the
// command line's palette goes over the kept one for this run.
TEST_F(MenuTest, TheKeptSettingsAreInEffectFromTheStart) {
  LaunchSettings settings;
  settings.settingsPath = (folder / "settings").string();
  std::ofstream(settings.settingsPath)
      << "# wildblaze settings\npalette = contrast\nfull-screen = on\nvolume = 40\n";
  Start(settings);
  EXPECT_EQ(ShownPalette(), PaletteId::Contrast);
  EXPECT_TRUE(SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  EXPECT_EQ(SoundVolumePercent(), 40);
  host::Stop();
  settings.palette = PaletteId::Tritan;
  Start(settings);
  EXPECT_EQ(ShownPalette(), PaletteId::Tritan);
}

// Every sound is played at the player's volume, and muted it is silence; the game's sound is
// the same sound all the while (it starts and lasts as at full volume).
TEST_F(MenuTest, EverySoundIsPlayedAtThePlayersVolume) {
  std::vector<int16_t> ramp(2205);  // 100 ms at 22050 Hz, the device's own format
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 13 - 14000);
  std::vector<uint8_t> wav;
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (const char c : std::string("RIFF")) wav.push_back(static_cast<uint8_t>(c));
  put(36 + ramp.size() * 2, 4);
  for (const char c : std::string("WAVEfmt ")) wav.push_back(static_cast<uint8_t>(c));
  put(16, 4);
  put(1, 2);  // plain samples
  put(1, 2);  // mono
  put(22050, 4);
  put(44100, 4);
  put(2, 2);
  put(16, 2);
  for (const char c : std::string("data")) wav.push_back(static_cast<uint8_t>(c));
  put(ramp.size() * 2, 4);
  for (const int16_t sample : ramp) put(static_cast<uint16_t>(sample), 2);

  const fs::path device = folder / "device.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", device.c_str(), 1);
  struct Case {
    const char* kept;
    int percent;
  } cases[] = {{"volume = 50\n", 50}, {"volume = 80\nmute = on\n", 0}};
  for (const Case& c : cases) {
    LaunchSettings settings;
    settings.settingsPath = (folder / "settings").string();
    std::ofstream(settings.settingsPath) << "# wildblaze settings\n" << c.kept;
    Start(settings);
    EXPECT_EQ(SoundVolumePercent(), c.percent) << c.kept;
    EXPECT_TRUE(host::StartSound("ramp.wav", wav.data(), wav.size(), 100000)) << c.kept;
    // The menu holds the sound with the game: the device (the first one opened: 2) is paused.
    PushKey(SDLK_F1);
    std::atomic<SDL_AudioStatus> whileHeld{SDL_AUDIO_STOPPED};
    std::thread player([&] {
      // The menu opens as its key is taken, the hold (and the sound's) as the events are done.
      WaitUntilHeld([] { return SDL_GetAudioDeviceStatus(2) == SDL_AUDIO_PAUSED; });
      whileHeld = SDL_GetAudioDeviceStatus(2);
      PushKey(SDLK_ESCAPE);
      ExpectFreed();
    });
    host::WaitUntil(MachineMicros() + 20000);
    player.join();
    EXPECT_EQ(whileHeld, SDL_AUDIO_PAUSED) << c.kept;
    EXPECT_EQ(SDL_GetAudioDeviceStatus(2), SDL_AUDIO_PLAYING) << c.kept;
    host::WaitUntil(MachineMicros() + 150000);
    host::Stop();
    std::ifstream file(device, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), {});
    std::vector<int16_t> played(bytes.size() / 2);
    for (size_t i = 0; i < played.size(); ++i) {
      played[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                       static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    // Where the ramp's first sample went, scaled: then every sample after it, within one.
    const int16_t first = static_cast<int16_t>(ramp[0] * c.percent / 100);
    const auto at = std::find_if(played.begin(), played.end(),
                                 [&](int16_t sample) { return std::abs(sample - first) <= 1; });
    if (c.percent == 0) {
      EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](int16_t s) { return s == 0; }))
          << "muted, yet heard";
      continue;
    }
    ASSERT_NE(at, played.end()) << c.kept << ": the ramp at " << c.percent << " % never played";
    ASSERT_GE(played.end() - at, static_cast<ptrdiff_t>(ramp.size())) << c.kept;
    for (size_t i = 0; i < ramp.size(); ++i) {
      EXPECT_NEAR(at[i], ramp[i] * c.percent / 100, 1) << c.kept << " sample " << i;
      if (std::abs(at[i] - ramp[i] * c.percent / 100) > 1) break;
    }
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The menu's last replays in the window: the folder of the last games kept, newest first by
// age (never by name), replays only, eight at most.
TEST_F(MenuTest, TheLastReplaysAreTheNewestEightOfTheFolder) {
  const fs::path replays = folder / "replays";
  fs::create_directories(replays);
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 10; ++i) {
    // By name the oldest sorts last.
    const fs::path path =
        replays / ("game-" + std::string(1, static_cast<char>('j' - i)) + ".wbreplay");
    std::ofstream(path) << "x";
    fs::last_write_time(path, now - std::chrono::hours(10 - i));
  }
  std::ofstream(replays / "notes.txt") << "not a replay";
  fs::last_write_time(replays / "notes.txt", now);
  LaunchSettings settings;
  settings.replayFolder = replays.string();
  settings.recordPath = (folder / "this-game.wbreplay").string();
  Start(settings);
  const std::vector<std::string> listed = TheHostBackend().LastReplays();
  const std::vector<std::string> newest = {"game-a.wbreplay", "game-b.wbreplay", "game-c.wbreplay",
                                           "game-d.wbreplay", "game-e.wbreplay", "game-f.wbreplay",
                                           "game-g.wbreplay", "game-h.wbreplay"};
  EXPECT_EQ(listed, newest);
}

// F12's picture and the palette key are said on the screen, besides the line on standard
// output; the palette chosen is kept.
TEST_F(MenuTest, TheWindowsMessagesAreSaidOnTheScreen) {
  LaunchSettings settings;
  settings.screenshotFolder = (folder / "Pictures").string();
  settings.settingsPath = (folder / "config" / "settings").string();
  Start(settings);
  const sdl_host_test::Said said = sdl_host_test::Capture(folder, [] {
    PushKey(SDLK_F12);
    PushKey(SDLK_F10);
    host::WaitUntil(MachineMicros() + 20000);
  });
  ASSERT_EQ(said.out.rfind("screenshot: ", 0), 0u) << said.out;
  const std::string name = fs::path(said.out.substr(12, said.out.size() - 13)).filename().string();
  const std::vector<std::string>& shown = SaidOnScreen();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "screenshot saved: " + name), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "palette: deutan"), shown.end());
  EXPECT_NE(sdl_host_test::Slurp(folder / "config" / "settings").find("palette = deutan"),
            std::string::npos);
}

}  // namespace
