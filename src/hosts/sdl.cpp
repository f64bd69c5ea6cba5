// The real window: SDL2 video, input and sound as the session's backend, and opening the window.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/video.h"
#include "presentation/picture_geometry.h"
#include "session/child_process.h"
#include "session/host_session.h"
#include "session/port.h"

namespace sdl_host {

SdlHost sdl;

uint64_t Now() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

namespace {

// The window starts at the largest whole multiple of 640 x 480 that fits the usable desktop.
void InitialWindowSize(int& width, int& height) {
  int scale = 1;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    while (640 * (scale + 1) <= usable.w && 480 * (scale + 1) <= usable.h) ++scale;
  }
  width = 640 * scale;
  height = 480 * scale;
}

void OpenWindow(const LaunchSettings& settings) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl-C in the terminal or a kill ends the program at once, as for any other program;
  // SDL would turn them into a close request, which the title screen takes for a key.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
    std::fprintf(stderr, "wildblaze: cannot open the display: %s\n", SDL_GetError());
    std::exit(1);
  }
  // With no display to reach, SDL falls back on drivers that show nothing: a game nobody can
  // see would run until killed. Asked for by name (the tests' dummy driver), they are meant.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (asked == nullptr || asked[0] == '\0') &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
       std::strcmp(driver, "evdev") == 0)) {
    std::fprintf(stderr,
                 "wildblaze: no display to open a window on (neither DISPLAY nor "
                 "WAYLAND_DISPLAY reaches one)\n");
    SDL_Quit();
    std::exit(1);
  }
  int width = settings.windowWidth, height = settings.windowHeight;
  if (width == 0 || height == 0) InitialWindowSize(width, height);
  // Full screen from the start when the player keeps it so, or asks for it this time.
  const bool fullscreen = settings.fullscreen || PortSettingsInEffect().fullscreen;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  sdl.window = SDL_CreateWindow("WILDBLAZE 2.0", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                width, height, flags);
  if (sdl.window != nullptr) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
  if (sdl.renderer != nullptr && RendererIsSoftware(sdl.renderer)) DrawOwnPixels();
  if (sdl.renderer == nullptr && !sdl.ownPixels) {
    std::fprintf(stderr, "wildblaze: cannot open a window: %s\n", SDL_GetError());
    SDL_Quit();
    std::exit(1);
  }
  SDL_SetWindowMinimumSize(sdl.window, 320, 240);
  SDL_ShowCursor(SDL_DISABLE);  // over our window the game draws its own pointer
  SDL_StartTextInput();
  sdl.frame = std::make_unique<ComposedFrame>();
  sdl.argb.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
  UpdatePictureRect();
  UpdateRefreshRate();
}

// The last games kept, newest first, as many as the menu shows.
constexpr size_t kReplaysListed = 8;

std::vector<std::string> KeptReplays() {
  namespace fs = std::filesystem;
  const std::string& folder = SessionSettings().replayFolder;
  if (folder.empty()) return {};
  std::vector<std::pair<fs::file_time_type, std::string>> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() != ".wbreplay" || !entry->is_regular_file(error)) continue;
    found.emplace_back(entry->last_write_time(error), entry->path().filename().string());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<std::string> names;
  for (const auto& [time, name] : found) {
    if (names.size() == kReplaysListed) break;
    names.push_back(name);
  }
  return names;
}

// Watching a kept game: the program again, on it, in a window of its own, while this one's game
// stays held under the menu.
void WatchKeptReplay(const std::string& name) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  ChildSpec child;
  child.argv = {self.string(), "--replay",
                (std::filesystem::path(SessionSettings().replayFolder) / name).string()};
  if (!SessionSettings().dataFolder.empty()) {
    child.argv.insert(child.argv.end(), {"--data", SessionSettings().dataFolder});
  }
  std::string why = error ? "cannot find this program: " + error.message() : "";
  if (why.empty() && StartChild(child, why) >= 0) {
    SayOnScreen("watching " + name + " in a window of its own");
    return;
  }
  std::fprintf(stderr, "wildblaze: cannot watch %s: %s\n", name.c_str(), why.c_str());
  std::fflush(stderr);
  SayOnScreen("cannot watch " + name + ": " + why);
}

void CloseWindow() {
  CloseAudio();
  if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
  if (sdl.sharp != nullptr) SDL_DestroyTexture(sdl.sharp);
  if (sdl.renderer != nullptr) SDL_DestroyRenderer(sdl.renderer);
  SDL_DestroyWindow(sdl.window);
  sdl.texture = nullptr;
  sdl.sharp = nullptr;
  sdl.renderer = nullptr;
  sdl.window = nullptr;
  SDL_Quit();
}

class SdlBackend final : public HostBackend {
 public:
  uint64_t Now() override { return sdl_host::Now(); }

  uint64_t TimeOfDayMicros() override {
    timespec precise{};
    clock_gettime(CLOCK_REALTIME, &precise);
    tm local{};
    localtime_r(&precise.tv_sec, &local);
    return (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
               1000000 +
           static_cast<uint64_t>(precise.tv_nsec / 1000);
  }

  void Open(const LaunchSettings& settings) override { OpenWindow(settings); }
  void Close() override { CloseWindow(); }
  void PollInput() override { PollEvents(); }

  // A replay's pointer is the recording's: the player's own stays where it is.
  void MovePointer(int x, int y) override {
    if (HostSessionMode() == SessionMode::Live) MoveDesktopPointer(x, y);
  }

  bool PresentDue(uint64_t now) override { return sdl_host::PresentDue(now); }
  void Present(uint64_t now) override { sdl_host::Present(now); }

  // Asking the window system for events costs a round trip to it: twice a frame is enough, and
  // a wait for input wakes at the event itself.
  uint64_t PollMicros() const override { return 8000; }
  // A sleep costs a system call and a wake-up, and half a frame ahead is more than the player
  // can see.
  uint64_t AheadMicros() const override { return 8000; }

  // An event wakes the window system's wait, whether or not the game waits for one.
  void Doze(uint64_t wakeAt, bool) override {
    const uint64_t now = sdl_host::Now();
    if (videoChanged || sdl.exposed || LayerChanged(now)) {
      wakeAt = std::min(wakeAt, sdl.lastPresentAt + sdl.refreshMicros);
    }
    wakeAt = std::min(wakeAt, SessionOverlay().NextStepAt(now));  // a message fades a step
    // A stick held still sends no event, yet the pointer it leans glides on at every poll.
    if (GamepadsHeld()) wakeAt = std::min(wakeAt, now + PollMicros());
    if (wakeAt > now) {
      const uint64_t millis = (wakeAt - now + 999) / 1000;
      SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint64_t>(millis, 1000)));
    }
  }

  bool StartSound(const std::string&, const uint8_t* wav, size_t size,
                  uint64_t lengthMicros) override {
    return sdl_host::StartSound(wav, size, lengthMicros);
  }
  void StopSound() override { sdl_host::StopSound(); }

  // The title tells what the host adds: a replay, a speed-up, a palette not the game's own.
  void ShowTitle() override {
    if (sdl.window != nullptr) SDL_SetWindowTitle(sdl.window, SessionTitle().c_str());
  }

  void ReportWritten(const std::string& path) override { sdl.lastReport = path; }

  void SetFullscreen(bool fullscreen) override {
    if (sdl.window == nullptr) return;
    SDL_SetWindowFullscreen(sdl.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    sdl.exposed = true;
  }
  bool Fullscreen() override {
    return sdl.window != nullptr &&
           (SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  }
  void PortSettingsChanged() override {
    if (sdl.window == nullptr) return;
    UpdatePictureRect();
    sdl.exposed = true;
  }
  void HoldSound(bool held) override { HoldAudio(held); }
  void OpenLastReport() override { sdl_host::OpenLastReport(); }
  void TakeScreenshot() override { SaveScreenshot(); }
  std::vector<std::string> LastReplays() override { return KeptReplays(); }
  void WatchReplay(const std::string& name) override { WatchKeptReplay(name); }
};

}  // namespace

}  // namespace sdl_host

HostBackend& TheHostBackend() {
  static sdl_host::SdlBackend backend;
  return backend;
}
