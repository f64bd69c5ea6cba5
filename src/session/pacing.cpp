// Keeping the machine's time in step with real time.
#include "session/pacing.h"

namespace {

// More lag than this is not made up: a quarter of a second of ticks at once would be a burst
// the player sees, where a slow machine would only have been slow.
constexpr uint64_t kMostLagMicros = 250000;

}  // namespace

void PacerAnchor(Pacer& pacer, uint64_t real, uint64_t machine) {
  pacer.realAnchor = real;
  pacer.machineAnchor = machine;
}

uint64_t PacerRealAt(const Pacer& pacer, uint64_t machine) {
  if (machine <= pacer.machineAnchor) return pacer.realAnchor;
  return pacer.realAnchor + (machine - pacer.machineAnchor) / pacer.speedUp;
}

uint64_t PacerMachineAt(const Pacer& pacer, uint64_t real) {
  if (real <= pacer.realAnchor) return pacer.machineAnchor;
  return pacer.machineAnchor + (real - pacer.realAnchor) * pacer.speedUp;
}

void PacerKeepUp(Pacer& pacer, uint64_t real, uint64_t machine) {
  if (PacerRealAt(pacer, machine) + kMostLagMicros < real) PacerAnchor(pacer, real, machine);
}

void PacerSetSpeedUp(Pacer& pacer, unsigned speedUp, uint64_t real, uint64_t machine) {
  // A machine that is ahead stays as far ahead: it has done that work already.
  const uint64_t due = PacerRealAt(pacer, machine);
  PacerAnchor(pacer, due > real ? due : real, machine);
  pacer.speedUp = speedUp == 0 ? 1 : speedUp;
}
