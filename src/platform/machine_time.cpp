// The emulated machine's own time and the cost of reading its clock.
#include "platform/machine_time.h"

#include <algorithm>

namespace {

uint64_t nowMicros = 0;
// A read costs a whole number of nanoseconds; the microseconds are carried over exactly.
uint64_t readNanos = 0;
uint64_t carriedNanos = 0;
uint32_t readsPerSecond = 0;

}  // namespace

uint64_t MachineMicros() {
  return nowMicros;
}

uint64_t ReadMachineClock() {
  carriedNanos += readNanos;
  nowMicros += carriedNanos / 1000;
  carriedNanos %= 1000;
  return nowMicros;
}

void PassMachineTimeTo(uint64_t micros) {
  nowMicros = std::max(nowMicros, micros);
}

void SetClockReadsPerSecond(uint32_t reads) {
  readsPerSecond = reads;
  readNanos = reads == 0 ? 0 : 1000000000ull / reads;
}

uint32_t ClockReadsPerSecond() {
  return readsPerSecond;
}

void SetMicrosPerClockRead(uint64_t micros) {
  readNanos = micros * 1000;
  readsPerSecond = micros == 0 ? 0 : static_cast<uint32_t>(1000000 / micros);
}

void PowerOnMachineTime() {
  nowMicros = 0;
  carriedNanos = 0;
}
