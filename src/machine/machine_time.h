// The emulated machine's own time, which the tick count, the retrace and every wait count in.
//
// It moves only by what the machine does: every read of its clock costs the emulated processor
// a fixed time (the machine's speed), and a wait lets time pass to its deadline. So the same
// inputs give the same game on every host and at any pace. The window and the page keep it in
// step with real time by sleeping; the headless host lets it run as fast as it can.
#pragma once

#include <cstdint>

// A 386 of 1990 took about 50 us to come back from a clock read with its work around it.
constexpr uint32_t kDefaultClockReadsPerSecond = 20000;

// The vertical retrace of the emulated display: the fades step once per frame.
constexpr uint64_t kRetraceMicros = 1000000 / 60;

// Microseconds of machine time since power-on; reading it costs nothing.
uint64_t MachineMicros();

// The processor reads its clock: that costs it the time of one read first.
uint64_t ReadMachineClock();

// A wait: the machine's time moves on to micros (never back).
void PassMachineTimeTo(uint64_t micros);

// The machine's speed, as clock reads a second; 0 makes reads cost nothing.
void SetClockReadsPerSecond(uint32_t reads);
uint32_t ClockReadsPerSecond();

// The same in microseconds a read, as tests and tools like to give it.
void SetMicrosPerClockRead(uint64_t micros);

// Time 0; the speed stays as it was set.
void PowerOnMachineTime();
