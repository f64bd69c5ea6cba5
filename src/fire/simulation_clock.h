// The simulation clock: one unit (a simulated minute) per 16 BIOS ticks since the set-up.
#pragma once

#include <cstdint>

// Takes the clock base from the tick count and sets the status bar's day 1, 00:00.
void StartClock();

// The simulation clock, 0..4095; also refreshes the crews' and air tankers' step clocks.
uint16_t ReadClock();

// Clock units from then to now, counted round the clock's turn about once an hour. Past the
// tick count's wrap the clock holds one value for two units, so a turn shows the values 0..4094
// only; with a base of 0 nothing is held and it shows 0..4095.
int ClockUnitsBetween(uint16_t then, uint16_t now);
