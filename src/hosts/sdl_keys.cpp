// The window's events: the player's mouse and keys for the game, and the port's own keys
// (speed, palette, screenshot, report, full screen, the pointer on the keyboard).
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "hosts/sdl_window.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/palettes.h"
#include "session/child_process.h"
#include "session/host_session.h"
#include "session/pacing.h"
#include "session/replay.h"
#include "session/screenshot.h"

namespace sdl_host {

namespace {

// F10: the next palette. The game never sees the key.
bool PaletteKey(SDL_Keycode code) {
  if (code != SDLK_F10) return false;
  ShowNextPalette();
  sdl.exposed = true;
  return true;
}

// F5 to F9: 1x, 2x, 4x, 8x and 16x real time. The game never sees these keys.
bool SpeedKey(SDL_Keycode code) {
  if (code < SDLK_F5 || code > SDLK_F9) return false;
  SetSpeedUp(kSpeedUps[code - SDLK_F5]);
  return true;
}

// F12: the screen as the window shows it, saved as a picture. The game never sees the key.
bool ScreenshotKey(SDL_Keycode code) {
  if (code != SDLK_F12) return false;
  ComposeFrame(*sdl.frame);
  ApplyPresentationPalette(*sdl.frame, ShownPalette());
  std::string said;
  if (SaveScreenshot(FourByThree(*sdl.frame), SessionSettings().screenshotFolder, said)) {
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
  const std::string& command = SessionSettings().browserCommand;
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
      SessionSettings().browserCommand.empty() ? SDL_OpenURL(url.c_str()) == 0 : RunBrowser(url);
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
  if (HostSessionMode() != SessionMode::Live) return;
  if (x < 0 || y < 0 || x >= VideoModeWidth() || y >= VideoModeHeight()) return;
  const MousePointerShape pointer = MousePointer();
  if (pointer.x != x || pointer.y != y) MoveDesktopPointer(pointer.x, pointer.y);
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
    if (!key.repeat && !(key.keysym.mod & KMOD_ALT)) DeliverHostInput({InputKind::Button, 0, down});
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
  DeliverHostInput({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
  if (HostSessionMode() == SessionMode::Live) {
    MoveDesktopPointer(MousePointer().x, MousePointer().y);
  }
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
  if ((modifiers & KMOD_CTRL) && code == SDLK_q && HostSessionMode() != SessionMode::Live) {
    StopWatching();
  }
  if ((modifiers & KMOD_CTRL) && code >= SDLK_a && code <= SDLK_z) {
    DeliverHostInput({InputKind::Key, static_cast<int16_t>(code - SDLK_a + 1), 0});
    return;
  }
  switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      DeliverHostInput({InputKind::Key, 13, 0});
      return;
    case SDLK_ESCAPE:
      DeliverHostInput({InputKind::Key, 27, 0});
      return;
    case SDLK_BACKSPACE:
      DeliverHostInput({InputKind::Key, 8, 0});
      return;
    case SDLK_TAB:
      DeliverHostInput({InputKind::Key, 9, 0});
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
      DeliverHostInput({InputKind::ExtendedKey, extended.scan, 0});
      return;
    }
  }
}

void HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The close button ends the program at any moment, as any window's does; Ctrl-Q stays
      // the game's own key, which on the title picture only ends the title.
      if (HostSessionMode() != SessionMode::Live) StopWatching();
      DeliverHostInput({InputKind::SwitchOff, 0, 0});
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
        if (character >= 32 && character <= 126) DeliverHostInput({InputKind::Key, character, 0});
      }
      break;
    case SDL_MOUSEMOTION: {
      int x = 0, y = 0;
      WindowToScreen(event.motion.x, event.motion.y, x, y);
      DeliverHostInput({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
      KeepPointersTogether(x, y);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int x = 0, y = 0;
      WindowToScreen(event.button.x, event.button.y, x, y);
      DeliverHostInput({InputKind::Move, static_cast<int16_t>(x), static_cast<int16_t>(y)});
      const int16_t button = event.button.button == SDL_BUTTON_LEFT     ? 0
                             : event.button.button == SDL_BUTTON_RIGHT  ? 1
                             : event.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                        : -1;
      if (button >= 0)
        DeliverHostInput({InputKind::Button, button, event.type == SDL_MOUSEBUTTONDOWN});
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

}  // namespace

void PollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
}

}  // namespace sdl_host
