// The window's gamepads: each controller plugged in drives the game's pointer and buttons, the
// speed, and the port's menu.
//
// What a pad does reaches the game as a mouse's would: pointer moves and button presses, so a
// recording keeps it as pointer and buttons, and its replay needs no pad. The stick moves the
// pointer by how long it is held, so the pads are read at every poll as well as by their events.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/mouse.h"
#include "presentation/pointer_glide.h"
#include "session/host_session.h"
#include "session/pacing.h"
#include "session/port.h"

namespace sdl_host {

namespace {

// The game's buttons a pad holds: the left (A) and the right (B).
constexpr int kPadButtons = 2;

// The menu's moves repeat while the d-pad or the stick is held that way, as a key's would.
constexpr uint64_t kMenuRepeatAfterMicros = 400000;
constexpr uint64_t kMenuRepeatEveryMicros = 120000;
// The stick moves in the menu only leaned well over: its rest never wanders there.
constexpr double kMenuLean = 0.5;

struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;
  bool gameHolds[kPadButtons] = {};  // a button the game has seen go down, and not yet up
  // The d-pad: what is held, and what was pressed since the last poll (a tap between two polls
  // still moves a pixel).
  int padX = 0, padY = 0;
  int tappedX = 0, tappedY = 0;
  PointerGlide glide;
  bool menuMoving = false;
  MenuMove menuMove = MenuMove::Up;
  uint64_t menuRepeatAt = 0;
};

std::vector<Pad> pads;

Pad* PadOf(SDL_JoystickID id) {
  for (Pad& pad : pads) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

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

void Forget(SDL_JoystickID id, bool release) {
  for (auto it = pads.begin(); it != pads.end(); ++it) {
    if (it->id != id) continue;
    if (release) LetGoOfTheGame(*it);
    if (release && it->controller != nullptr) SDL_GameControllerClose(it->controller);
    pads.erase(it);
    return;
  }
}

void Plugged(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (PadOf(id) != nullptr) {
    // Opened twice (at start, and by its event): SDL counts the openings.
    SDL_GameControllerClose(controller);
    return;
  }
  Pad pad;
  pad.id = id;
  pad.controller = controller;
  pads.push_back(pad);
}

// A window closed and opened again has a fresh SDL: the old pads are gone with it, without a
// word, and the machine that saw their buttons with them.
void DropStalePads() {
  std::erase_if(pads, [](const Pad& pad) {
    return SDL_GameControllerFromInstanceID(pad.id) != pad.controller;
  });
}

// The speed one step down or up the speed-ups, stopping at either end.
void StepSpeed(int by) {
  const unsigned* at = std::find(std::begin(kSpeedUps), std::end(kSpeedUps), SpeedUp());
  const int index = at == std::end(kSpeedUps) ? 0 : static_cast<int>(at - std::begin(kSpeedUps));
  const int next = std::clamp(index + by, 0, static_cast<int>(std::size(kSpeedUps)) - 1);
  if (next != index) SetSpeedUp(kSpeedUps[next]);
}

void DpadButton(Pad& pad, uint8_t button, bool down) {
  int* axis =
      button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT
          ? &pad.padX
          : &pad.padY;
  int* tapped = axis == &pad.padX ? &pad.tappedX : &pad.tappedY;
  const int way =
      button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_UP ? -1 : 1;
  if (down) {
    *axis = way;
    *tapped = way;
  } else if (*axis == way) {
    *axis = 0;
  }
}

void Button(Pad& pad, uint8_t button, bool down) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      DpadButton(pad, button, down);
      return;
    default:
      break;
  }
  if (PortMenuOpen()) {
    // A button the game saw go down and the menu sees let go is owed to the game: it comes up
    // there once the menu has closed (ReleaseOwed).
    if (!down) return;
    if (button == SDL_CONTROLLER_BUTTON_A) MoveInPortMenu(MenuMove::Choose);
    if (button == SDL_CONTROLLER_BUTTON_B) MoveInPortMenu(MenuMove::Back);
    if (button == SDL_CONTROLLER_BUTTON_START) ClosePortMenu();
    return;
  }
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: {
      // A pad has no keys, and the title picture waits for one: A's click is a key too, as a
      // tap on the page is. The game reads no other key than Ctrl-Q. A press the menu took is
      // no click of the game's.
      const bool clicked = !down && pad.gameHolds[0];
      GameButton(pad, 0, down);
      if (clicked) DeliverHostInput({InputKind::Key, ' ', 0});
      break;
    }
    case SDL_CONTROLLER_BUTTON_B:
      GameButton(pad, 1, down);
      break;
    case SDL_CONTROLLER_BUTTON_START:
      if (!down) break;
      // The game is held from here: it must not be left with a button down it will never see
      // come up.
      for (Pad& each : pads) LetGoOfTheGame(each);
      OpenPortMenu();
      break;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      if (down) StepSpeed(-1);
      break;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      if (down) StepSpeed(1);
      break;
    default:
      break;
  }
}

// The game's buttons the pad let go while the menu held the game: the game hears nothing then,
// and would wait for ever on a button down.
void ReleaseOwed(Pad& pad) {
  if (pad.gameHolds[0] && !SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_A)) {
    GameButton(pad, 0, false);
  }
  if (pad.gameHolds[1] && !SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_B)) {
    GameButton(pad, 1, false);
  }
}

double Axis(const Pad& pad, SDL_GameControllerAxis axis) {
  return std::max(-1.0, SDL_GameControllerGetAxis(pad.controller, axis) / 32767.0);
}

// The menu's way the pad is held: the d-pad's, else the stick's where it leans well over.
bool MenuWay(const Pad& pad, int x, int y, MenuMove& move) {
  if (x == 0 && y == 0) {
    const double sx = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                 sy = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    if (std::max(std::abs(sx), std::abs(sy)) < kMenuLean) return false;
    if (std::abs(sx) > std::abs(sy)) {
      x = sx > 0 ? 1 : -1;
    } else {
      y = sy > 0 ? 1 : -1;
    }
  }
  move = y < 0 ? MenuMove::Up : y > 0 ? MenuMove::Down : x < 0 ? MenuMove::Left : MenuMove::Right;
  return true;
}

void MoveInMenu(Pad& pad, int x, int y, uint64_t now) {
  MenuMove move{};
  if (!MenuWay(pad, x, y, move)) {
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

void Glide(Pad& pad, int x, int y, uint64_t now) {
  pad.menuMoving = false;
  GlideControls controls;
  controls.stickX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  controls.stickY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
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
  if (HostSessionMode() == SessionMode::Live) {
    MoveDesktopPointer(MousePointer().x, MousePointer().y);
  }
}

}  // namespace

void HandleGamepadEvent(const SDL_Event& event) {
  DropStalePads();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Plugged(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Pulled out with a button down: the game sees it come up, never a button stuck down.
      Forget(event.cdevice.which, true);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (Pad* pad = PadOf(event.cbutton.which)) {
        Button(*pad, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      break;
    default:
      break;
  }
}

void PollGamepads() {
  DropStalePads();
  if (pads.empty()) return;
  const uint64_t now = Now();
  const bool menu = PortMenuOpen();
  for (Pad& pad : pads) {
    const int x = pad.padX != 0 ? pad.padX : pad.tappedX;
    const int y = pad.padY != 0 ? pad.padY : pad.tappedY;
    pad.tappedX = pad.tappedY = 0;
    if (menu) {
      // The pointer's glide stops with the menu over the game.
      pad.glide.Stop();
      MoveInMenu(pad, x, y, now);
    } else {
      ReleaseOwed(pad);
      Glide(pad, x, y, now);
    }
  }
}

bool GamepadsHeld() {
  for (const Pad& pad : pads) {
    if (pad.glide.Moving() || pad.menuMoving) return true;
  }
  return false;
}

}  // namespace sdl_host
