// The simulation clock: one unit (a simulated minute) per 16 BIOS ticks since the set-up.
#pragma once

#include <cstdint>

// The clock units in one turn of the clock: the low word of the tick count shifted by 4.
constexpr int kClockPeriod = 4096;

// Takes the clock base from the tick count and sets the status bar's day 1, 00:00.
void StartClock();

// The simulation clock, 0..4095; also refreshes the crews' and air tankers' step clocks.
uint16_t ReadClock();
