// The page's gamepads: read at every poll through the Gamepad API, they drive the game's
// pointer and buttons, the speed and the port's menu as the window's pads do.
//
// What a pad does reaches the game as a mouse's would, pointer moves and button presses, so a
// recording keeps it as pointer and buttons and its replay needs no pad. The page has no events
// for pads: a press is a button seen held at this poll and not at the last.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "hosts/web_host.h"
#include "machine/mouse.h"
#include "presentation/pointer_glide.h"
#include "session/host_session.h"
#include "session/pacing.h"
#include "session/port.h"

// web/wildblaze_gamepad.js: up to capacity numbers, four a pad (its index, its buttons held as
// bits, its left stick across and down, -32767 to 32767); how many it wrote.
extern "C" int JsReadGamepads(int* state, int capacity);

namespace web_host {

namespace {

// The standard mapping's buttons.
enum PadButton {
  kA = 0,
  kB = 1,
  kLeftShoulder = 4,
  kRightShoulder = 5,
  kStart = 9,
  kUp = 12,
  kDown = 13,
  kLeft = 14,
  kRight = 15,
};
constexpr unsigned Bit(int button) {
  return 1u << button;
}

constexpr int kMostPads = 8;
constexpr int kPadButtons = 2;  // the game's left (A) and right (B)
// The menu's moves repeat while the d-pad or the stick is held that way, as a key's would.
constexpr uint64_t kMenuRepeatAfterMicros = 400000;
constexpr uint64_t kMenuRepeatEveryMicros = 120000;
// The stick moves in the menu only leaned well over: its rest never wanders there.
constexpr double kMenuLean = 0.5;

struct Pad {
  int index = -1;
  unsigned buttons = 0;  // as the last poll saw them
  bool gameHolds[kPadButtons] = {};
  PointerGlide glide;
  bool menuMoving = false;
  MenuMove menuMove = MenuMove::Up;
  uint64_t menuRepeatAt = 0;
};

std::vector<Pad> pads;

// The game's button goes down when the first pad presses it, and up when the last lets go.
void GameButton(Pad& pad, int button, bool down) {
  if (pad.gameHolds[button] == down) return;
  pad.gameHolds[button] = down;
  for (const Pad& other : pads) {
    if (&other != &pad && other.gameHolds[button]) return;
  }
  DeliverHostInput({InputKind::Button, static_cast<int16_t>(button), down});
}

void LetGoOfTheGame(Pad& pad) {
  for (int button = 0; button < kPadButtons; ++button) GameButton(pad, button, false);
  pad.glide.Stop();
}

void StepSpeed(int by) {
  const unsigned* at = std::find(std::begin(kSpeedUps), std::end(kSpeedUps), SpeedUp());
  const int index = at == std::end(kSpeedUps) ? 0 : static_cast<int>(at - std::begin(kSpeedUps));
  const int next = std::clamp(index + by, 0, static_cast<int>(std::size(kSpeedUps)) - 1);
  if (next != index) SetSpeedUp(kSpeedUps[next]);
}

// The buttons that went down (pressed) and up (released) since the last poll.
void Buttons(Pad& pad, unsigned pressed, unsigned released) {
  if (PortMenuOpen()) {
    // A button the game saw go down and the menu sees let go is owed to the game: it comes up
    // there once the menu has closed.
    if (pressed & Bit(kA)) MoveInPortMenu(MenuMove::Choose);
    if (pressed & Bit(kB)) MoveInPortMenu(MenuMove::Back);
    if (pressed & Bit(kStart)) ClosePortMenu();
    return;
  }
  if (released & Bit(kA)) {
    // A pad has no keys, and the title picture waits for one: A's click is a key too, as a
    // tap on the page is. A press the menu took is no click of the game's.
    const bool clicked = pad.gameHolds[0];
    GameButton(pad, 0, false);
    if (clicked) DeliverHostInput({InputKind::Key, ' ', 0});
  }
  if (released & Bit(kB)) GameButton(pad, 1, false);
  if (pressed & Bit(kA)) GameButton(pad, 0, true);
  if (pressed & Bit(kB)) GameButton(pad, 1, true);
  if (pressed & Bit(kLeftShoulder)) StepSpeed(-1);
  if (pressed & Bit(kRightShoulder)) StepSpeed(1);
  if (pressed & Bit(kStart)) {
    // The game is held from here: it must not be left with a button down it will never see
    // come up.
    for (Pad& each : pads) LetGoOfTheGame(each);
    OpenPortMenu();
  }
}

// The menu's way the pad is held: the d-pad's, else the stick's where it leans well over.
bool MenuWay(int x, int y, double stickX, double stickY, MenuMove& move) {
  if (x == 0 && y == 0) {
    if (std::max(std::abs(stickX), std::abs(stickY)) < kMenuLean) return false;
    if (std::abs(stickX) > std::abs(stickY)) {
      x = stickX > 0 ? 1 : -1;
    } else {
      y = stickY > 0 ? 1 : -1;
    }
  }
  move = y < 0 ? MenuMove::Up : y > 0 ? MenuMove::Down : x < 0 ? MenuMove::Left : MenuMove::Right;
  return true;
}

void MoveInMenu(Pad& pad, int x, int y, double stickX, double stickY, uint64_t now) {
  MenuMove move{};
  if (!MenuWay(x, y, stickX, stickY, move)) {
    pad.menuMoving = false;
    return;
  }
  if (!pad.menuMoving || move != pad.menuMove) {
    pad.menuMoving = true;
    pad.menuMove = move;
    pad.menuRepeatAt = now + kMenuRepeatAfterMicros;
    MoveInPortMenu(move);
  } else if (now >= pad.menuRepeatAt) {
    pad.menuRepeatAt = now + kMenuRepeatEveryMicros;
    MoveInPortMenu(move);
  }
}

void Glide(Pad& pad, int x, int y, double stickX, double stickY, uint64_t now) {
  pad.menuMoving = false;
  GlideControls controls;
  controls.stickX = stickX;
  controls.stickY = stickY;
  controls.padX = x;
  controls.padY = y;
  const GlideStep step = pad.glide.Step(controls, now);
  if (step.dx == 0 && step.dy == 0) return;
  // From where the game has its pointer, as the arrow keys move it: the driver keeps it in
  // the panel's range, and a move back from past an edge is at once a move.
  const MousePointerShape pointer = MousePointer();
  DeliverHostInput({InputKind::Move,
                    static_cast<int16_t>(std::clamp(pointer.x + step.dx, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(pointer.y + step.dy, -32768, 32767))});
}

}  // namespace

void PollGamepads() {
  int state[4 * kMostPads];
  const int count = std::clamp(JsReadGamepads(state, static_cast<int>(std::size(state))), 0,
                               static_cast<int>(std::size(state))) /
                    4;
  // A pad gone from the page lets go of what it held: the game never waits on a button down.
  for (auto it = pads.begin(); it != pads.end();) {
    bool there = false;
    for (int i = 0; i < count; ++i) there = there || state[4 * i] == it->index;
    if (there) {
      ++it;
      continue;
    }
    LetGoOfTheGame(*it);
    it = pads.erase(it);
  }
  const uint64_t now = Now();
  for (int i = 0; i < count; ++i) {
    const int* read = state + 4 * i;
    auto found = std::find_if(pads.begin(), pads.end(),
                              [&](const Pad& pad) { return pad.index == read[0]; });
    if (found == pads.end()) {
      Pad pad;
      pad.index = read[0];
      pads.push_back(pad);
      found = pads.end() - 1;
    }
    Pad& pad = *found;
    const auto buttons = static_cast<unsigned>(read[1]) & 0xFFFFu;
    const unsigned changed = buttons ^ pad.buttons;
    pad.buttons = buttons;
    Buttons(pad, changed & buttons, changed & ~buttons);
    const int x = (buttons & Bit(kRight) ? 1 : 0) - (buttons & Bit(kLeft) ? 1 : 0);
    const int y = (buttons & Bit(kDown) ? 1 : 0) - (buttons & Bit(kUp) ? 1 : 0);
    const double stickX = std::clamp(read[2] / 32767.0, -1.0, 1.0);
    const double stickY = std::clamp(read[3] / 32767.0, -1.0, 1.0);
    if (PortMenuOpen()) {
      // The pointer's glide stops with the menu over the game.
      pad.glide.Stop();
      MoveInMenu(pad, x, y, stickX, stickY, now);
    } else {
      // The game's buttons the pad let go while the menu held the game, which heard nothing.
      if (pad.gameHolds[0] && !(buttons & Bit(kA))) GameButton(pad, 0, false);
      if (pad.gameHolds[1] && !(buttons & Bit(kB))) GameButton(pad, 1, false);
      Glide(pad, x, y, stickX, stickY, now);
    }
  }
}

}  // namespace web_host
