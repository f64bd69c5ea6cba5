// What a gamepad does for the game and for the port's menu, on every host.
#include "session/pad_play.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "machine/mouse.h"
#include "session/host_session.h"
#include "session/pacing.h"

namespace {

// The menu's moves repeat while the d-pad or the stick is held that way, as a key's would.
constexpr uint64_t kMenuRepeatAfterMicros = 400000;
constexpr uint64_t kMenuRepeatEveryMicros = 120000;
// The stick moves in the menu only leaned well over: its rest never wanders there.
constexpr double kMenuLean = 0.5;

// The speed one step down or up the speed-ups, stopping at either end.
void StepSpeed(int by) {
  const unsigned* at = std::find(std::begin(kSpeedUps), std::end(kSpeedUps), SpeedUp());
  const int index = at == std::end(kSpeedUps) ? 0 : static_cast<int>(at - std::begin(kSpeedUps));
  const int next = std::clamp(index + by, 0, static_cast<int>(std::size(kSpeedUps)) - 1);
  if (next != index) SetSpeedUp(kSpeedUps[next]);
}

// The menu's way the pad is held: the d-pad's, else the stick's where it leans well over.
bool MenuWay(const PadHeld& held, MenuMove& move) {
  int x = held.padX, y = held.padY;
  if (x == 0 && y == 0) {
    if (std::max(std::abs(held.stickX), std::abs(held.stickY)) < kMenuLean) return false;
    if (std::abs(held.stickX) > std::abs(held.stickY)) {
      x = held.stickX > 0 ? 1 : -1;
    } else {
      y = held.stickY > 0 ? 1 : -1;
    }
  }
  move = y < 0 ? MenuMove::Up : y > 0 ? MenuMove::Down : x < 0 ? MenuMove::Left : MenuMove::Right;
  return true;
}

}  // namespace

PadPlay::Pad* PadPlay::Find(int id) {
  for (Pad& pad : pads_) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

bool PadPlay::Has(int id) const {
  return std::any_of(pads_.begin(), pads_.end(), [&](const Pad& pad) { return pad.id == id; });
}

void PadPlay::Plugged(int id) {
  if (Has(id)) return;
  Pad pad;
  pad.id = id;
  pads_.push_back(pad);
}

void PadPlay::Unplugged(int id, bool letGo) {
  Pad* pad = Find(id);
  if (pad == nullptr) return;
  if (letGo) LetGoOfTheGame(*pad);
  std::erase_if(pads_, [&](const Pad& each) { return each.id == id; });
}

// The game's button goes down when the first pad presses it, and up when the last lets go.
void PadPlay::GameButton(Pad& pad, int button, bool down) {
  if (pad.gameHolds[button] == down) return;
  pad.gameHolds[button] = down;
  for (const Pad& other : pads_) {
    if (&other != &pad && other.gameHolds[button]) return;
  }
  DeliverHostInput({InputKind::Button, static_cast<int16_t>(button), down});
}

void PadPlay::LetGoOfTheGame(Pad& pad) {
  for (int button = 0; button < kGameButtons; ++button) GameButton(pad, button, false);
  pad.glide.Stop();
}

void PadPlay::Button(int id, PadButton button, bool down) {
  Pad* found = Find(id);
  if (found == nullptr) return;
  Pad& pad = *found;
  if (PortMenuOpen()) {
    // A button the game saw go down and the menu sees let go is owed to the game: it comes up
    // there once the menu has closed (Poll).
    if (!down) return;
    if (button == PadButton::A) MoveInPortMenu(MenuMove::Choose);
    if (button == PadButton::B) MoveInPortMenu(MenuMove::Back);
    if (button == PadButton::Start) ClosePortMenu();
    return;
  }
  switch (button) {
    case PadButton::A: {
      // A pad has no keys, and the title picture waits for one: A's click is a key too, as a
      // tap on the page is. The game reads no other key than Ctrl-Q. A press the menu took is
      // no click of the game's.
      const bool clicked = !down && pad.gameHolds[0];
      GameButton(pad, 0, down);
      if (clicked) DeliverHostInput({InputKind::Key, ' ', 0});
      break;
    }
    case PadButton::B:
      GameButton(pad, 1, down);
      break;
    case PadButton::Start:
      if (!down) break;
      // The game is held from here: it must not be left with a button down it will never see
      // come up.
      for (Pad& each : pads_) LetGoOfTheGame(each);
      OpenPortMenu();
      break;
    case PadButton::LeftShoulder:
      if (down) StepSpeed(-1);
      break;
    case PadButton::RightShoulder:
      if (down) StepSpeed(1);
      break;
  }
}

void PadPlay::MoveInMenu(Pad& pad, const PadHeld& held, uint64_t now) {
  MenuMove move{};
  if (!MenuWay(held, move)) {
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

bool PadPlay::Glide(Pad& pad, const PadHeld& held, uint64_t now) {
  pad.menuMoving = false;
  GlideControls controls;
  controls.stickX = held.stickX;
  controls.stickY = held.stickY;
  controls.padX = held.padX;
  controls.padY = held.padY;
  const GlideStep step = pad.glide.Step(controls, now);
  if (step.dx == 0 && step.dy == 0) return false;
  // From where the game has its pointer, as the arrow keys move it: the driver keeps it in
  // the panel's range, and a move back from past an edge is at once a move.
  const MousePointerShape pointer = MousePointer();
  DeliverHostInput({InputKind::Move,
                    static_cast<int16_t>(std::clamp(pointer.x + step.dx, -32768, 32767)),
                    static_cast<int16_t>(std::clamp(pointer.y + step.dy, -32768, 32767))});
  return true;
}

bool PadPlay::Poll(int id, const PadHeld& held, uint64_t nowMicros) {
  Pad* pad = Find(id);
  if (pad == nullptr) return false;
  if (PortMenuOpen()) {
    // The pointer's glide stops with the menu over the game.
    pad->glide.Stop();
    MoveInMenu(*pad, held, nowMicros);
    return false;
  }
  // The game's buttons the pad let go while the menu held the game, which heard nothing.
  if (pad->gameHolds[0] && !held.a) GameButton(*pad, 0, false);
  if (pad->gameHolds[1] && !held.b) GameButton(*pad, 1, false);
  return Glide(*pad, held, nowMicros);
}

bool PadPlay::Moving() const {
  return std::any_of(pads_.begin(), pads_.end(),
                     [](const Pad& pad) { return pad.glide.Moving() || pad.menuMoving; });
}
