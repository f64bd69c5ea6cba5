// The window's gamepads, on SDL's virtual joystick: a pad plugged in after the start works, A
// and B are the game's buttons, Start opens the menu and the game then sees nothing, the
// shoulders step the speed, a pad pulled out mid-press lets go of the button; and a whole game
// played with a pad alone, recorded, replays windowless to the digest it ended with.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "../harness/aim.h"
#include "crews/targeting.h"
#include "hosts/host.h"
#include "machine/clock.h"
#include "machine/data_files.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "sdl_host_test.h"
#include "session/command_line.h"
#include "session/host_session.h"
#include "session/port.h"
#include "session/replay.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/program.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(WILDBLAZE_SOURCE_DIR) + "/data";

// A pad of SDL's own, plugged in while it lives; the test holds its buttons and stick.
class VirtualPad {
 public:
  explicit VirtualPad(void (*update)(void*) = nullptr, void* userdata = nullptr) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    desc.Update = update;
    desc.userdata = userdata;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index_, 0) << SDL_GetError();
    id_ = SDL_JoystickGetDeviceInstanceID(index_);
    joystick_ = SDL_JoystickOpen(index_);
    EXPECT_NE(joystick_, nullptr) << SDL_GetError();
  }
  ~VirtualPad() { Unplug(); }
  void Unplug() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    // The device index is the pad's place among the joysticks now, not when it was plugged in.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }
  }
  void Button(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
  }
  void Axis(SDL_GameControllerAxis axis, double lean) {
    SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(lean * 32767));
  }
  SDL_Joystick* Joystick() const { return joystick_; }

 private:
  int index_ = -1;
  SDL_JoystickID id_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

// The host's turn: machine time passes as real time does, and the host polls its devices.
void HostTurn(uint64_t micros = 30000) {
  host::WaitUntil(MachineMicros() + micros);
}

// While the menu holds the game the session runs no machine time: the host is polled as the
// session's hold polls it.
void HeldTurn() {
  TheHostBackend().PollInput();
}

// The game's buttons as the driver has them (bit 0 left, bit 1 right).
unsigned GameButtons() {
  return MouseGetStatus().buttons & 3u;
}

class SdlGamepadTest : public sdl_host_test::SdlHostTest {
 protected:
  void SetUp() override {
    SdlHostTest::SetUp();
    // The dummy driver's window never has the focus, and SDL keeps a pad's presses from a
    // window without it.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
  }
  void Start() {
    LaunchSettings settings;
    settings.replayFolder = (folder / "replays").string();
    host::Start(settings);
    SetVideoMode(VideoModeEga16);
    MouseReset();
    MouseShowCursor();
    KeyboardHostClear();
    HostTurn();
  }
  void Press(VirtualPad& pad, SDL_GameControllerButton button) {
    pad.Button(button, true);
    HostTurn();
    pad.Button(button, false);
    HostTurn();
  }
};

TEST_F(SdlGamepadTest, APadPluggedInAfterTheStartMovesThePointerAByTapAndByStick) {
  Start();
  VirtualPad pad;
  HostTurn();
  MouseSetPosition(300, 170);
  HostTurn();
  // A d-pad tap: one pixel, each way.
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(MousePointer().x, 301);
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(MousePointer().y, 172);
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
  EXPECT_EQ(MousePointer().x, 300);
  // A tap quicker than the host's polls, down and up between two of them, still moves its pixel.
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  SDL_PumpEvents();
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  SDL_PumpEvents();
  HostTurn();
  EXPECT_EQ(MousePointer().y, 171);
  // The stick leaned left glides while it is held, and stops when let go.
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -1);
  HostTurn(300000);
  const int leftAt = MousePointer().x;
  EXPECT_LT(leftAt, 300 - 20);
  EXPECT_EQ(MousePointer().y, 171);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  HostTurn();
  const int stoppedAt = MousePointer().x;
  HostTurn(200000);
  EXPECT_EQ(MousePointer().x, stoppedAt);
  EXPECT_FALSE(KeyboardHasKey()) << "moving is no key";
}

TEST_F(SdlGamepadTest, APadPluggedInBeforeTheStartWorksFromTheStart) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  {
    VirtualPad pad;
    Start();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    HostTurn();
    EXPECT_EQ(GameButtons(), 1u);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    HostTurn();
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(SdlGamepadTest, AIsTheLeftButtonAndBTheRightWhicheverPadHoldsThem) {
  Start();
  VirtualPad first, second;
  HostTurn();
  first.Button(SDL_CONTROLLER_BUTTON_A, true);
  HostTurn();
  EXPECT_EQ(GameButtons(), 1u);
  second.Button(SDL_CONTROLLER_BUTTON_A, true);
  HostTurn();
  first.Button(SDL_CONTROLLER_BUTTON_A, false);
  HostTurn();
  // The driver reports a press it has not reported yet once even if let go: the second read
  // is what is held.
  GameButtons();
  EXPECT_EQ(GameButtons(), 1u) << "held by the second pad still";
  second.Button(SDL_CONTROLLER_BUTTON_A, false);
  HostTurn();
  EXPECT_EQ(GameButtons(), 0u);
  // A pad has no keys: A's click is a key too, for the title picture.
  EXPECT_TRUE(KeyboardHasKey());
  KeyboardHostClear();
  second.Button(SDL_CONTROLLER_BUTTON_B, true);
  HostTurn();
  EXPECT_EQ(GameButtons(), 2u);
  second.Button(SDL_CONTROLLER_BUTTON_B, false);
  HostTurn();
  EXPECT_EQ(GameButtons(), 0u);
  EXPECT_FALSE(KeyboardHasKey()) << "B is no key";
}

TEST_F(SdlGamepadTest, APadPulledOutMidPressLetsGoOfTheButton) {
  Start();
  VirtualPad pad;
  HostTurn();
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  pad.Button(SDL_CONTROLLER_BUTTON_B, true);
  HostTurn();
  EXPECT_EQ(GameButtons(), 3u);
  pad.Unplug();
  HostTurn();
  EXPECT_EQ(GameButtons(), 0u) << "no button left down for the game to wait on";
  // One plugged in again works as the first did.
  VirtualPad again;
  HostTurn();
  again.Button(SDL_CONTROLLER_BUTTON_A, true);
  HostTurn();
  EXPECT_EQ(GameButtons(), 1u);
}

TEST_F(SdlGamepadTest, AButtonLetGoWhileTheMenuHeldTheGameComesUpWhenItCloses) {
  Start();
  VirtualPad pad;
  HostTurn();
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  HostTurn();
  ASSERT_EQ(GameButtons(), 1u);
  // The menu opened by its key over the pad's press, which is let go meanwhile.
  OpenPortMenu();
  ASSERT_TRUE(GameHeld());
  HeldTurn();
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  HeldTurn();
  ClosePortMenu();
  HostTurn();
  GameButtons();
  EXPECT_EQ(GameButtons(), 0u) << "the game never waits on a button the pad let go";
}

TEST_F(SdlGamepadTest, TheShouldersStepTheSpeedDownAndUpAndStopAtTheEnds) {
  Start();
  VirtualPad pad;
  HostTurn();
  ASSERT_EQ(SpeedUp(), 1u);
  const struct {
    SDL_GameControllerButton shoulder;
    unsigned speed;
  } steps[] = {
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 1},   {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 2},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 4},  {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 8},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 16}, {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 16},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 8},
  };
  for (const auto& step : steps) {
    Press(pad, step.shoulder);
    EXPECT_EQ(SpeedUp(), step.speed);
  }
  SetSpeedUp(1);
  EXPECT_EQ(GameButtons(), 0u);
  EXPECT_FALSE(KeyboardHasKey());
}

void HeldPress(VirtualPad& pad, SDL_GameControllerButton button) {
  pad.Button(button, true);
  HeldTurn();
  pad.Button(button, false);
  HeldTurn();
}

TEST_F(SdlGamepadTest, StartOpensTheMenuWhereThePadMovesAndChoosesAndTheGameSeesNothing) {
  Start();
  VirtualPad pad;
  HostTurn();
  MouseSetPosition(300, 170);
  HostTurn();
  HeldPress(pad, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(PortMenuOpen());
  const int first = SessionOverlay().Panel().chosen;
  // The d-pad moves down the lines and changes the one it is on: the speed, the second line.
  HeldPress(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(SessionOverlay().Panel().chosen, first + 1);
  ASSERT_EQ(SessionOverlay().Panel().lines.at(first + 1).text, "speed");
  HeldPress(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(SpeedUp(), 2u);
  // The stick leaned well over moves as the d-pad does; a little, not at all.
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0.3);
  HeldTurn();
  EXPECT_EQ(SessionOverlay().Panel().chosen, first + 1);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -1);
  HeldTurn();
  EXPECT_EQ(SessionOverlay().Panel().chosen, first);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  HeldTurn();
  // Down to the port's keys: A opens their page, B comes back from it.
  const std::vector<PanelLine>& lines = SessionOverlay().Panel().lines;
  const auto keys = std::find_if(lines.begin(), lines.end(), [](const PanelLine& line) {
    return line.text == "the port's keys";
  });
  ASSERT_NE(keys, lines.end());
  const int keysLine = static_cast<int>(keys - lines.begin());
  for (int i = 0; i < 20 && SessionOverlay().Panel().chosen < keysLine; ++i) {
    HeldPress(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  }
  ASSERT_EQ(SessionOverlay().Panel().chosen, keysLine);
  HeldPress(pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(SessionOverlay().Panel().title, "the port's keys");
  HeldPress(pad, SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(SessionOverlay().Panel().title, "WILDBLAZE");
  ASSERT_TRUE(PortMenuOpen());
  for (int i = 0; i < 20 && SessionOverlay().Panel().chosen > first; ++i) {
    HeldPress(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
  }
  ASSERT_EQ(SessionOverlay().Panel().chosen, first);
  // Held down, the d-pad moves a line at once and then again and again, as a key repeats.
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  HeldTurn();
  EXPECT_EQ(SessionOverlay().Panel().chosen, first + 1) << "one line at once";
  for (int polls = 0; polls < 5000 && SessionOverlay().Panel().chosen < first + 3; ++polls) {
    SDL_Delay(1);
    HeldTurn();
  }
  EXPECT_GE(SessionOverlay().Panel().chosen, first + 3) << "the held d-pad repeats";
  pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  HeldTurn();
  for (int i = 0; i < 20 && SessionOverlay().Panel().chosen > first; ++i) {
    HeldPress(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
  }
  ASSERT_EQ(SessionOverlay().Panel().chosen, first);
  // A chooses "continue": the menu closes under the button held, whose release the game never
  // sees either.
  pad.Button(SDL_CONTROLLER_BUTTON_A, true);
  HeldTurn();
  EXPECT_FALSE(PortMenuOpen());
  HostTurn();
  EXPECT_EQ(GameButtons(), 0u);
  pad.Button(SDL_CONTROLLER_BUTTON_A, false);
  HostTurn();
  EXPECT_EQ(MousePointer().x, 300);
  EXPECT_EQ(MousePointer().y, 170);
  EXPECT_EQ(GameButtons(), 0u);
  EXPECT_FALSE(KeyboardHasKey()) << "A in the menu is no key for the game";
  // Start closes it as it opened it, and B is the menu's Back.
  HeldPress(pad, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(PortMenuOpen());
  HeldPress(pad, SDL_CONTROLLER_BUTTON_START);
  EXPECT_FALSE(PortMenuOpen());
  HeldPress(pad, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(PortMenuOpen());
  HeldPress(pad, SDL_CONTROLLER_BUTTON_B);
  EXPECT_FALSE(PortMenuOpen());
  HostTurn();
  EXPECT_EQ(GameButtons(), 0u);
  // The pad is the game's once more.
  Press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(MousePointer().x, 301);
  SetSpeedUp(1);
}

// --- A whole game by pad alone ---

// The program as main runs it, from its command line on, with `beforeGame` between the host's
// start and the game's; it never returns. No report is written: the home is the test's.
[[noreturn]] void RunAsMainWould(std::vector<std::string> args,
                                 const std::function<void()>& beforeGame = {}) {
  if (chdir(kData.c_str()) != 0) std::_Exit(99);
  args.insert(args.begin(), "wildblaze");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const CommandLineAnswer answer = ReadCommandLine(static_cast<int>(args.size()), argv.data());
  if (!answer.start) std::_Exit(answer.exitCode);
  LaunchSettings settings = answer.settings;
  // Nor are checkpoints kept for its replay, in the home's cache.
  settings.checkpointFolder.clear();
  SetDataFolder(settings.dataFolder);
  SetDataFileInPlace(kMapFileName, settings.mapPath);
  if (settings.seeded) HoldDosTime(settings.seed);
  ResetGameState();
  SetStateDigest(&GameStateDigest);
  SetRecordStateDigest(&GameStateRecordDigest);
  ListenForReplayMinutes();
  host::Start(settings);
  if (beforeGame) beforeGame();
  RunProgram();
}

// What the script found the game not doing.
struct ScriptBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A pad whose player is a script. The script runs on a thread of its own, one step each time
// SDL updates the pad (every pump of the window's events, on the game's thread), and the game's
// thread waits meanwhile: the two never run at once, so the script reads the game and the
// pointer as they stand, and what it holds reaches the host as a real pad's state would.
class ScriptedPad {
 public:
  explicit ScriptedPad(std::function<void(ScriptedPad&)> script) : script_(std::move(script)) {}

  // Plugs the pad in and starts its player; the game's first poll hands it its first step.
  void Plug() {
    pad_ = std::make_unique<VirtualPad>(&ScriptedPad::Update, this);
    std::thread([this] { Play(); }).detach();
    // SDL updates a pad as it is opened, before its player is there.
    std::lock_guard<std::mutex> lock(mutex_);
    plugged_ = true;
  }

  // --- The script's side ---
  // Hands the game's thread its turn until the next update of the pad.
  void Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    scriptsTurn_ = false;
    turned_.notify_all();
    turned_.wait(lock, [this] { return scriptsTurn_; });
  }
  void Hold(SDL_GameControllerButton button, bool down) { buttons_[button] = down; }
  void Lean(double x, double y) {
    axes_[SDL_CONTROLLER_AXIS_LEFTX] = static_cast<Sint16>(x * 32767);
    axes_[SDL_CONTROLLER_AXIS_LEFTY] = static_cast<Sint16>(y * 32767);
  }

 private:
  static void SDLCALL Update(void* self) { static_cast<ScriptedPad*>(self)->Turn(); }

  void Turn() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (finished_ || !plugged_) return;
      scriptsTurn_ = true;
      turned_.notify_all();
      turned_.wait(lock, [this] { return !scriptsTurn_; });
    }
    if (pad_ == nullptr || pad_->Joystick() == nullptr) return;
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
      SDL_JoystickSetVirtualAxis(pad_->Joystick(), axis, axes_[axis]);
    }
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
      SDL_JoystickSetVirtualButton(pad_->Joystick(), button, buttons_[button] ? 1 : 0);
    }
  }

  void Play() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      turned_.wait(lock, [this] { return scriptsTurn_; });
    }
    try {
      script_(*this);
    } catch (const ScriptBroken& broken) {
      std::fprintf(stderr, "the pad's script: %s (the pointer at %d,%d, machine time %.1f s)\n",
                   broken.what(), MousePointer().x, MousePointer().y, MachineMicros() / 1e6);
      std::_Exit(3);
    }
    std::unique_lock<std::mutex> lock(mutex_);
    finished_ = true;
    scriptsTurn_ = false;
    turned_.notify_all();
  }

  std::function<void(ScriptedPad&)> script_;
  std::unique_ptr<VirtualPad> pad_;
  std::mutex mutex_;
  std::condition_variable turned_;
  bool scriptsTurn_ = false, finished_ = false, plugged_ = false;
  Sint16 axes_[SDL_CONTROLLER_AXIS_MAX] = {};
  bool buttons_[SDL_CONTROLLER_BUTTON_MAX] = {};
};

constexpr uint64_t kSecond = 1000000;

// Steps until done() holds, within `within` of machine time.
void WaitFor(ScriptedPad& pad, const std::function<bool()>& done, uint64_t within,
             const std::string& what) {
  const uint64_t until = MachineMicros() + within;
  while (!done()) {
    if (MachineMicros() > until) throw ScriptBroken(what);
    pad.Next();
  }
}

void WaitMachine(ScriptedPad& pad, uint64_t micros) {
  const uint64_t until = MachineMicros() + micros;
  WaitFor(
      pad, [until] { return MachineMicros() >= until; }, micros + kSecond, "no time passed");
}

// A press of a pad's button and its release, a few updates apart.
void Tap(ScriptedPad& pad, SDL_GameControllerButton button) {
  pad.Hold(button, true);
  for (int i = 0; i < 4; ++i) pad.Next();
  pad.Hold(button, false);
  for (int i = 0; i < 4; ++i) pad.Next();
}

// The pointer brought onto (x, y) as a player would: the stick leaned toward it, less the
// nearer it is, and the last pixels by taps of the d-pad.
void MoveTo(ScriptedPad& pad, int x, int y) {
  const uint64_t until = MachineMicros() + 60 * kSecond;
  for (;;) {
    const MousePointerShape at = MousePointer();
    const int dx = x - at.x, dy = y - at.y;
    if (dx == 0 && dy == 0) break;
    if (MachineMicros() > until) {
      throw ScriptBroken("the pointer never came to " + std::to_string(x) + "," +
                         std::to_string(y));
    }
    const double distance = std::hypot(dx, dy);
    if (distance > 6) {
      const double lean = std::clamp(distance / 100, 0.5, 1.0);
      pad.Lean(lean * dx / distance, lean * dy / distance);
      pad.Next();
      continue;
    }
    pad.Lean(0, 0);
    const auto way = [](int d) { return d > 0 ? 1 : d < 0 ? -1 : 0; };
    const SDL_GameControllerButton across =
        way(dx) > 0 ? SDL_CONTROLLER_BUTTON_DPAD_RIGHT : SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    const SDL_GameControllerButton down =
        way(dy) > 0 ? SDL_CONTROLLER_BUTTON_DPAD_DOWN : SDL_CONTROLLER_BUTTON_DPAD_UP;
    if (dx != 0) pad.Hold(across, true);
    if (dy != 0) pad.Hold(down, true);
    pad.Next();
    pad.Hold(across, false);
    pad.Hold(down, false);
    // Until the host has taken the tap in.
    for (int i = 0; i < 3 || (MousePointer().x == at.x && MousePointer().y == at.y && i < 50);
         ++i) {
      pad.Next();
    }
  }
  pad.Lean(0, 0);
  pad.Next();
}

// A click with A at (x, y), and the state it brings within a minute of machine time.
void ClickAt(ScriptedPad& pad, int x, int y, const std::function<bool()>& brings,
             const std::string& what) {
  MoveTo(pad, x, y);
  Tap(pad, SDL_CONTROLLER_BUTTON_A);
  WaitFor(pad, brings, 60 * kSecond, what + " did not come");
}

// A click on a control, aimed where the game's controls table has it and the pointer can reach.
void Click(ScriptedPad& pad, Control control, const std::function<bool()>& brings,
           const std::string& what) {
  const MouseRangeBox reach = MouseRange();
  const ControlPoint aim =
      harness::AimWithin(control, {reach.xMin, reach.xMax, reach.yMin, reach.yMax});
  ClickAt(pad, aim.x, aim.y, brings, what);
}

// Ground a crew may be sent to near (x, y), the same all round.
ControlPoint CrewGroundNear(int x, int y) {
  for (int r = 6; r < 200; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const int px = x + dx, py = y + dy;
        if (px < 92 || px > 634 || py < 16 || py > 322) continue;
        const uint8_t c = GetPixel(px, py);
        bool open = IsCrewTarget(c);
        for (int oy = -5; open && oy <= 5; ++oy) {
          for (int ox = -6; open && ox <= 6; ++ox) open = GetPixel(px + ox, py + oy) == c;
        }
        if (open) return {px, py};
      }
    }
  }
  throw ScriptBroken("no ground for a crew near " + std::to_string(x) + "," + std::to_string(y));
}

// Past the title, an option, one fire, GO, a crew and a tanker sent, then EXIT and YES: every
// press by the pad.
void PlayAGame(ScriptedPad& pad) {
  // The whole game at 16 times real time: the right shoulder, four steps up.
  for (int i = 0; i < 4; ++i) Tap(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
  // The title waits for a key, and forgets those typed before it shows: A until it goes.
  for (int tries = 0; game.graphMode != EGAHi || MouseVisibilityLevel() != 0; ++tries) {
    if (tries == 20) throw ScriptBroken("the title never went");
    WaitMachine(pad, kSecond);
    if (game.graphMode != EGAHi) Tap(pad, SDL_CONTROLLER_BUTTON_A);
  }
  Click(
      pad, Control::Option, [] { return game.selectedPanel == 7; }, "the options panel");
  Click(
      pad, Control::Humidity, [] { return game.optionsSubPanel == 1; }, "the humidity row");
  Click(
      pad, Control::ThirdChoice, [] { return game.humidity == 6; }, "LOW humidity");
  Click(
      pad, Control::Start, [] { return game.selectedPanel == 9; }, "the fire start panel");
  Click(
      pad, Control::FireCount, [] { return game.fireCount == 1; }, "# FIRES=1");
  Click(
      pad, Control::ManualStart, [] { return MouseRange().xMin == 85; }, "MANUAL");
  ClickAt(
      pad, 300, 180, [] { return game.firesPlaced; }, "the fire placed");
  Click(
      pad, Control::Go, [] { return game.running; }, "GO");
  WaitMachine(pad, 10 * kSecond);
  Click(
      pad, Control::Crew1, [] { return game.selectedPanel == 1; }, "CREW 1");
  Click(
      pad, Control::GoSector, [] { return game.awaitingTarget; }, "GO SECTOR");
  const ControlPoint ground = CrewGroundNear(game.unitX[1] + 8, game.unitY[1] + 8);
  ClickAt(
      pad, ground.x, ground.y, [] { return game.crewMoving[1]; }, "the crew on its way");
  Click(
      pad, Control::Air1, [] { return game.selectedPanel == 5; }, "AIR 1");
  Click(
      pad, Control::AirEnter, [] { return game.dropStartPending && game.awaitingTarget; }, "ENTER");
  ClickAt(
      pad, 280, 170, [] { return !game.dropStartPending && game.awaitingTarget; },
      "the drop's start");
  ClickAt(
      pad, 320, 190, [] { return game.tankerFlying[kFirstTanker]; }, "the tanker flying");
  WaitMachine(pad, 20 * kSecond);
  Click(
      pad, Control::Stop, [] { return game.selectedPanel == 8; }, "the pause panel");
  Click(
      pad, Control::Exit, [] { return game.exitConfirmPending; }, "EXIT");
  Click(
      pad, Control::Yes, [] { return game.exitRequested; }, "YES");
}

TEST_F(SdlGamepadTest, AWholeGameByPadAloneIsRecordedAndReplaysToTheDigestItEndedWith) {
  const std::string recording = (folder / "pad.wbreplay").string();
  EXPECT_EXIT(
      {
        ScriptedPad pad(PlayAGame);
        RunAsMainWould({"--record", recording, "--seed", "4242"}, [&] { pad.Plug(); });
      },
      ::testing::ExitedWithCode(0), "");
  Replay played;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(recording, played, error)) << error;
  EXPECT_FALSE(played.cut);
  // What the pad did is in it as a mouse's pointer and buttons.
  int moves = 0, presses = 0;
  for (const RecordedInput& input : played.inputs) {
    moves += input.event.kind == InputKind::Move;
    presses += input.event.kind == InputKind::Button && input.event.a == 0 && input.event.b == 1;
  }
  EXPECT_GT(moves, 100);
  EXPECT_GE(presses, 17) << "a press for every click of the game";
  const std::string ended = DigestLine(played.screenDigest, played.stateDigest);
  std::printf("the game played by pad ended with %s\n", ended.c_str());

  const std::string said = (folder / "replay.out").string();
  EXPECT_EXIT(
      {
        if (std::freopen(said.c_str(), "w", stdout) == nullptr) std::_Exit(98);
        RunAsMainWould({"--replay", recording, "--headless"});
      },
      ::testing::ExitedWithCode(0), "^$")
      << "the replay ends as its recording did";
  const std::string out = sdl_host_test::Slurp(said);
  EXPECT_NE(out.find(ended + "\n"), std::string::npos) << out;
}

}  // namespace
