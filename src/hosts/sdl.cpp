// The real window: SDL2 video, input and pacing behind the host calls.
#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "hosts/host.h"
#include "hosts/pacing.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "presentation/palettes.h"
#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"
#include "session/child_process.h"
#include "session/output_file.h"
#include "session/png_image.h"
#include "session/replay.h"
#include "session/screenshot.h"

extern char** environ;

namespace {

// Asking the window system for events costs a round trip to it: twice a frame is enough, and a
// wait for input wakes at the event itself.
constexpr uint64_t kPollMicros = 8000;
// The machine may run this far ahead of real time before the host sleeps: a sleep costs a
// system call and a wake-up, and half a frame ahead is more than the player can see.
constexpr uint64_t kAheadMicros = 8000;

// Live: the player's input drives the game and is recorded. Replay: a recording drives it, in
// the window at the pace of real time or, windowless, as fast as the machine can go.
enum class Mode { Live, Replay, Windowless };

struct SdlHost {
  Mode mode = Mode::Live;
  LaunchSettings settings;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // the mode's picture, pixel for pixel
  int textureWidth = 0, textureHeight = 0;
  SDL_Texture* sharp = nullptr;  // the picture at whole multiples, filtered from there
  int sharpWidth = 0, sharpHeight = 0;
  std::unique_ptr<ComposedFrame> frame;
  std::unique_ptr<ComposedFrame> shown;  // what the window shows now, to find what changed
  std::vector<uint32_t> argb;
  // Without a renderer the picture is drawn into the window's own pixels, by what changed.
  bool ownPixels = false;
  SharpPicture ownPicture;
  uint32_t ownColours[256] = {};  // each pixel value as a pixel of the window's format
  PictureRect picture{};          // where the picture lands in the window
  uint64_t lastPollAt = 0;
  uint64_t lastPresentAt = 0;
  uint64_t refreshMicros = 1000000 / 60;
  bool exposed = true;  // the window needs a fresh present whatever the game drew
  bool inputArrived = false;
  bool started = false;
  Pacer pacer;
  PaletteId palette = PaletteId::Ega;
  Replay replay;           // held from reading it to the machine's power-on
  std::string lastReport;  // the report of the last game, for F3
};

SdlHost sdl;

// The sound device, opened at the first sound. A device that cannot be opened is not asked
// for again: the game is silent from then on.
struct SdlAudio {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec deviceFormat{};
  bool unavailable = false;
  bool playing = false;
  uint64_t endsAt = 0;  // machine time at which the machine has waited the sound out
};

SdlAudio audio;

// A converted sound larger than this is not queued (about six minutes at 48 kHz stereo).
constexpr uint64_t kMaxQueuedBytes = 64u << 20;

uint64_t Now() {
  static const uint64_t frequency = SDL_GetPerformanceFrequency();
  const uint64_t counter = SDL_GetPerformanceCounter();
  return counter / frequency * 1000000 + counter % frequency * 1000000 / frequency;
}

// The window's size in its own pixels, whichever way it is drawn.
void OutputSize(int& width, int& height) {
  if (sdl.renderer != nullptr) {
    SDL_GetRendererOutputSize(sdl.renderer, &width, &height);
  } else {
    SDL_GetWindowSizeInPixels(sdl.window, &width, &height);
  }
}

void UpdatePictureRect() {
  int width = 0, height = 0;
  OutputSize(width, height);
  sdl.picture = FillPicture(width, height);
}

void UpdateRefreshRate() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(sdl.window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    sdl.refreshMicros = 1000000 / static_cast<uint64_t>(mode.refresh_rate);
  }
}

// Window pixels to screen pixels of the current mode; outside the picture gives values
// outside the screen, which the mouse driver clamps into its range.
void WindowToScreen(int windowX, int windowY, int& x, int& y) {
  int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
  OutputSize(outputWidth, outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  // Output and window sizes differ on high-density displays.
  const int64_t outX = windowWidth > 0 ? int64_t{windowX} * outputWidth / windowWidth : windowX;
  const int64_t outY = windowHeight > 0 ? int64_t{windowY} * outputHeight / windowHeight : windowY;
  ScreenFromPicture(sdl.picture, VideoModeWidth(), VideoModeHeight(), static_cast<int>(outX),
                    static_cast<int>(outY), x, y);
}

void MoveDesktopPointer(int x, int y) {
  const bool focused = SDL_GetMouseFocus() == sdl.window || SDL_GetKeyboardFocus() == sdl.window;
  if (!focused) return;  // never pull the pointer away from another program
  int outputX = 0, outputY = 0, outputWidth = 0, outputHeight = 0, windowWidth = 0,
      windowHeight = 0;
  PictureFromScreen(sdl.picture, VideoModeWidth(), VideoModeHeight(), x, y, outputX, outputY);
  OutputSize(outputWidth, outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  if (outputWidth > 0 && outputHeight > 0) {
    outputX = static_cast<int>(int64_t{outputX} * windowWidth / outputWidth);
    outputY = static_cast<int>(int64_t{outputY} * windowHeight / outputHeight);
  }
  SDL_WarpMouseInWindow(sdl.window, outputX, outputY);
}

// The title tells what the host adds: a replay, a speed-up, a palette not the game's own.
void ShowInTitle() {
  const unsigned speedUp = sdl.pacer.speedUp;
  std::string title = "WILDBLAZE 2.0";
  if (sdl.mode != Mode::Live) title += " - replay";
  if (speedUp != 1) title += " - " + std::to_string(speedUp) + "x";
  if (sdl.palette != PaletteId::Ega) title += " - " + std::string(PaletteName(sdl.palette));
  SDL_SetWindowTitle(sdl.window, title.c_str());
}

// F10: the next palette. The game never sees the key.
bool PaletteKey(SDL_Keycode code) {
  if (code != SDLK_F10) return false;
  sdl.palette = static_cast<PaletteId>((static_cast<int>(sdl.palette) + 1) % kPaletteCount);
  sdl.exposed = true;
  ShowInTitle();
  return true;
}

// F5 to F9: 1x, 2x, 4x, 8x and 16x real time. The game never sees these keys.
bool SpeedKey(SDL_Keycode code) {
  if (code < SDLK_F5 || code > SDLK_F9) return false;
  PacerSetSpeedUp(sdl.pacer, kSpeedUps[code - SDLK_F5], Now(), MachineMicros());
  ShowInTitle();
  return true;
}

// F12: the screen as the window shows it, saved as a picture. The game never sees the key.
bool ScreenshotKey(SDL_Keycode code) {
  if (code != SDLK_F12) return false;
  ComposeFrame(*sdl.frame);
  ApplyPresentationPalette(*sdl.frame, sdl.palette);
  std::string said;
  if (SaveScreenshot(FourByThree(*sdl.frame), sdl.settings.screenshotFolder, said)) {
    std::printf("screenshot: %s\n", said.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "wildblaze: no screenshot: %s\n", said.c_str());
  }
  return true;
}

// A file's path as the URL a browser opens: every byte outside the plain ones escaped.
std::string FileUrl(const std::string& path) {
  std::string url = "file://";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || std::strchr("/-._~", c) != nullptr) {
      url += c;
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      url += escaped;
    }
  }
  return url;
}

// Hands url to the browser command of the settings, without a shell and without waiting for
// it; false when it could not be started.
bool RunBrowser(const std::string& url) {
  const std::string& command = sdl.settings.browserCommand;
  // Reaped as soon as it ends, and with nothing of ours open in it.
  ChildSpec child;
  child.argv = {command, url};
  child.searchPath = true;
  std::string error;
  return StartChild(child, error) >= 0;
}

// F3: the report of the last game, in the desktop's browser. The game never sees the key.
bool ReportKey(SDL_Keycode code) {
  if (code != SDLK_F3) return false;
  if (sdl.lastReport.empty()) {
    std::printf("no report yet: one is written when a game ends\n");
    std::fflush(stdout);
    return true;
  }
  std::error_code error;
  const std::string url = FileUrl(std::filesystem::absolute(sdl.lastReport, error).string());
  const bool opened =
      sdl.settings.browserCommand.empty() ? SDL_OpenURL(url.c_str()) == 0 : RunBrowser(url);
  if (opened) {
    std::printf("the report opens in the browser: %s\n", sdl.lastReport.c_str());
  } else {
    std::fprintf(stderr, "wildblaze: cannot open %s in a browser\n", url.c_str());
  }
  std::fflush(stdout);
  return true;
}

// The game holds its pointer inside the range a panel allows. Over the picture, the desktop
// pointer is put back where the game's is, or the two would part at the edge and a move back
// would do nothing until the desktop pointer had come all the way back. Off the picture the
// desktop pointer goes free, so that it can leave the window.
void KeepPointersTogether(int x, int y) {
  if (sdl.mode != Mode::Live) return;
  if (x < 0 || y < 0 || x >= VideoModeWidth() || y >= VideoModeHeight()) return;
  const MousePointerShape pointer = MousePointer();
  if (pointer.x != x || pointer.y != y) MoveDesktopPointer(pointer.x, pointer.y);
}

// The player's own input reaches the machine only in a live game; a replay brings its own.
void Deliver(const InputEvent& event) {
  if (sdl.mode == Mode::Live) DeliverInput(event);
  sdl.inputArrived = true;
}

[[noreturn]] void EndViewing() {
  host::Stop();
  RaiseEndingSignal();
  std::exit(0);
}

// A signal noted since the last input point ends a live game there as its EXIT would (and is
// recorded, so that its replay ends there too); a replay watched just stops.
void TakeEndingSignal() {
  const int signal = EndingSignal();
  if (signal == 0) return;
  if (sdl.mode != Mode::Live) EndViewing();
  DeliverInput({InputKind::Signal, static_cast<int16_t>(signal), 0});
}

void ToggleFullscreen() {
  const bool fullscreen = SDL_GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(sdl.window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  sdl.exposed = true;
}

// The keyboard drives the pointer too, as a mouse-keys utility does: the arrows move it, a
// pixel on a tap and faster while held, and Space or Enter hold the left button down. The keys
// reach the game as keys all the same.
void PointerKey(const SDL_KeyboardEvent& key, bool down) {
  const SDL_Keycode code = key.keysym.sym;
  if (code == SDLK_SPACE || code == SDLK_RETURN || code == SDLK_KP_ENTER) {
    if (!key.repeat && !(key.keysym.mod & KMOD_ALT)) Deliver({InputKind::Button, 0, down});
    return;
  }
  if (!down) return;
  const int dx = code == SDLK_LEFT ? -1 : code == SDLK_RIGHT ? 1 : 0;
  const int dy = code == SDLK_UP ? -1 : code == SDLK_DOWN ? 1 : 0;
  if (dx == 0 && dy == 0) return;
  static int held = 0;
  held = key.repeat ? std::min(held + 1, 32) : 0;
  const int step = 1 + held / 4;
  const MousePointerShape pointer = MousePointer();
  const int x = pointer.x + dx * step, y = pointer.y + dy * step;
  Deliver({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
  if (sdl.mode == Mode::Live) MoveDesktopPointer(MousePointer().x, MousePointer().y);
}

// Keys the game reads as characters: control codes, Ctrl + letter, and the extended keys as
// their scan codes. Printable characters come through text input, in the keyboard's layout.
void KeyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode code = key.keysym.sym;
  const uint16_t modifiers = key.keysym.mod;
  if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (modifiers & KMOD_ALT)) {
    if (!key.repeat) ToggleFullscreen();
    return;
  }
  if (SpeedKey(code) || PaletteKey(code) || ScreenshotKey(code) || ReportKey(code)) return;
  if ((modifiers & KMOD_CTRL) && code == SDLK_q && sdl.mode != Mode::Live) EndViewing();
  if ((modifiers & KMOD_CTRL) && code >= SDLK_a && code <= SDLK_z) {
    Deliver({InputKind::Key, static_cast<int16_t>(code - SDLK_a + 1), 0});
    return;
  }
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      Deliver({InputKind::Key, 13, 0});
      return;
    case SDLK_ESCAPE:
      Deliver({InputKind::Key, 27, 0});
      return;
    case SDLK_BACKSPACE:
      Deliver({InputKind::Key, 8, 0});
      return;
    case SDLK_TAB:
      Deliver({InputKind::Key, 9, 0});
      return;
    default:
      break;
  }
  struct Extended {
    SDL_Keycode code;
    uint8_t scan;
  };
  static constexpr Extended kExtended[] = {
      {SDLK_F1, 0x3B},     {SDLK_F2, 0x3C},     {SDLK_F3, 0x3D},     {SDLK_F4, 0x3E},
      {SDLK_F5, 0x3F},     {SDLK_F6, 0x40},     {SDLK_F7, 0x41},     {SDLK_F8, 0x42},
      {SDLK_F9, 0x43},     {SDLK_F10, 0x44},    {SDLK_F11, 0x85},    {SDLK_F12, 0x86},
      {SDLK_HOME, 0x47},   {SDLK_UP, 0x48},     {SDLK_PAGEUP, 0x49}, {SDLK_LEFT, 0x4B},
      {SDLK_RIGHT, 0x4D},  {SDLK_END, 0x4F},    {SDLK_DOWN, 0x50},   {SDLK_PAGEDOWN, 0x51},
      {SDLK_INSERT, 0x52}, {SDLK_DELETE, 0x53},
  };
  for (const Extended& extended : kExtended) {
    if (extended.code == code) {
      Deliver({InputKind::ExtendedKey, extended.scan, 0});
      return;
    }
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The close button ends the program at any moment, as any window's does; Ctrl-Q stays
      // the game's own key, which on the title picture only ends the title.
      if (sdl.mode != Mode::Live) EndViewing();
      Deliver({InputKind::SwitchOff, 0, 0});
      break;
    case SDL_KEYDOWN:
      KeyDown(event.key);
      PointerKey(event.key, true);
      break;
    case SDL_KEYUP:
      PointerKey(event.key, false);
      break;
    case SDL_TEXTINPUT:
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        const auto character = static_cast<unsigned char>(*c);
        if (character >= 32 && character <= 126) Deliver({InputKind::Key, character, 0});
      }
      break;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      WindowToScreen(event.motion.x, event.motion.y, x, y);
      Deliver({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
      KeepPointersTogether(x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      WindowToScreen(event.button.x, event.button.y, x, y);
      Deliver({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
      const int16_t button = event.button.button == SDL_BUTTON_LEFT     ? 0
                             : event.button.button == SDL_BUTTON_RIGHT  ? 1
                             : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
      if (button >= 0) Deliver({InputKind::Button, button, event.type == SDL_MOUSEBUTTONDOWN});
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
          event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SHOWN ||
          event.window.event == SDL_WINDOWEVENT_MOVED) {
        UpdatePictureRect();
        UpdateRefreshRate();
        sdl.exposed = true;
      }
      break;
    default:
      break;
  }
}

void PollEvents() {
  TakeEndingSignal();
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  int x = 0, y = 0;
  // A replay's pointer is the recording's: the player's own stays where it is.
  if (MouseHostTakeWarp(x, y) && sdl.mode == Mode::Live) MoveDesktopPointer(x, y);
  sdl.lastPollAt = Now();
}

bool PresentDue(uint64_t now) {
  return (videoChanged || sdl.exposed) && now - sdl.lastPresentAt >= sdl.refreshMicros;
}

// The picture for the box, in the "sharp bilinear" way: nearest neighbour to the whole
// multiples that come closest, then filtered the rest of the way, so that pixels stay crisp
// and rows even at any size, and a smaller box shrinks it with filtering. Where the box is a
// whole multiple already, or the renderer cannot draw into a texture, the picture itself.
SDL_Texture* SharpTexture(int width, int height) {
  const SharpScale scale = SharpScaleFor(sdl.picture, width, height);
  const bool whole = width * scale.x == sdl.picture.width && height * scale.y == sdl.picture.height;
  SDL_SetTextureScaleMode(sdl.texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  if (whole || !SDL_RenderTargetSupported(sdl.renderer)) return sdl.texture;
  if (scale.x == 1 && scale.y == 1) return sdl.texture;
  if (sdl.sharp == nullptr || sdl.sharpWidth != width * scale.x ||
      sdl.sharpHeight != height * scale.y) {
    if (sdl.sharp != nullptr) SDL_DestroyTexture(sdl.sharp);
    sdl.sharpWidth = width * scale.x;
    sdl.sharpHeight = height * scale.y;
    sdl.sharp = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  sdl.sharpWidth, sdl.sharpHeight);
    if (sdl.sharp == nullptr) return sdl.texture;
    SDL_SetTextureScaleMode(sdl.sharp, SDL_ScaleModeLinear);
  }
  SDL_SetTextureScaleMode(sdl.texture, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(sdl.renderer, sdl.sharp);
  SDL_RenderCopy(sdl.renderer, sdl.texture, nullptr, nullptr);
  SDL_SetRenderTarget(sdl.renderer, nullptr);
  return sdl.sharp;
}

// Through a renderer (a GPU's): only the changed boxes uploaded, the frame drawn whole, since
// a GPU draws a window of any size in no time the processor sees.
void PresentThroughRenderer(const std::vector<PixelBox>& changed, bool whole) {
  const ComposedFrame& frame = *sdl.frame;
  if (frame.width != sdl.textureWidth || frame.height != sdl.textureHeight) {
    if (sdl.texture != nullptr) SDL_DestroyTexture(sdl.texture);
    sdl.texture = SDL_CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, frame.width, frame.height);
    sdl.textureWidth = frame.width;
    sdl.textureHeight = frame.height;
  }
  FrameToArgb(frame, sdl.argb.data(), kVideoMemoryWidth);
  constexpr int kPitch = kVideoMemoryWidth * static_cast<int>(sizeof(uint32_t));
  if (whole) {
    SDL_UpdateTexture(sdl.texture, nullptr, sdl.argb.data(), kPitch);
  } else {
    for (const PixelBox& box : changed) {
      const SDL_Rect rect{box.x, box.y, box.width, box.height};
      SDL_UpdateTexture(sdl.texture, &rect, &sdl.argb[size_t(box.y) * kVideoMemoryWidth + box.x],
                        kPitch);
    }
  }
  SDL_SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
  SDL_RenderClear(sdl.renderer);
  const SDL_Rect target{sdl.picture.x, sdl.picture.y, sdl.picture.width, sdl.picture.height};
  SDL_RenderCopy(sdl.renderer, SharpTexture(frame.width, frame.height), nullptr, &target);
  SDL_RenderPresent(sdl.renderer);
}

// Into the window's own pixels: the picture under each changed box scaled once, and only those
// boxes handed to the window system. A whole frame (a new size, palette or mode, an exposed
// window) clears the bars beside the picture too.
void PresentOwnPixels(const std::vector<PixelBox>& changed, bool whole) {
  SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  if (surface == nullptr || surface->format->BytesPerPixel != 4) {
    sdl.exposed = true;  // a window between sizes: the next frame tries again
    return;
  }
  const ComposedFrame& frame = *sdl.frame;
  if (whole) {
    sdl.picture = FillPicture(surface->w, surface->h);
    sdl.ownPicture.Lay(sdl.picture, frame.width, frame.height);
    for (int i = 0; i < 256; ++i) {
      const uint32_t rgb = frame.colours[i];
      sdl.ownColours[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                                     static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
    }
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  std::vector<SDL_Rect> rects;
  for (const PixelBox& box : changed) {
    const PixelBox drawn =
        sdl.ownPicture.Draw(&frame.pixels[0][0], kVideoMemoryWidth, sdl.ownColours, box,
                            static_cast<uint32_t*>(surface->pixels), surface->pitch / 4);
    if (!drawn.Empty()) rects.push_back({drawn.x, drawn.y, drawn.width, drawn.height});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (whole) {
    SDL_UpdateWindowSurface(sdl.window);
  } else if (!rects.empty()) {
    SDL_UpdateWindowSurfaceRects(sdl.window, rects.data(), static_cast<int>(rects.size()));
  }
}

// Presents the frame when what it shows differs from what the window shows: the pointer
// composed over the picture is part of it, so a pointer move alone is a change.
void Present(uint64_t now) {
  videoChanged = false;
  bool whole = sdl.exposed;
  sdl.exposed = false;
  sdl.lastPresentAt = now;
  ComposeFrame(*sdl.frame);
  ApplyPresentationPalette(*sdl.frame, sdl.palette);
  const ComposedFrame& frame = *sdl.frame;
  if (!sdl.shown) sdl.shown = std::make_unique<ComposedFrame>();
  const ComposedFrame& shown = *sdl.shown;
  whole = whole || frame.width != shown.width || frame.height != shown.height ||
          std::memcmp(frame.colours, shown.colours, sizeof frame.colours) != 0;
  const std::vector<PixelBox> changed =
      whole ? std::vector<PixelBox>{{0, 0, frame.width, frame.height}}
            : ChangedBoxes(&shown.pixels[0][0], &frame.pixels[0][0], kVideoMemoryWidth, frame.width,
                           frame.height);
  if (changed.empty()) return;  // nothing the player could see
  if (sdl.renderer != nullptr) {
    PresentThroughRenderer(changed, whole);
  } else {
    PresentOwnPixels(changed, whole);
  }
  std::swap(sdl.frame, sdl.shown);
}

// Sleeps until real time wakeAt, an event or the next due frame, whichever comes first.
void Doze(uint64_t wakeAt) {
  const uint64_t now = Now();
  if (videoChanged || sdl.exposed) wakeAt = std::min(wakeAt, sdl.lastPresentAt + sdl.refreshMicros);
  if (wakeAt > now) {
    const uint64_t millis = (wakeAt - now + 999) / 1000;
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<uint64_t>(millis, 1000)));
  }
}

// Lets the machine's time pass to deadline as real time goes by, or only until an input event
// (when wanted), keeping the window alive meanwhile.
void Wait(uint64_t deadline, bool untilInput) {
  sdl.inputArrived = false;
  for (;;) {
    const uint64_t now = Now();
    // The machine's time goes on with real time here, so that input reaches the machine at
    // the moment of its time at which it came.
    PassMachineTimeTo(std::min(deadline, PacerMachineAt(sdl.pacer, now)));
    PollEvents();
    if (PresentDue(now)) Present(now);
    if (untilInput && sdl.inputArrived) return;
    if (MachineMicros() >= deadline) {
      PacerKeepUp(sdl.pacer, now, deadline);
      return;
    }
    Doze(PacerRealAt(sdl.pacer, deadline));
  }
}

// The machine has run ahead of real time: sleep until real time has caught up.
void KeepInStep(uint64_t now) {
  const uint64_t due = PacerRealAt(sdl.pacer, MachineMicros());
  if (due <= now + kAheadMicros) {
    PacerKeepUp(sdl.pacer, now, MachineMicros());
    return;
  }
  while (now < due) {
    Doze(due);
    PollEvents();
    now = Now();
    if (PresentDue(now)) Present(now);
  }
}

bool OpenAudio() {
  if (audio.device != 0) return true;
  if (audio.unavailable) return false;
  audio.unavailable = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = 22050;  // the rate of our own sounds: most play without conversion
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  audio.device =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &audio.deviceFormat,
                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (audio.device == 0 || audio.deviceFormat.freq <= 0) {
    if (audio.device != 0) SDL_CloseAudioDevice(audio.device);
    audio.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  audio.unavailable = false;
  SDL_PauseAudioDevice(audio.device, 0);
  return true;
}

void CloseAudio() {
  if (audio.device != 0) {
    // A sound the machine has already waited out is finished on the device, which runs a
    // little behind the machine (more so on a loaded computer), rather than cut off at its end;
    // a sound the program is closed in the middle of stops at once.
    const Uint64 giveUpAt = SDL_GetTicks64() + 500;
    while (audio.playing && MachineMicros() >= audio.endsAt &&
           SDL_GetQueuedAudioSize(audio.device) > 0 && SDL_GetTicks64() < giveUpAt) {
      SDL_Delay(2);
    }
    SDL_CloseAudioDevice(audio.device);
  }
  audio = SdlAudio{};
}

// Queues a WAV file in the device's format; false when SDL cannot read or convert it.
bool QueueWav(const uint8_t* wav, size_t size) {
  SDL_RWops* source = SDL_RWFromConstMem(wav, static_cast<int>(size));
  if (source == nullptr) return false;
  SDL_AudioSpec format{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  if (SDL_LoadWAV_RW(source, 1, &format, &samples, &length) == nullptr) return false;
  SDL_AudioCVT cvt;
  const int needed = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq,
                                       audio.deviceFormat.format, audio.deviceFormat.channels,
                                       audio.deviceFormat.freq);
  bool queued = false;
  if (needed == 0) {
    queued = SDL_QueueAudio(audio.device, samples, length) == 0;
  } else if (needed > 0 && uint64_t{length} * cvt.len_mult <= kMaxQueuedBytes) {
    std::vector<Uint8> work(static_cast<size_t>(length) * cvt.len_mult);
    std::copy_n(samples, length, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    queued = SDL_ConvertAudio(&cvt) == 0 &&
             SDL_QueueAudio(audio.device, work.data(), static_cast<Uint32>(cvt.len_cvt)) == 0;
  }
  SDL_FreeWAV(samples);
  return queued;
}

// A renderer that draws on the processor: SDL's own software one, or OpenGL on a software
// rasteriser (llvmpipe, softpipe, swrast: no GPU, a virtual machine, a remote desktop), whose
// threads spend a good part of a core scaling every frame to the window's size.
bool RendererIsSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  if (!(info.flags & SDL_RENDERER_ACCELERATED)) return true;
  if (std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

// The window's own pixels in place of a renderer that draws on the processor: SDL's plain
// framebuffer (never one it draws through a renderer again), written by what changed. A window
// whose pixels are not 32-bit keeps its renderer.
void DrawOwnPixels() {
  SDL_DestroyRenderer(sdl.renderer);
  sdl.renderer = nullptr;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const SDL_Surface* surface = SDL_GetWindowSurface(sdl.window);
  sdl.ownPixels = surface != nullptr && surface->format->BytesPerPixel == 4;
  if (!sdl.ownPixels) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, 0);
}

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

}  // namespace

// What may go wrong before a replay can start: said in one line, the program ends with 2.
[[noreturn]] void CannotReplay(const std::string& why) {
  std::fprintf(stderr, "wildblaze: %s\n", why.c_str());
  std::exit(2);
}

Replay LoadReplay(const std::string& path) {
  Replay replay;
  std::string error;
  if (!ReadReplayFile(path, replay, error)) CannotReplay(error);
  if (!CheckReplayData(replay, error)) CannotReplay(error);
  return replay;
}

void StartRecordingAsAsked() {
  std::string error;
  if (!sdl.settings.recordPath.empty()) {
    if (!StartRecording(sdl.settings.recordPath, error)) SayNotRecorded(error);
    return;
  }
  const std::string& folder = sdl.settings.replayFolder;
  if (folder.empty()) return;
  if (!MakeFolder(folder, error)) {
    SayNotRecorded(error);
    return;
  }
  // Room for this game among the last ones kept, the oldest going first.
  KeepNewest(folder, ".wbreplay", kKeptReplays - 1);
  if (!StartRecordingNew(folder, ReplayStem(), error)) SayNotRecorded(error);
}

void ReportReplay(int exitCode, const ReplayVerdict& verdict);

// A replay that goes on past the point where its recording ended, or whose game differs from
// its recording at a simulated minute, has gone another way. A cut one ends where it was cut.
void CheckReplayPoint() {
  ReplayVerdict verdict;
  if (!ReplayVerdictHere(verdict)) return;
  host::Stop();
  if (verdict.kind == ReplayVerdictKind::Cut) ReportReplay(kExitReplayCut, verdict);
  std::fprintf(stderr, "wildblaze: %s\n", verdict.message.c_str());
  std::exit(verdict.exitCode);
}

// Shows the window's picture again as the replay's machine moves on: real time catches up.
void FollowReplay() {
  if (sdl.mode != Mode::Replay) return;
  const uint64_t now = Now();
  PollEvents();
  if (PresentDue(now)) Present(now);
  KeepInStep(now);
}

// An input point of a replayed game: the replay's own, then the window follows it. False in a
// live game, where the host's own devices bring the input.
bool AsReplayed(void (*replayedWait)(uint64_t), uint64_t deadline) {
  if (sdl.mode == Mode::Live) return false;
  TakeEndingSignal();
  replayedWait(deadline);
  CheckReplayPoint();
  FollowReplay();
  return true;
}

// The replay's end: what it ended with, its digest and, when asked, its last screen. A cut
// replay ends here with kExitReplayCut, one that ended unlike its recording with 2.
void ReportReplay(int exitCode, const ReplayVerdict& verdict) {
  const uint64_t screen = ScreenDigest(), state = StateDigest();
  const bool cut = verdict.kind == ReplayVerdictKind::Cut;
  if (cut) {
    std::printf("replay: the recording was cut after %.1f s of machine time\n",
                static_cast<double>(MachineMicros()) / 1e6);
  } else {
    std::printf("replay: the game ended with exit code %d after %.1f s of machine time\n", exitCode,
                static_cast<double>(MachineMicros()) / 1e6);
  }
  std::printf("%s\n", DigestLine(screen, state).c_str());
  bool pictureLost = false;
  if (!sdl.settings.screenshot.empty()) {
    ComposeLastPicture(*sdl.frame);
    const ComposedFrame& frame = *sdl.frame;
    IndexedImage image;
    image.width = frame.width;
    image.height = frame.height;
    for (int y = 0; y < frame.height; ++y) {
      image.pixels.insert(image.pixels.end(), frame.pixels[y], frame.pixels[y] + frame.width);
    }
    image.colours.assign(frame.colours, frame.colours + 256);
    std::string error;
    if (WriteIndexedPng(image, sdl.settings.screenshot, error)) {
      std::printf("the last screen: %s\n", sdl.settings.screenshot.c_str());
    } else {
      std::fprintf(stderr, "wildblaze: no picture of the last screen: %s\n", error.c_str());
      pictureLost = true;
    }
  }
  std::fflush(stdout);
  if (verdict.kind != ReplayVerdictKind::AsRecorded) {
    std::fprintf(stderr, "wildblaze: %s\n", verdict.message.c_str());
    std::exit(verdict.exitCode);
  }
  if (pictureLost) std::exit(kExitFileLost);
}

namespace host {

void Start(const LaunchSettings& settings) {
  if (sdl.started) return;
  sdl.settings = settings;
  sdl.palette = settings.palette;
  if (!settings.replayPath.empty()) {
    Replay replay = LoadReplay(settings.replayPath);
    SetReplayEnvironment(replay);
    sdl.mode = settings.windowless ? Mode::Windowless : Mode::Replay;
    if (sdl.mode == Mode::Windowless) {
      sdl.frame = std::make_unique<ComposedFrame>();
      sdl.started = true;
      MouseHostSetPresent(true);
      PowerOnMachine();
      PowerOnInput();
      StartReplay(std::move(replay));
      return;
    }
    sdl.replay = std::move(replay);
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // Ctrl-C in the terminal or a kill ends the program at once, as for any other program;
  // SDL would turn them into a close request, which the title screen takes for a key.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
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
  const Uint32 flags =
      SDL_WINDOW_RESIZABLE | (settings.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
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
  sdl.started = true;
  MouseHostSetPresent(true);
  SetClockReadsPerSecond(settings.clockReadsPerSecond != 0 ? settings.clockReadsPerSecond
                                                           : kDefaultClockReadsPerSecond);
  // The emulated machine's environment; a replay brings the one it was recorded in.
  if (sdl.mode == Mode::Live) setenv("BLASTER", settings.blaster.c_str(), 1);
  PowerOnMachine();
  PowerOnInput();
  PacerAnchor(sdl.pacer, Now(), MachineMicros());
  if (sdl.mode == Mode::Replay) {
    StartReplay(std::move(sdl.replay));
  } else {
    StartRecordingAsAsked();
  }
  ShowInTitle();
}

void Stop() {
  if (!sdl.started) return;
  sdl.started = false;
  if (sdl.mode == Mode::Windowless) return;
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

uint64_t TimeOfDayMicros() {
  timespec precise{};
  clock_gettime(CLOCK_REALTIME, &precise);
  tm local{};
  localtime_r(&precise.tv_sec, &local);
  return (static_cast<uint64_t>(local.tm_hour) * 3600 + local.tm_min * 60 + local.tm_sec) *
             1000000 +
         static_cast<uint64_t>(precise.tv_nsec / 1000);
}

void Pump() {
  if (!sdl.started || AsReplayed([](uint64_t) { ReplayPump(); }, 0)) return;
  BeginInputPoint();
  const uint64_t now = Now();
  if (now - sdl.lastPollAt >= kPollMicros) PollEvents();
  if (PresentDue(now)) Present(now);
  KeepInStep(now);
}

void WaitUntil(uint64_t deadlineMicros) {
  if (!sdl.started || AsReplayed(ReplayWaitUntil, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, false);
}

void WaitForInput(uint64_t deadlineMicros) {
  if (!sdl.started || AsReplayed(ReplayWaitForInput, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, true);
}

void WaitForFrame() {
  if (!sdl.started) return;
  const uint64_t retrace = (MachineMicros() / kRetraceMicros + 1) * kRetraceMicros;
  if (!AsReplayed(ReplayWaitUntil, retrace)) {
    BeginInputPoint();
    Wait(retrace, false);
  }
  if (sdl.mode != Mode::Windowless) Present(Now());
}

bool StartSound(const std::string&, const uint8_t* wav, size_t size, uint64_t lengthMicros) {
  if (!sdl.started || sdl.mode == Mode::Windowless || !OpenAudio()) return false;
  StopSound();
  if (!QueueWav(wav, size)) return false;
  audio.playing = true;
  audio.endsAt = MachineMicros() + lengthMicros;
  return true;
}

void StopSound() {
  if (audio.device != 0) SDL_ClearQueuedAudio(audio.device);
  audio.playing = false;
}

void ReportWritten(const std::string& path) {
  sdl.lastReport = path;
}

void Exit(int exitCode, const std::string& output) {
  FinishRecording(exitCode);
  Stop();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (Replaying()) ReportReplay(exitCode, ReplayVerdictAtExit(exitCode));
  // The game's own end, but not the file the player asked for: the code says so. A game is
  // never stopped for it, nor is the default folder's recording an answer of the program's.
  if (exitCode == 0 && !sdl.settings.recordPath.empty() && RecordingFailed()) {
    exitCode = kExitFileLost;
  }
  RaiseEndingSignal();
  std::exit(exitCode);
}

}  // namespace host
