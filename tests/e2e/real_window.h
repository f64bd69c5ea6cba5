// The real-window harness: an Xvfb display, the built game in it, real X input, screenshots.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/controls.h"
#include "tests/e2e/required_tool.h"

// Ends the test when the display could not be started: skipped, or failed under CI.
#define REQUIRE_DISPLAY(display) REQUIRE_TOOL((display).Ready(), "Xvfb (Debian package xvfb)")

namespace e2e {

// How long a test waits for a state the game reaches within seconds on a quiet machine. With
// every core busy the game, its display and the test share what is left, and all of them run
// many times slower; a limit only ends a test that would otherwise wait for ever.
constexpr int kPatientSeconds = 120;

// Where the pointer can go: anywhere on the screen, unless a panel holds it in a box.
constexpr ControlRect kWholeScreen{0, 639, 0, 349};
// An open options row holds the pointer over the right-hand part of its three choices.
constexpr ControlRect kOptionChoicesReach{62, 84, 290, 324};

// Where a press on the control is aimed: the middle of the part of its box the pointer can
// reach, or of the whole box when none of it is in reach.
ControlPoint AimAt(Control control, const ControlRect& reach = kWholeScreen);

// The game's screen as read back from the window: colour indices, 255 off the screen or for a
// colour of none of the 16.
struct Picture {
  std::vector<uint8_t> pixels;
  uint8_t operator()(int x, int y) const {
    if (x < 0 || x >= 640 || y < 0 || y >= 350 || pixels.size() != 640u * 350u) return 255;
    return pixels[static_cast<size_t>(y) * 640 + x];
  }
};

// A private X display for one test; ended with the test.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  bool Ready() const { return ready_; }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  bool ready_ = false;
};

// The game, started in the data folder on a display with the given options; what it writes to
// standard output is kept. Its home and user data folder (XDG_DATA_HOME, where it keeps its last
// games) are a fresh one of its own, removed with it: a test never writes into the user's home.
class GameProcess {
 public:
  GameProcess(const VirtualDisplay& display, const std::map<std::string, std::string>& env = {},
              const std::string& folder = WILDBLAZE_DATA_DIR,
              const std::vector<std::string>& options = {});
  ~GameProcess();
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // The game's window id once a window of that title has been mapped, or "" after the timeout.
  std::string WaitForWindow(int timeoutSeconds = kPatientSeconds,
                            const std::string& titlePattern = "^WILDBLAZE 2.0$");
  // The exit code once the program has ended, or nothing after the timeout (it is then killed).
  std::optional<int> WaitForExit(int timeoutSeconds = kPatientSeconds);
  bool Running();
  // Repeats action every half second until the program ends; its exit code, or nothing after
  // the timeout. Start-up flushes the keys that arrive before the game reads them, as the
  // title's key wait and every new simulation do, so one key alone can be lost.
  std::optional<int> RepeatUntilExit(const std::function<void()>& action,
                                     int timeoutSeconds = kPatientSeconds);
  std::string Output() const;

  // Real X input, in the game's screen pixels (the harness undoes the window's scaling).
  void MovePointer(int x, int y);
  void PressButton();
  void ReleaseButton();
  void Click(int x, int y);
  void Click(Control control, const ControlRect& reach = kWholeScreen);
  void Key(const std::string& keys);  // xdotool key names, e.g. "ctrl+q"
  void PressCloseButton();            // WM_DELETE_WINDOW, as a window manager sends it

  // The window's picture read back into colour indices of the 16-colour palette: 640 x 350
  // values, row by row; 255 where a pixel matches none of the 16 colours.
  std::vector<uint8_t> Screenshot();
  // The same pixels as 0xRRGGBB colours, for pictures with palettes of their own.
  std::vector<uint32_t> ScreenshotColours();
  // Every pixel of the window as 0xRRGGBB, row by row, at the window's own size.
  std::vector<uint32_t> WindowPixels(int& width, int& height);
  void WindowSize(int& width, int& height);
  // The screen pixel under the desktop pointer; false when it is off the picture.
  bool PointerPixel(int& x, int& y);

 private:
  std::string Xdotool(const std::string& arguments);
  const VirtualDisplay& display_;
  pid_t pid_ = -1;
  std::string outputPath_;
  std::string dataHome_;
  std::string window_;
  std::optional<int> exitCode_;
};

// Screenshots until done holds for one; that picture, or nothing once the game has ended or
// the limit has passed.
std::optional<Picture> WaitForPicture(GameProcess& game,
                                      const std::function<bool(const Picture&)>& done,
                                      int timeoutSeconds = kPatientSeconds);

// A click, then the pointer taken off to (80, 100), where it hides nothing a test reads; the
// picture once done holds for one, or nothing.
std::optional<Picture> ClickAndWait(GameProcess& game, int x, int y,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds = kPatientSeconds);
// The same, aimed at the control where the pointer can reach it.
std::optional<Picture> ClickAndWait(GameProcess& game, Control control,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds = kPatientSeconds);
std::optional<Picture> ClickAndWait(GameProcess& game, Control control, const ControlRect& reach,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds = kPatientSeconds);

// The main screen: START red over the blue control area.
bool MainScreenShown(const Picture& screen);

// Gets past the title picture (a key ends it) to the main screen; false when it never showed.
bool WaitForMainScreen(GameProcess& game, int timeoutSeconds = kPatientSeconds);

// Asks done every tenth of a second until it is true; false after timeoutSeconds.
bool PollUntil(const std::function<bool()>& done, int timeoutSeconds = kPatientSeconds);

// The title picture as the window must show it, decoded by the game's own reader on the
// headless host.
std::vector<uint32_t> TitleAsShown();

// From the main screen: START, one fire, RANDOM, GO, until the fire burns into the clock's
// second minute; an empty string, or the step that never showed what it should.
std::string StartOneRandomFireIntoItsSecondMinute(GameProcess& game);

// What a windowless replay of path (played from the game's data folder) says on standard
// output and standard error, and its exit code last, as "exit N".
std::string ReplayWindowless(const std::string& path);

// Runs a shell command with DISPLAY set; its standard output.
std::string RunOnDisplay(const VirtualDisplay& display, const std::string& command);

}  // namespace e2e
