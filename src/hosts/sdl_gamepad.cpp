// The window's gamepads: each controller plugged in drives the game's pointer and buttons, the
// speed, and the port's menu (session/pad_play), read by its events and at every poll.
//
// The stick moves the pointer by how long it is held, so the pads are read at every poll as well
// as by their events.
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "hosts/sdl_window.h"
#include "machine/mouse.h"
#include "session/host_session.h"
#include "session/pad_play.h"

namespace sdl_host {

namespace {

// What the window knows of a pad besides what it does: its controller, and its d-pad as its
// events left it.
struct Pad {
  SDL_JoystickID id = -1;
  SDL_GameController* controller = nullptr;
  // The d-pad: what is held, and what was pressed since the last poll (a tap between two polls
  // still moves a pixel).
  int padX = 0, padY = 0;
  int tappedX = 0, tappedY = 0;
};

std::vector<Pad> pads;
PadPlay play;

Pad* PadOf(SDL_JoystickID id) {
  for (Pad& pad : pads) {
    if (pad.id == id) return &pad;
  }
  return nullptr;
}

void Forget(SDL_JoystickID id) {
  for (auto it = pads.begin(); it != pads.end(); ++it) {
    if (it->id != id) continue;
    // Pulled out with a button down: the game sees it come up, never a button stuck down.
    play.Unplugged(id, true);
    if (it->controller != nullptr) SDL_GameControllerClose(it->controller);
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
  play.Plugged(id);
}

// A window closed and opened again has a fresh SDL: the old pads are gone with it, without a
// word, and the machine that saw their buttons with them.
void DropStalePads() {
  std::erase_if(pads, [](const Pad& pad) {
    const bool stale = SDL_GameControllerFromInstanceID(pad.id) != pad.controller;
    if (stale) play.Unplugged(pad.id, false);
    return stale;
  });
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
    case SDL_CONTROLLER_BUTTON_A:
      return play.Button(pad.id, PadButton::A, down);
    case SDL_CONTROLLER_BUTTON_B:
      return play.Button(pad.id, PadButton::B, down);
    case SDL_CONTROLLER_BUTTON_START:
      return play.Button(pad.id, PadButton::Start, down);
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return play.Button(pad.id, PadButton::LeftShoulder, down);
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return play.Button(pad.id, PadButton::RightShoulder, down);
    default:
      return;
  }
}

double Axis(const Pad& pad, SDL_GameControllerAxis axis) {
  return std::max(-1.0, SDL_GameControllerGetAxis(pad.controller, axis) / 32767.0);
}

}  // namespace

void HandleGamepadEvent(const SDL_Event& event) {
  DropStalePads();
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Plugged(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      Forget(event.cdevice.which);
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
  for (Pad& pad : pads) {
    PadHeld held;
    held.padX = pad.padX != 0 ? pad.padX : pad.tappedX;
    held.padY = pad.padY != 0 ? pad.padY : pad.tappedY;
    pad.tappedX = pad.tappedY = 0;
    held.stickX = Axis(pad, SDL_CONTROLLER_AXIS_LEFTX);
    held.stickY = Axis(pad, SDL_CONTROLLER_AXIS_LEFTY);
    held.a = SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_A) != 0;
    held.b = SDL_GameControllerGetButton(pad.controller, SDL_CONTROLLER_BUTTON_B) != 0;
    if (play.Poll(pad.id, held, now) && HostSessionMode() == SessionMode::Live) {
      MoveDesktopPointer(MousePointer().x, MousePointer().y);
    }
  }
}

bool GamepadsHeld() {
  return play.Moving();
}

}  // namespace sdl_host
