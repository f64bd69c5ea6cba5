// The page's input: its queued events to the game, the mouse's motion and fingers to the pointer.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "hosts/web_host.h"
#include "hosts/web_page.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "session/host_session.h"
#include "session/port.h"

namespace web_host {

namespace {

// What the page queues, as its listeners in JsStart push them.
enum PageEvent {
  MouseMotion = 0,     // the mouse's movement x, y (1/256 device pixels)
  ButtonDown = 1,      // the DOM button
  ButtonUp = 2,        // the DOM button
  PointerAt = 3,       // page x, y (1/256 device pixels): where a finger or pen puts the pointer
  PageResized = 4,     // width, height (device pixels)
  CharacterKey = 5,    // the character the game reads
  ExtendedKey = 6,     // the scan code that follows a 0
  FunctionKey = 7,     // F1 to F12 as 0 to 11: the port's keys, never the game's
  MenuAsked = 8,       // the page's menu button, or two fingers tapped
  MenuPointer = 9,     // page x, y (device pixels) over the menu; 1 when it pressed there
  PointerStep = 10,    // an arrow key: dx, dy (-1, 0 or 1), 1 when the key repeats
  MenuKey = 11,        // a key of the menu's, as a MenuMove
  FocusChanged = 12,   // 1: the page is the player's again; 0: hidden or left for another
  ContinueTaken = 13,  // the page's CONTINUE
  LayerClick = 14,     // page x, y (device pixels): the left button pressed over the layer
};

int16_t ScreenCoordinate(int value) {
  return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

int MouseButtonOf(int domButton) {
  switch (domButton) {
    case 0:
      return 0;
    case 2:
      return 1;
    case 1:
      return 2;
    default:
      return -1;
  }
}

// The pointer goes to x, y from wherever it is: the driver keeps it in its range, and a move
// back from past an edge moves it back at once.
void MovePointerBy(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  const MousePointerShape pointer = MousePointer();
  DeliverHostInput(
      {InputKind::Move, ScreenCoordinate(pointer.x + dx), ScreenCoordinate(pointer.y + dy)});
}

// Whole screen pixels of rest, rounded to the nearest so that motion either way is alike.
int64_t TakeWholePixels(int64_t& rest, int64_t unit) {
  const int64_t shifted = rest + unit / 2;
  const int64_t whole = shifted >= 0 ? shifted / unit : -((-shifted + unit - 1) / unit);
  rest -= whole * unit;
  return whole;
}

void MouseMovedBy(int dx, int dy) {
  const int64_t unitX = int64_t{web.picture.width} * 256, unitY = int64_t{web.picture.height} * 256;
  if (unitX <= 0 || unitY <= 0) return;
  web.restX += int64_t{dx} * VideoModeWidth();
  web.restY += int64_t{dy} * VideoModeHeight();
  const int64_t stepX = TakeWholePixels(web.restX, unitX),
                stepY = TakeWholePixels(web.restY, unitY);
  MovePointerBy(static_cast<int>(std::clamp<int64_t>(stepX, -32768, 32767)),
                static_cast<int>(std::clamp<int64_t>(stepY, -32768, 32767)));
}

// The screen pixel under page point x, y (1/256 device pixels); outside the picture gives values
// outside the screen, which the driver clamps into its range.
void PointerTo(int x, int y) {
  const int64_t width = web.picture.width, height = web.picture.height;
  if (width <= 0 || height <= 0) return;
  const auto floorDiv = [](int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int64_t screenX =
      floorDiv((x - int64_t{web.picture.x} * 256) * VideoModeWidth(), width * 256);
  const int64_t screenY =
      floorDiv((y - int64_t{web.picture.y} * 256) * VideoModeHeight(), height * 256);
  DeliverHostInput(
      {InputKind::Move,
       ScreenCoordinate(static_cast<int>(std::clamp<int64_t>(screenX, -32768, 32767))),
       ScreenCoordinate(static_cast<int>(std::clamp<int64_t>(screenY, -32768, 32767)))});
}

// An arrow key: a pixel a tap, faster the longer it is held.
void ArrowStep(int dx, int dy, bool repeat) {
  web.arrowHeld = repeat ? std::min(web.arrowHeld + 1, 32) : 0;
  const int step = 1 + web.arrowHeld / 4;
  MovePointerBy(dx * step, dy * step);
}

// The keys the menu takes while it is open, as the game's keys arrive: the arrows, Enter, Esc.
bool MenuMoveOfKey(int kind, int code, MenuMove& move) {
  if (kind == CharacterKey) {
    if (code == 13) move = MenuMove::Choose;
    if (code == 27) move = MenuMove::Back;
    return code == 13 || code == 27;
  }
  switch (code) {
    case 0x48:
      move = MenuMove::Up;
      return true;
    case 0x50:
      move = MenuMove::Down;
      return true;
    case 0x4B:
      move = MenuMove::Left;
      return true;
    case 0x4D:
      move = MenuMove::Right;
      return true;
    default:
      return false;
  }
}

// With the menu open nothing reaches the game: its keys steer the menu (those the page sent
// before it knew of the menu too), and the pointer's motion and buttons are dropped.
void MenuEvent(int kind, int a, int b, int c) {
  MenuMove move{};
  switch (kind) {
    case MenuKey:
      if (a >= 0 && a <= static_cast<int>(MenuMove::Back)) {
        MoveInPortMenu(static_cast<MenuMove>(a));
      }
      break;
    case CharacterKey:
    case ExtendedKey:
      if (MenuMoveOfKey(kind, a, move)) MoveInPortMenu(move);
      break;
    case MenuPointer:
      PointInPortMenu(a, b, c != 0);
      break;
    default:
      break;
  }
}

}  // namespace

void ShowPointer() {
  const MousePointerShape pointer = MousePointer();
  const MouseRangeBox range = MouseRange();
  // The range counts as much as the place: the game sets one (after GO) where the pointer
  // already is, and the page's tests keep to the range they read.
  if (web.pointerShown && pointer.x == web.shownPointer.x && pointer.y == web.shownPointer.y &&
      range.xMin == web.shownRange.xMin && range.xMax == web.shownRange.xMax &&
      range.yMin == web.shownRange.yMin && range.yMax == web.shownRange.yMax) {
    return;
  }
  web.shownPointer = pointer;
  web.shownRange = range;
  web.pointerShown = true;
  JsShowPointer(pointer.x, pointer.y, range.xMin, range.xMax, range.yMin, range.yMax);
}

void ShowMenuState() {
  const bool open = PortMenuOpen();
  if (open == web.menuShown) return;
  web.menuShown = open;
  JsPortMenu(open ? 1 : 0);
}

void PollEvents() {
  for (;;) {
    if (web.nextEvent + 3 >= web.eventCount) {
      web.eventCount = JsTakeEvents(web.events, static_cast<int>(std::size(web.events)));
      web.nextEvent = 0;
      if (web.eventCount == 0) break;
    }
    const int* event = web.events + web.nextEvent;
    web.nextEvent += 4;
    const int a = event[1], b = event[2];
    bool button = false;
    if (event[0] == PageResized) {
      web.pageWidth = a;
      web.pageHeight = b;
      PlaceCanvas();
    } else if (event[0] == FocusChanged) {
      HostFocusChanged(a != 0);
    } else if (event[0] == FunctionKey) {
      if (a >= 0 && a < kPortKeyCount) TakePortKey(static_cast<PortKey>(a));
    } else if (event[0] == MenuAsked) {
      OpenPortMenu();
    } else if (event[0] == ContinueTaken) {
      TakeContinueOffer();
    } else if (event[0] == LayerClick && !PortMenuOpen()) {
      // Off the layer's timeline the press is no one's: a replay takes none of the player's.
      ClickOnLayer(a, b);
    } else if (PortMenuOpen()) {
      MenuEvent(event[0], a, b, event[3]);
    } else {
      switch (event[0]) {
        case MouseMotion:
          MouseMovedBy(a, b);
          break;
        case ButtonDown:
        case ButtonUp: {
          const int mouseButton = MouseButtonOf(a);
          button = mouseButton >= 0;
          if (button) {
            DeliverHostInput({InputKind::Button, static_cast<int16_t>(mouseButton),
                              static_cast<int16_t>(event[0] == ButtonDown)});
          }
          break;
        }
        case PointerAt:
          PointerTo(a, b);
          break;
        case PointerStep:
          ArrowStep(a, b, event[3] != 0);
          break;
        case CharacterKey:
          if (a == 17 && HostSessionMode() == SessionMode::Replay) LeaveReplay();  // Ctrl-Q
          DeliverHostInput({InputKind::Key, static_cast<int16_t>(a & 0xFF), 0});
          break;
        case ExtendedKey:
          DeliverHostInput({InputKind::ExtendedKey, static_cast<int16_t>(a & 0xFF), 0});
          break;
        default:
          break;
      }
    }
    ShowMenuState();
    // The driver reports a press where the pointer is when the game reads it: the moves
    // queued behind a click wait for the next poll, or the click would land where they end.
    if (button) break;
  }
  PollGamepads();
  ShowMenuState();
  ShowPointer();
}

}  // namespace web_host
