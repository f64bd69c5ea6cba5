// The BIOS tick count and the DOS time of day, both from the host's clocks.
#include "machine/clock.h"

#include "machine/backend.h"
#include "machine/machine_state_parts.h"
#include "machine/machine_time.h"

namespace {

constexpr uint64_t kMicrosPerDay = 86400ull * 1000000;

// The time of day the count started from, and the machine's time at that moment.
uint64_t startTimeOfDay = 0;
uint64_t startMachine = 0;

bool timeHeld = false;
uint32_t heldHundredths = 0;

// Microseconds of the count since the midnight it started after.
uint64_t MicrosSinceMidnight() {
  return startTimeOfDay + (ReadMachineClock() - startMachine);
}

// Exact in 64 bits for the first 170 days of a run.
uint64_t TicksAt(uint64_t micros) {
  return micros * kPitHertz / (kPitDivisor * 1000000);
}

// The first microsecond at which the count reaches ticks.
uint64_t MicrosOfTick(uint64_t ticks) {
  const uint64_t perTick = kPitDivisor * 1000000;  // micros x hertz per tick
  return (ticks * perTick + kPitHertz - 1) / kPitHertz;
}

}  // namespace

uint32_t BiosTickCount() {
  return static_cast<uint32_t>(TicksAt(MicrosSinceMidnight()));
}

void WaitForNextTick() {
  const uint64_t now = MicrosSinceMidnight();
  const uint64_t next = MicrosOfTick(TicksAt(now) + 1);
  host::WaitUntil(ReadMachineClock() + (next - now));
}

void WaitForInputOrNextTick() {
  const uint64_t now = MicrosSinceMidnight();
  const uint64_t next = MicrosOfTick(TicksAt(now) + 1);
  host::WaitForInput(ReadMachineClock() + (next - now));
}

DosTime DosGetTime() {
  const uint64_t hundredths =
      timeHeld ? heldHundredths : MicrosSinceMidnight() % kMicrosPerDay / 10000;
  return {static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
          static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

void ResetBiosClock() {
  startMachine = ReadMachineClock();
  startTimeOfDay = host::TimeOfDayMicros();
}

void StartBiosClockAt(uint64_t timeOfDayMicros) {
  startMachine = ReadMachineClock();
  startTimeOfDay = timeOfDayMicros;
}

uint64_t BiosClockStartedAt() {
  return startTimeOfDay;
}

void HoldDosTime(uint32_t hundredths) {
  timeHeld = true;
  heldHundredths = hundredths % kHundredthsPerDay;
}

void ReleaseDosTime() {
  timeHeld = false;
}

bool DosTimeHeld(uint32_t& hundredths) {
  hundredths = heldHundredths;
  return timeHeld;
}

void SaveBiosClockState(StateWriter& out) {
  out.U64(startTimeOfDay);
  out.U64(startMachine);
  out.Bool(timeHeld);
  out.U32(heldHundredths);
}

void RestoreBiosClockState(StateReader& in, bool apply, uint64_t machineMicros) {
  const uint64_t timeOfDay = in.U64();
  const uint64_t machine = in.U64();
  const bool held = in.Bool();
  const uint32_t hundredths = in.U32();
  in.Check(timeOfDay < kMicrosPerDay, "the tick count started at no time of day");
  in.Check(machine <= machineMicros, "the tick count started after the machine's time");
  in.Check(hundredths < kHundredthsPerDay, "the held time of day is past midnight");
  if (!in.Ok() || !apply) return;
  startTimeOfDay = timeOfDay;
  startMachine = machine;
  timeHeld = held;
  heldHundredths = hundredths;
}
