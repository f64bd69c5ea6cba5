// The emulated machine's own time and the cost of reading its clock.
#include "machine/machine_time.h"

#include <algorithm>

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
