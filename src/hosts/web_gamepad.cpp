// The page's gamepads: read at every poll through the Gamepad API, they drive the game's
// pointer and buttons, the speed and the port's menu as the window's pads do (session/pad_play).
//
// The page has no events for pads: a press is a button seen held at this poll and not at the
// last.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "hosts/web_host.h"
#include "session/pad_play.h"

// web/wildblaze_gamepad.js: up to capacity numbers, four a pad (its index, its buttons held as
// bits, its left stick across and down, -32767 to 32767); how many it wrote.
extern "C" int JsReadGamepads(int* state, int capacity);

namespace web_host {

namespace {

// The standard mapping's buttons.
enum StandardButton {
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

struct Pad {
  int index = -1;
  unsigned buttons = 0;  // as the last poll saw them
};

std::vector<Pad> pads;
PadPlay play;

// The buttons that went up since the last poll, then those that went down: A let go and pressed
// again between two polls is a click and a fresh press.
void Buttons(const Pad& pad, unsigned pressed, unsigned released) {
  struct Mapped {
    int bit;
    PadButton button;
  };
  static constexpr Mapped kMapped[] = {
      {kA, PadButton::A},
      {kB, PadButton::B},
      {kLeftShoulder, PadButton::LeftShoulder},
      {kRightShoulder, PadButton::RightShoulder},
      {kStart, PadButton::Start},
  };
  for (const Mapped& mapped : kMapped) {
    if (released & Bit(mapped.bit)) play.Button(pad.index, mapped.button, false);
  }
  for (const Mapped& mapped : kMapped) {
    if (pressed & Bit(mapped.bit)) play.Button(pad.index, mapped.button, true);
  }
}

}  // namespace

void PollGamepads() {
  int state[4 * kMostPads];
  const int count = std::clamp(JsReadGamepads(state, static_cast<int>(std::size(state))), 0,
                               static_cast<int>(std::size(state))) /
                    4;
  // A pad gone from the page lets go of what it held: the game never waits on a button down.
  std::erase_if(pads, [&](const Pad& pad) {
    for (int i = 0; i < count; ++i) {
      if (state[4 * i] == pad.index) return false;
    }
    play.Unplugged(pad.index, true);
    return true;
  });
  const uint64_t now = Now();
  for (int i = 0; i < count; ++i) {
    const int* read = state + 4 * i;
    auto found = std::find_if(pads.begin(), pads.end(),
                              [&](const Pad& pad) { return pad.index == read[0]; });
    if (found == pads.end()) {
      pads.push_back({read[0], 0});
      play.Plugged(read[0]);
      found = pads.end() - 1;
    }
    Pad& pad = *found;
    const auto buttons = static_cast<unsigned>(read[1]) & 0xFFFFu;
    const unsigned changed = buttons ^ pad.buttons;
    pad.buttons = buttons;
    Buttons(pad, changed & buttons, changed & ~buttons);
    PadHeld held;
    held.padX = (buttons & Bit(kRight) ? 1 : 0) - (buttons & Bit(kLeft) ? 1 : 0);
    held.padY = (buttons & Bit(kDown) ? 1 : 0) - (buttons & Bit(kUp) ? 1 : 0);
    held.stickX = std::clamp(read[2] / 32767.0, -1.0, 1.0);
    held.stickY = std::clamp(read[3] / 32767.0, -1.0, 1.0);
    held.a = (buttons & Bit(kA)) != 0;
    held.b = (buttons & Bit(kB)) != 0;
    play.Poll(pad.index, held, now);
  }
}

}  // namespace web_host
