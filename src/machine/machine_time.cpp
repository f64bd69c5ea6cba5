// The emulated machine's own time and the cost of reading its clock.
#include "machine/machine_time.h"

#include <algorithm>

#include "machine/machine_state_parts.h"

namespace {

uint64_t nowMicros = 0;
// A read costs costNumerator / costDenominator microseconds; what falls between two whole
// microseconds is carried over, so that a second's worth of reads is a second exactly.
uint64_t costNumerator = 0;
uint64_t costDenominator = 1;
uint64_t carried = 0;
uint32_t readsPerSecond = 0;

}  // namespace

uint64_t MachineMicros() {
  return nowMicros;
}

uint64_t ReadMachineClock() {
  carried += costNumerator;
  nowMicros += carried / costDenominator;
  carried %= costDenominator;
  return nowMicros;
}

void PassMachineTimeTo(uint64_t micros) {
  nowMicros = std::max(nowMicros, micros);
}

void SetClockReadsPerSecond(uint32_t reads) {
  readsPerSecond = reads;
  costNumerator = reads == 0 ? 0 : 1000000;
  costDenominator = reads == 0 ? 1 : reads;
  carried = 0;
}

uint32_t ClockReadsPerSecond() {
  return readsPerSecond;
}

void SetMicrosPerClockRead(uint64_t micros) {
  readsPerSecond = micros == 0 ? 0 : static_cast<uint32_t>(1000000 / micros);
  costNumerator = micros;
  costDenominator = 1;
  carried = 0;
}

void PowerOnMachineTime() {
  nowMicros = 0;
  carried = 0;
}

// The machine's speed is part of it: a state goes on at the pace it was taken at.
void SaveMachineTimeState(StateWriter& out) {
  out.U64(nowMicros);
  out.U64(costNumerator);
  out.U64(costDenominator);
  out.U64(carried);
  out.U32(readsPerSecond);
}

uint64_t RestoreMachineTimeState(StateReader& in, bool apply) {
  const uint64_t now = in.U64();
  const uint64_t numerator = in.U64();
  const uint64_t denominator = in.U64();
  const uint64_t carry = in.U64();
  const uint32_t reads = in.U32();
  // A read costs at most a second: no speed the machine can be set to is slower.
  in.Check(denominator >= 1 && denominator <= 0xFFFFFFFFu && carry < denominator &&
               numerator <= 1000000 * denominator,
           "the machine's speed is none it can run at");
  if (!in.Ok() || !apply) return now;
  nowMicros = now;
  costNumerator = numerator;
  costDenominator = denominator;
  carried = carry;
  readsPerSecond = reads;
  return now;
}
