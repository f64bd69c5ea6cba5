// The game's pointer moved by a gamepad's stick or d-pad: whole screen pixels at each poll, by
// real time, the same for the window and the page.
//
// A mouse moves the pointer by how far the hand moved; a stick says only how far it leans, so
// the distance comes from the time it is held. Leaning a little, or tapping the d-pad, must
// reach the one pixel a fire is placed on; leaning all the way must cross the screen in about
// a second, or the player waits on the pointer. So the pace grows with the lean (squared, for
// the fine end) and with how long it is held, and what is not yet a whole pixel is carried to
// the next poll: slow motion is slow, not none, and left goes exactly as far as right.
#pragma once

#include <cstdint>

// What the player holds at one poll.
struct GlideControls {
  double stickX = 0, stickY = 0;  // the left stick, -1..1, right and down positive
  int padX = 0, padY = 0;         // the d-pad, -1, 0 or 1 each way
};

// Screen pixels to move the pointer by now.
struct GlideStep {
  int dx = 0, dy = 0;
  bool operator==(const GlideStep&) const = default;
};

// A lean of the stick smaller than this (of the whole way) is a stick at rest: no stick
// comes back to its exact middle.
constexpr double kStickDeadZone = 0.2;
// The pace at a full lean once it has been held kGlideRampMicros (screen pixels a second); it
// starts at kGlideStartShare of that.
constexpr double kGlideTopSpeed = 800;
constexpr double kGlideStartShare = 0.15;
constexpr uint64_t kGlideRampMicros = 500000;
// A d-pad press moves one pixel at once; held this long, it glides as a full lean does.
constexpr uint64_t kPadGlideAfterMicros = 300000;
// A poll later than this after the last moves the pointer no further than this would: a game
// that kept the host from polling must not see the pointer leap.
constexpr uint64_t kGlideLongestStepMicros = 50000;

class PointerGlide {
 public:
  // The pixels to move at real time nowMicros (never going back) with controls held now.
  GlideStep Step(const GlideControls& controls, uint64_t nowMicros);
  // Forgets the motion: the next lean or press starts afresh (a pad unplugged, the menu
  // opened over the game).
  void Stop();
  // True while something is held that moves the pointer: the host polls often meanwhile.
  bool Moving() const { return moving_; }

 private:
  bool moving_ = false;
  bool padHeld_ = false;          // the d-pad moves it, not the stick
  int padX_ = 0, padY_ = 0;       // the d-pad as last seen
  uint64_t heldSince_ = 0;        // when the lean or the press began
  uint64_t lastAt_ = 0;           // the last poll's time
  double lastSpeed_ = 0;          // the pace at the last poll, pixels a second
  double restX_ = 0, restY_ = 0;  // the motion not yet a whole pixel
};
