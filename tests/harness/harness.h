// The pieces every driver of the headless game shares: machine time units, keys, power-on.
#pragma once

#include <cstdint>

#include "hosts/headless.h"
#include "shell/game_state.h"

namespace harness {

constexpr uint64_t kMilli = 1000;
constexpr uint64_t kSecond = 1000 * kMilli;
constexpr uint8_t kCtrlQ = 17;

// A fresh machine and a game state as the program finds it before its first line runs.
inline void PowerOn(const headless::Options& options = {}) {
  headless::Start(options);
  ResetGameState();
}

// A key while the title picture fades in: it ends the title wait as soon as the fade is done.
// Keys typed before the picture is shown are flushed, so it must come after the start.
constexpr uint64_t kTitleKeyAt = 500 * kMilli;
inline void PassTheTitle() {
  headless::TypeKey(kTitleKeyAt, ' ');
}

}  // namespace harness
