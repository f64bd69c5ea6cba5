// The real-window harness: Xvfb, the game process, xdotool input and screenshots read back.
#include "tests/e2e/real_window.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "hosts/headless.h"
#include "machine/video.h"
#include "presentation/picture_geometry.h"
#include "shell/controls.h"
#include "tests/e2e/x_screen.h"
#include "tests/harness/aim.h"
#include "tests/picture_text.h"
#include "title/pcx_reader.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// Runs command through the shell and returns what it wrote to standard output. The exit status is
// dropped and a pipe that cannot be opened gives "", so callers judge a command by its text alone.
std::string Capture(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  pclose(pipe);
  return output;
}

// Cuts newlines and spaces from the end only; newlines between lines stay, which WaitForWindow
// relies on to split off the first window id.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// The 16 colours as the window shows them.
std::vector<uint32_t> StandardColours() {
  // This runs the headless host inside the test process, not the game: the colours come from the
  // program's own video code, so no second table has to be kept in step.
  headless::Start();
  SetVideoMode(VideoModeEga16);
  const headless::Frame frame = headless::CaptureFrame();
  return std::vector<uint32_t>(frame.colours, frame.colours + 16);
}

}  // namespace

// Starts Xvfb and blocks until it has named its display. The display counts as ready only once a
// number has been read; a failed pipe or an Xvfb that cannot start leaves ready_ unset by this
// code.
VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Xvfb picks a free display number and tells it on the pipe.
    const std::string fd = std::to_string(fds[1]);
    close(fds[0]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    // The test's clients, xdotool among them, come and go; -noreset keeps the server from
    // resetting itself when the last one disconnects.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves without running the test process's exit handlers
    // or flushing its copied buffers a second time.
    _exit(127);
  }
  // The parent must drop its own write end: otherwise read would never report end of file if Xvfb
  // died before writing its number.
  close(fds[1]);
  std::string number;
  char c;
  // One byte at a time up to the newline, so "99\n" gives number "99" and the name ":99". End of
  // file ends the loop as well, leaving number empty if nothing came.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) {
    name_ = ":" + number;
    ready_ = true;
    KeysNeverRepeat(name_);
  }
}

VirtualDisplay::~VirtualDisplay() {
  // After a failed fork pid_ is -1, and kill with -1 would signal every process the user may
  // signal, hence the test for a positive one. SIGTERM lets Xvfb tidy up after itself, and the
  // wait keeps it from staying as a zombie.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Returns the replay's output and errors in one text, closed by a line such as "exit 0", since
// Capture itself loses the status. The command changes to the data folder first, so a relative
// path is taken from there.
std::string ReplayWindowless(const std::string& path) {
  return Capture("cd " WILDBLAZE_DATA_DIR " && " WILDBLAZE_EXECUTABLE " --replay " + path +
                 " --headless 2>&1; echo \"exit $?\"");
}

// Errors are thrown away, so a command that fails without printing looks the same as one that
// found nothing: both give "".
std::string RunOnDisplay(const VirtualDisplay& display, const std::string& command) {
  return Capture("DISPLAY=" + display.Name() + " " + command + " 2>/dev/null");
}

// The game runs in folder with its standard output going to a temporary file, which Output reads
// at any time. Its errors go to /dev/null and so never appear there.
GameProcess::GameProcess(const VirtualDisplay& display,
                         const std::map<std::string, std::string>& env, const std::string& folder,
                         const std::vector<std::string>& options)
    : display_(display) {
  char path[] = "/tmp/wildblaze-e2e-XXXXXX";
  const int fd = mkstemp(path);
  outputPath_ = path;
  char home[] = "/tmp/wildblaze-e2e-home-XXXXXX";
  if (mkdtemp(home) != nullptr) dataHome_ = home;
  // argv holds bare pointers into options and the static strings below; both outlive the fork, so
  // the child's copy is still good when it calls execv.
  std::vector<char*> argv = {const_cast<char*>(WILDBLAZE_EXECUTABLE)};
  // A display with no window manager hands the focus to whatever the pointer is over, so a
  // pointer the game itself puts back can take the focus away and hold the game; the tests of
  // that pause give their own setting.
  static const std::string kNoFocusPause[] = {"--pause-on-focus-loss", "off"};
  // Only the option's name is looked for: a test that passes --pause-on-focus-loss with any value
  // keeps its own, and the default pair is left out rather than given twice.
  bool focusGiven = false;
  for (const std::string& option : options) focusGiven |= option == kNoFocusPause[0];
  if (!focusGiven) {
    for (const std::string& option : kNoFocusPause) {
      argv.push_back(const_cast<char*>(option.c_str()));
    }
  }
  for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fd, 1);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    // Code 126 marks a folder that could not be entered, and 127 below a program that could not be
    // started, so a test can tell either from the game's own exit.
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Silent unless a test announces a card: the emulated machine has one by default.
    setenv("BLASTER", "", 1);
    // A home of its own too: the display's GL library keeps its shader cache in the user's.
    setenv("HOME", dataHome_.c_str(), 1);
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    setenv("XDG_CACHE_HOME", (dataHome_ + "/.cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dataHome_ + "/.config").c_str(), 1);
    // The test's variables come last so that they win over the defaults above, as when the menu
    // test gives its own XDG_DATA_HOME.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(WILDBLAZE_EXECUTABLE, argv.data());
    _exit(127);
  }
  close(fd);
}

// Running comes first because it reaps a game that has already ended; its number may since belong
// to another process and must not be signalled. The files go only after the game is dead, so it
// cannot write to them again.
GameProcess::~GameProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(outputPath_.c_str());
  if (!dataHome_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dataHome_, ignored);
  }
}

// Looks about every 100 ms until a visible window's title matches titlePattern, a regular
// expression, and returns "" on the limit or once the game has ended. Tests also call it to wait
// for a title to change, as with "^WILDBLAZE 2.0 - 16x$" after a speed key.
std::string GameProcess::WaitForWindow(int timeoutSeconds, const std::string& titlePattern) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline && Running()) {
    const std::string found =
        Trim(RunOnDisplay(display_, "xdotool search --onlyvisible --name '" + titlePattern + "'"));
    if (!found.empty()) {
      // xdotool prints one id a line; the first is kept, and input, pointer and screenshots use it
      // from here on. A search that fails leaves the earlier window_ in place.
      window_ = found.substr(0, found.find('\n'));
      return window_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

// Also the place where the exit code is collected. A child can be waited for only once, so the
// code is kept in exitCode_ and later calls answer from it without asking the system again.
bool GameProcess::Running() {
  if (exitCode_ || pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    // A normal exit gives its own code; death by a signal gives 128 plus the signal, as a shell
    // reports it: SIGKILL, 9, becomes 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// Returns the code as soon as the game has ended. A game still running at the limit is killed and
// gives nullopt, so a hang is never mistaken for an exit.
std::optional<int> GameProcess::WaitForExit(int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline) {
    if (!Running()) return exitCode_;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  Running();
  return std::nullopt;
}

// Repeats action because a single key may come too early and be flushed. The result is that of
// WaitForExit, so a game that outlasts the limit gets one more second and is then killed.
std::optional<int> GameProcess::RepeatUntilExit(const std::function<void()>& action,
                                                int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline && Running()) {
    action();
    // Ten waits of 50 ms put about half a second between two actions, cut short as soon as the
    // game ends.
    for (int i = 0; i < 10 && Running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return WaitForExit(1);
}

std::string GameProcess::Output() const {
  std::ifstream file(outputPath_, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string GameProcess::Xdotool(const std::string& arguments) {
  return RunOnDisplay(display_, "xdotool " + arguments);
}

void GameProcess::WindowSize(int& width, int& height) {
  WindowPlace place;
  // A failed lookup may have filled place in part; clearing it gives a plain 0 by 0.
  if (!PlaceOfWindow(display_.Name(), window_, place)) place = {};
  width = place.width;
  height = place.height;
}

// Gives the desktop pointer in the game's 640 by 350 pixels. When the window or pointer cannot be
// found, or the pointer lies off the picture, it returns false and leaves x and y as they were, so
// callers set them beforehand.
bool GameProcess::PointerPixel(int& x, int& y) {
  WindowPlace place;
  int desktopX = 0, desktopY = 0;
  if (!PlaceOfWindow(display_.Name(), window_, place) ||
      !DesktopPointer(display_.Name(), desktopX, desktopY)) {
    return false;
  }
  const PictureRect picture = FillPicture(place.width, place.height);
  // Desktop places are counted from the root window's corner and the picture's from the game
  // window's, so the window's place is taken off first: a pointer at 500 over a window starting at
  // 100 is at 400.
  const int windowX = desktopX - place.left, windowY = desktopY - place.top;
  if (windowX < picture.x || windowX >= picture.x + picture.width || windowY < picture.y ||
      windowY >= picture.y + picture.height) {
    return false;
  }
  ScreenFromPicture(picture, 640, 350, windowX, windowY, x, y);
  return true;
}

// Takes a place in the game's 640 by 350 pixels, the reverse of PointerPixel. Both reckon with
// FillPicture, so they hold for a window whose picture is laid out that way.
void GameProcess::MovePointer(int x, int y) {
  int width = 0, height = 0, windowX = 0, windowY = 0;
  WindowSize(width, height);
  PictureFromScreen(FillPicture(width, height), 640, 350, x, y, windowX, windowY);
  Xdotool("mousemove --window " + window_ + " " + std::to_string(windowX) + " " +
          std::to_string(windowY));
}

void GameProcess::PressButton() {
  Xdotool("mousedown 1");
}
void GameProcess::ReleaseButton() {
  Xdotool("mouseup 1");
}

ControlPoint AimAt(Control control, const ControlRect& reach) {
  return harness::AimWithin(control, reach);
}

void GameProcess::Click(Control control, const ControlRect& reach) {
  const ControlPoint at = AimAt(control, reach);
  Click(at.x, at.y);
}

void GameProcess::Click(int x, int y) {
  MovePointer(x, y);
  // The pauses keep the move, the press and the release apart, so that the game can see each one
  // by itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  PressButton();
  std::this_thread::sleep_for(std::chrono::milliseconds(80));
  ReleaseButton();
}

// keys is passed to xdotool as it stands: names parted by spaces are pressed in turn, as in "Down
// Up", and a plus makes a chord, as in "ctrl+q".
void GameProcess::Key(const std::string& keys) {
  // Keys sent to a window with --window are synthetic and may be ignored: focus it instead.
  Xdotool("windowfocus --sync " + window_);
  Xdotool("key " + keys);
}

void GameProcess::PressCloseButton() {
  RunOnDisplay(display_, std::string(WILDBLAZE_X11_CLOSE) + " " + window_);
}

// Row by row from the top left, width * height pixels. On failure the result is empty and both
// sizes are 0.
std::vector<uint32_t> GameProcess::WindowPixels(int& width, int& height) {
  // The screen under the window rather than the window's own image, which can come back black
  // when SDL renders through OpenGL (Xvfb runs no compositor, so that is what a person sees).
  WindowPlace place;
  std::vector<uint32_t> pixels;
  width = height = 0;
  if (!PlaceOfWindow(display_.Name(), window_, place) ||
      !ScreenPixels(display_.Name(), place, pixels)) {
    return {};
  }
  width = place.width;
  height = place.height;
  return pixels;
}

// Brings the window back to the game's 640 by 350 by reading one window pixel for each screen
// pixel, with no averaging. Colours stay exactly as shown, which Screenshot needs to match them.
// Empty when the window cannot be read.
std::vector<uint32_t> GameProcess::ScreenshotColours() {
  int width = 0, height = 0;
  const std::vector<uint32_t> window = WindowPixels(width, height);
  if (window.empty()) return {};
  const PictureRect picture = FillPicture(width, height);
  std::vector<uint32_t> colours(640 * 350);
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      int windowX = 0, windowY = 0;
      PictureFromScreen(picture, 640, 350, x, y, windowX, windowY);
      colours[static_cast<size_t>(y) * 640 + x] =
          window[static_cast<size_t>(windowY) * width + windowX];
    }
  }
  return colours;
}

// Looks first and sleeps after, so a picture already right returns at once. The picture returned
// is the very one done accepted, and nullopt means the limit passed or the game ended.
std::optional<Picture> WaitForPicture(GameProcess& game,
                                      const std::function<bool(const Picture&)>& done,
                                      int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (Clock::now() < deadline && game.Running()) {
    Picture screen{game.Screenshot()};
    if (done(screen)) return screen;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::nullopt;
}

std::optional<Picture> ClickAndWait(GameProcess& game, int x, int y,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds) {
  // The game reads where the pointer is when it sees the press, and takes every event that
  // has come at once: a pointer moved on before it looked would take the press with it. So
  // the pointer stays until the control column shows the click's answer somewhere the
  // pointer, before and after, does not lie.
  int fromX = -100, fromY = -100;
  // At -100 the old place is over 16 pixels from every screen pixel, so an unknown pointer rules
  // nothing out.
  if (!game.PointerPixel(fromX, fromY)) fromX = fromY = -100;
  const Picture before{game.Screenshot()};
  const auto nearPointer = [&](int px, int py) {
    // Sixteen pixels each way round the old and new places are left out, since the pointer
    // vanishing from one and appearing at the other would otherwise pass for the game's answer.
    return (std::abs(px - x) <= 16 && std::abs(py - y) <= 16) ||
           (std::abs(px - fromX) <= 16 && std::abs(py - fromY) <= 16);
  };
  game.Click(x, y);
  // The result is not used: a click that changes nothing in the control column, x 0 to 83, still
  // goes on to done after the limit. The whole call can therefore take about twice timeoutSeconds.
  WaitForPicture(
      game,
      [&](const Picture& screen) {
        for (int py = 0; py < 350; ++py) {
          for (int px = 0; px < 84; ++px) {
            if (!nearPointer(px, py) && screen(px, py) != before(px, py)) return true;
          }
        }
        return false;
      },
      timeoutSeconds);
  // Parks the pointer at a fixed place, so that done judges pictures with the pointer there and
  // not over the control just clicked.
  game.MovePointer(80, 100);
  return WaitForPicture(game, done, timeoutSeconds);
}

std::optional<Picture> ClickAndWait(GameProcess& game, Control control,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds) {
  return ClickAndWait(game, control, kWholeScreen, done, timeoutSeconds);
}

std::optional<Picture> ClickAndWait(GameProcess& game, Control control, const ControlRect& reach,
                                    const std::function<bool(const Picture&)>& done,
                                    int timeoutSeconds) {
  const ControlPoint at = AimAt(control, reach);
  return ClickAndWait(game, at.x, at.y, done, timeoutSeconds);
}

// Three single pixels stand for the whole screen, all required together: light red (12) at START,
// red (4) and blue (1). Once GO turns the START button to a red STOP the first no longer holds, so
// this is false during a running game.
bool MainScreenShown(const Picture& screen) {
  return screen(16, 194) == 12 && screen(16, 20) == 4 && screen(2, 210) == 1;
}

// Returns "" on success, or the name of the step that failed, for the test to print. Each step
// waits for the panel the next one clicks on, so their order is fixed.
std::string StartOneRandomFireIntoItsSecondMinute(GameProcess& game) {
  auto press = [&](Control control, const std::function<bool(const Picture&)>& done) {
    return ClickAndWait(game, control, done).has_value();
  };
  game.MovePointer(80, 100);
  if (!press(Control::Start,
             [](const Picture& s) { return ReadText(s, 4, 312, 8, 8) == "# FIRES="; })) {
    return "START";
  }
  if (!press(Control::FireCount,
             [](const Picture& s) { return ReadText(s, 4, 312, 9, 8) == "# FIRES=1"; })) {
    return "# FIRES=";
  }
  if (!press(Control::RandomStart,
             [](const Picture& s) { return ReadText(s, 4, 276, 6, 4) == "    GO"; })) {
    return "RANDOM";
  }
  if (!press(Control::Go, [](const Picture& s) {
        // The clock must begin as a clock as well as differ from 00:01; text that could not be
        // read would differ too and pass too soon.
        const std::string clock = ReadText(s, 502, 2, 17, 4);
        return s(16, 194) == 4 && clock.rfind("DAY: 1 TIME ", 0) == 0 &&
               clock != "DAY: 1 TIME 00:01";
      })) {
    return "GO";
  }
  return "";
}

bool WaitForMainScreen(GameProcess& game, int timeoutSeconds) {
  // Keys that arrive before the title waits for one are flushed, so a key goes every half
  // second until the main screen shows.
  auto nextKey = Clock::now();
  return WaitForPicture(
             game,
             [&](const Picture& screen) {
               if (MainScreenShown(screen)) return true;
               if (Clock::now() >= nextKey) {
                 game.Key("space");
                 nextKey = Clock::now() + std::chrono::milliseconds(500);
               }
               return false;
             },
             timeoutSeconds)
      .has_value();
}

// Gives each pixel its colour's index, 0 to 15, or 255 where the colour is not exactly one of the
// sixteen. That covers the title's other colours and F10's other palettes; the menu test waits for
// the 255s to be gone to know the title has ended.
std::vector<uint8_t> GameProcess::Screenshot() {
  // Worked out on the first call only and shared by every game the test program starts.
  static const std::vector<uint32_t> palette = StandardColours();
  const std::vector<uint32_t> colours = ScreenshotColours();
  std::vector<uint8_t> indices(colours.size(), 255);
  for (size_t i = 0; i < colours.size(); ++i) {
    for (int c = 0; c < 16; ++c) {
      if (palette[c] == colours[i]) {
        indices[i] = static_cast<uint8_t>(c);
        break;
      }
    }
  }
  return indices;
}

// Knows nothing of the game: a done that should give up when the game ends must test Running
// itself, as TitleStays does.
bool PollUntil(const std::function<bool()>& done, int timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// Draws the title with the program's own reader on the headless host, giving the colours
// ScreenshotColours should return for it.
std::vector<uint32_t> TitleAsShown() {
  headless::Start();
  const std::filesystem::path previous = std::filesystem::current_path();
  // The picture is opened by its bare name, so the working folder moves to the data for the call.
  // The folder belongs to the whole process and is put back straight after, before later code uses
  // a relative path.
  std::filesystem::current_path(WILDBLAZE_DATA_DIR);
  ShowPicture("wb2ksw.pcx");
  std::filesystem::current_path(previous);
  const headless::Frame frame = headless::CaptureFrame();
  std::vector<uint32_t> colours(frame.pixels.size());
  for (size_t i = 0; i < colours.size(); ++i) colours[i] = frame.colours[frame.pixels[i]];
  return colours;
}

}  // namespace e2e
