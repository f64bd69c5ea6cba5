// Keeping the machine's time in step with real time, at 1x or sped up, for the window and page.
//
// The machine runs ahead of real time by as much as it can do in no time; the host then sleeps
// until real time has caught up. When the host cannot keep up, the machine falls behind and is
// not hurried after: it runs on from where it is, as a slower PC would, with no burst of ticks.
#pragma once

#include <cstdint>

struct Pacer {
  uint64_t realAnchor = 0;     // real microseconds at which the machine was at machineAnchor
  uint64_t machineAnchor = 0;  // machine microseconds
  unsigned speedUp = 1;        // machine time per real time: 1, 2, 4, 8 or 16
};

// The speed-ups a player can choose, slowest first.
constexpr unsigned kSpeedUps[] = {1, 2, 4, 8, 16};

// From now on machine time `machine` goes with real time `real`.
void PacerAnchor(Pacer& pacer, uint64_t real, uint64_t machine);

// When the machine reaches `machine`, in real microseconds.
uint64_t PacerRealAt(const Pacer& pacer, uint64_t machine);

// Where the machine should be at real time `real`.
uint64_t PacerMachineAt(const Pacer& pacer, uint64_t real);

// After the machine has run: if it lags real time by more than the pacer lets it catch up on,
// it takes up from here.
void PacerKeepUp(Pacer& pacer, uint64_t real, uint64_t machine);

// A new speed-up from this moment on.
void PacerSetSpeedUp(Pacer& pacer, unsigned speedUp, uint64_t real, uint64_t machine);
