// The window's events: the player's mouse and keys for the game, the port's own keys (the
// function keys, as the player has chosen them), the port's menu, and the window's focus.
#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/palettes.h"
#include "session/child_process.h"
#include "session/host_session.h"
#include "session/pacing.h"
#include "session/port.h"
#include "session/replay.h"
#include "session/screenshot.h"

namespace sdl_host {

namespace {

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

// A function key as the port names it; false for any other key.
bool PortKeyOf(SDL_Keycode code, PortKey& key) {
  if (code < SDLK_F1 || code > SDLK_F12) return false;
  key = static_cast<PortKey>(code - SDLK_F1);
  return true;
}

// Window pixels to the output's, which differ on high-density displays.
void WindowToOutput(int windowX, int windowY, int& x, int& y) {
  int outputWidth = 0, outputHeight = 0, windowWidth = 0, windowHeight = 0;
  OutputSize(outputWidth, outputHeight);
  SDL_GetWindowSize(sdl.window, &windowWidth, &windowHeight);
  x = windowWidth > 0 ? static_cast<int>(int64_t{windowX} * outputWidth / windowWidth) : windowX;
  y = windowHeight > 0 ? static_cast<int>(int64_t{windowY} * outputHeight / windowHeight) : windowY;
}

// While the menu is open it has the keyboard and the mouse: nothing reaches the game.
void MenuEvent(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN) {
    switch (event.key.keysym.sym) {
      case SDLK_UP:
        return MoveInPortMenu(MenuMove::Up);
      case SDLK_DOWN:
        return MoveInPortMenu(MenuMove::Down);
      case SDLK_LEFT:
        return MoveInPortMenu(MenuMove::Left);
      case SDLK_RIGHT:
        return MoveInPortMenu(MenuMove::Right);
      case SDLK_RETURN:
      case SDLK_KP_ENTER:
        if (!event.key.repeat) MoveInPortMenu(MenuMove::Choose);
        return;
      case SDLK_ESCAPE:
      case SDLK_BACKSPACE:
        if (!event.key.repeat) MoveInPortMenu(MenuMove::Back);
        return;
      default:
        return;
    }
  }
  int x = 0, y = 0;
  if (event.type == SDL_MOUSEMOTION) {
    WindowToOutput(event.motion.x, event.motion.y, x, y);
    PointInPortMenu(x, y, false);
  } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
    WindowToOutput(event.button.x, event.button.y, x, y);
    PointInPortMenu(x, y, true);
  }
}

// Only a real change of the focus counts: a window that never had it (a test's dummy driver)
// has not lost it, and must not hold the game.
void FocusEvent(const SDL_WindowEvent& window) {
  if (sdl.window == nullptr || window.windowID != SDL_GetWindowID(sdl.window)) return;
  if (window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    sdl.hadFocus = true;
    HostFocusChanged(true);
  } else if (window.event == SDL_WINDOWEVENT_FOCUS_LOST && sdl.hadFocus) {
    HostFocusChanged(false);
  }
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
    if (!key.repeat) DoPortAction(PortAction::FullScreen);
    return;
  }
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

// The port's own keys and states first: a replay's verdict on show ends at the player's first
// key, click or close; a function key the port has an action for is the port's; the menu, while
// open, takes the keyboard and the mouse.
// The keys and buttons pressed on the menu: their releases are the menu's too, even once the
// press has closed it (a release alone would reach the game as the button's, or a key's).
struct MenuPresses {
  std::vector<SDL_Keycode> keys;
  uint32_t buttons = 0;
};
MenuPresses menuPresses;

bool ReleaseOfAMenuPress(const SDL_Event& event) {
  if (event.type == SDL_KEYUP) {
    auto& keys = menuPresses.keys;
    const auto found = std::find(keys.begin(), keys.end(), event.key.keysym.sym);
    if (found == keys.end()) return false;
    keys.erase(found);
    return true;
  }
  if (event.type == SDL_MOUSEBUTTONUP && event.button.button < 32) {
    const uint32_t bit = 1u << event.button.button;
    if (!(menuPresses.buttons & bit)) return false;
    menuPresses.buttons &= ~bit;
    return true;
  }
  return false;
}

void NoteMenuPress(const SDL_Event& event) {
  if (event.type == SDL_KEYDOWN && !event.key.repeat) {
    menuPresses.keys.push_back(event.key.keysym.sym);
  } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button < 32) {
    menuPresses.buttons |= 1u << event.button.button;
  }
}

bool PortEvent(const SDL_Event& event) {
  if (ReleaseOfAMenuPress(event)) return true;
  if (ReplayVerdictShowing()) {
    if (event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_QUIT) {
      DismissReplayVerdict();
    }
    return event.type != SDL_WINDOWEVENT;
  }
  PortKey key{};
  if (event.type == SDL_KEYDOWN && PortKeyOf(event.key.keysym.sym, key)) {
    if (event.key.repeat) return PortMenuOpen() || PortSettingsInEffect().keys.ActionOf(key);
    const bool wasOpen = PortMenuOpen();
    if (!TakePortKey(key)) return false;
    if (wasOpen || PortMenuOpen()) NoteMenuPress(event);
    return true;
  }
  if (!PortMenuOpen()) {
    // A click on the layer's own controls (a replay's timeline) is the port's, its release too.
    if (event.type != SDL_MOUSEBUTTONDOWN || event.button.button != SDL_BUTTON_LEFT) return false;
    int x = 0, y = 0;
    WindowToOutput(event.button.x, event.button.y, x, y);
    if (!ClickOnLayer(x, y)) return false;
    NoteMenuPress(event);
    return true;
  }
  NoteMenuPress(event);
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
      MenuEvent(event);
      return true;
    default:
      return false;
  }
}

void HandleEvent(const SDL_Event& event) {
  if (PortEvent(event)) return;
  switch (event.type) {
    case SDL_QUIT:

      // The close button ends the program at any moment, as any window's does; Ctrl-Q stays
      // the game's own key, which on the title picture only ends the title. A game held for the
      // menu or the focus goes on to take it.
      if (HostSessionMode() != SessionMode::Live) StopWatching();
      ClosePortMenu();
      if (GameHeld()) HostFocusChanged(true);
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
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      HandleGamepadEvent(event);
      break;
    case SDL_WINDOWEVENT:
      FocusEvent(event.window);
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
  PollGamepads();
  // Over the menu the player points with the desktop's own pointer; over the game, the game
  // draws its own.
  static bool pointerShown = false;
  if (PortWantsPointer() != pointerShown && sdl.window != nullptr) {
    pointerShown = PortWantsPointer();
    SDL_ShowCursor(pointerShown ? SDL_ENABLE : SDL_DISABLE);
  }
}

// The screen as the window shows it, saved as a picture.
void SaveScreenshot() {
  ComposeFrame(*sdl.frame);
  ApplyPresentationPalette(*sdl.frame, ShownPalette());
  std::string said;
  if (::SaveScreenshot(FourByThree(*sdl.frame), SessionSettings().screenshotFolder, said)) {
    std::printf("screenshot: %s\n", said.c_str());
    std::fflush(stdout);
    SayOnScreen("screenshot saved: " + std::filesystem::path(said).filename().string());
  } else {
    std::fprintf(stderr, "wildblaze: no screenshot: %s\n", said.c_str());
    SayOnScreen("no screenshot: " + said);
  }
}

// The report of the last game, in the desktop's browser.
void OpenLastReport() {
  if (sdl.lastReport.empty()) {
    std::printf("no report yet: one is written when a game ends\n");
    std::fflush(stdout);
    SayOnScreen("no report yet: one is written when a game ends");
    return;
  }
  std::error_code error;
  const std::string url = FileUrl(std::filesystem::absolute(sdl.lastReport, error).string());
  const bool opened =
      SessionSettings().browserCommand.empty() ? SDL_OpenURL(url.c_str()) == 0 : RunBrowser(url);
  if (opened) {
    std::printf("the report opens in the browser: %s\n", sdl.lastReport.c_str());
    SayOnScreen("the report opens in the browser");
  } else {
    std::fprintf(stderr, "wildblaze: cannot open %s in a browser\n", url.c_str());
    SayOnScreen("cannot open the report in a browser");
  }
  std::fflush(stdout);
}

}  // namespace sdl_host
