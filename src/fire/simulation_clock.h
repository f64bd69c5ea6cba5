// The simulation clock: one unit (a simulated minute) per 16 BIOS ticks since the set-up.
#pragma once

#include <cstdint>

// Takes the clock base from the tick count and sets the status bar's day 1, 00:00. A new
// simulation starts on the plain tick count: no hold and no held time carry over into it.
void StartClock();

// The simulation clock, 0..4095; also refreshes the crews' and air tankers' step clocks.
uint16_t ReadClock();

// The pause stops the world: from HoldClock to ReleaseClock the tick count the simulation
// sees stands still, and the ticks that pass meanwhile never count, so that after RESUME the
// fire, the crews and the tankers go on from where they were. Called only while the game does
// not run; a release without a hold does nothing.
void HoldClock();
void ReleaseClock();

// Clock units from then to now, counted round the clock's turn about once an hour. Past the
// tick count's wrap the clock holds one value for two units, so a turn shows the values 0..4094
// only; with a base of 0 nothing is held and it shows 0..4095.
int ClockUnitsBetween(uint16_t then, uint16_t now);
