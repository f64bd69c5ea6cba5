// The BIOS time-of-day tick count: 1193182 / 65536 ticks a second, from the time of day.
//
// Unlike the real count it never restarts at midnight; the game uses its low 16 bits only.
#pragma once

#include <cstdint>

constexpr uint64_t kPitHertz = 1193182;
constexpr uint64_t kPitDivisor = 65536;

// INT 1Ah function 0: the count, as CX:DX.
uint32_t BiosTickCount();

// Waits, pumping the host and sleeping, until the tick count has moved past its value now.
void WaitForNextTick();

// Starts the count afresh from the host's time of day (start-up, and tests between cases).
void ResetBiosClock();
// Starts it from a given time of day instead, in microseconds since midnight: a replay's.
void StartBiosClockAt(uint64_t timeOfDayMicros);
// The time of day the count started from.
uint64_t BiosClockStartedAt();

// Pumps and sleeps until an input event arrives or the tick count moves on: what the game
// does while it only waits for the player.
void WaitForInputOrNextTick();

// INT 21h function 2Ch: the time of day, from the same clock as the tick count.
struct DosTime {
  uint8_t hour, minute, second, hundredths;
};
DosTime DosGetTime();

// A repeatable game: the DOS time of day stands still at this many hundredths of a second past
// midnight, so that every seeding of the game's random generator from it gets the same value;
// the tick count runs on as ever. The machine keeps it over power-on.
constexpr uint32_t kHundredthsPerDay = 8640000;
void HoldDosTime(uint32_t hundredths);  // below kHundredthsPerDay
void ReleaseDosTime();
// True and the time it stands at while it is held.
bool DosTimeHeld(uint32_t& hundredths);
