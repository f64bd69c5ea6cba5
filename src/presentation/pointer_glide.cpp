// The pointer's glide under a gamepad's stick or d-pad: pace from lean and time held, and the
// fraction of a pixel carried from poll to poll.
#include "presentation/pointer_glide.h"

#include <algorithm>
#include <cmath>

namespace {

int Sign(int value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// The share of the top speed a lean held this long has reached.
double Ramp(uint64_t heldMicros) {
  const double grown = std::min(1.0, static_cast<double>(heldMicros) / kGlideRampMicros);
  return kGlideStartShare + (1 - kGlideStartShare) * grown;
}

// Whole pixels out of what is carried, toward zero, so that a pace to the left gives exactly
// the pixels the same pace to the right does.
int TakeWhole(double& rest) {
  const double whole = std::trunc(rest);
  rest -= whole;
  return static_cast<int>(whole);
}

}  // namespace

void PointerGlide::Stop() {
  *this = PointerGlide{};
}

GlideStep PointerGlide::Step(const GlideControls& controls, uint64_t nowMicros) {
  const int padX = Sign(controls.padX), padY = Sign(controls.padY);
  const bool pad = padX != 0 || padY != 0;
  double dirX = 0, dirY = 0, lean = 0;
  uint64_t rampFrom = 0;
  if (pad) {
    // A press, or the d-pad turned another way: one pixel at once, the tap's exact step.
    if (!moving_ || !padHeld_ || padX != padX_ || padY != padY_) {
      Stop();
      moving_ = padHeld_ = true;
      padX_ = padX;
      padY_ = padY;
      heldSince_ = lastAt_ = nowMicros;
      return {padX, padY};
    }
    if (nowMicros - heldSince_ < kPadGlideAfterMicros) {
      lastAt_ = nowMicros;
      return {};
    }
    const double length = std::hypot(padX, padY);
    dirX = padX / length;
    dirY = padY / length;
    lean = 1;
    rampFrom = heldSince_ + kPadGlideAfterMicros;
  } else {
    const double x = std::isfinite(controls.stickX) ? std::clamp(controls.stickX, -1.0, 1.0) : 0;
    const double y = std::isfinite(controls.stickY) ? std::clamp(controls.stickY, -1.0, 1.0) : 0;
    const double magnitude = std::hypot(x, y);
    if (magnitude < kStickDeadZone) {
      Stop();
      return {};
    }
    if (!moving_ || padHeld_) {
      Stop();
      moving_ = true;
      heldSince_ = lastAt_ = nowMicros;
    }
    const double share = (std::min(magnitude, 1.0) - kStickDeadZone) / (1 - kStickDeadZone);
    lean = share * share;
    dirX = x / magnitude;
    dirY = y / magnitude;
    rampFrom = heldSince_;
  }
  const double speed = kGlideTopSpeed * lean * Ramp(nowMicros - rampFrom);
  const uint64_t micros =
      std::min(nowMicros - std::min(lastAt_, nowMicros), kGlideLongestStepMicros);
  // The pace grows through the step: its distance is the mean of the two ends'.
  const double distance = (lastSpeed_ + speed) / 2 * static_cast<double>(micros) / 1e6;
  lastSpeed_ = speed;
  lastAt_ = nowMicros;
  restX_ += dirX * distance;
  restY_ += dirY * distance;
  return {TakeWhole(restX_), TakeWhole(restY_)};
}
