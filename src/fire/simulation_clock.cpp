// The simulation clock and the two step clocks derived from the same tick count.
#include "fire/simulation_clock.h"

#include "machine/clock.h"
#include "shell/game_state.h"

namespace {

// The spread reads the clock nine times a visit, many times within one tick: the divisions are
// done again only when the tick or a divisor has changed.
struct ClockReading {
  uint16_t ticks = 0;
  uint8_t crewSpeed = 0, airSpeed = 0;
  uint16_t crewClock = 0, airClock = 0;
};
ClockReading last;

uint16_t TickCount() {
  return static_cast<uint16_t>(BiosTickCount());
}

// The ticks the pause panel held the game for are taken out of the count the simulation sees:
// the world must not find, at RESUME, every threshold passed at once. Kept in the count's own
// 16 bits, so that the wrap falls where it would have fallen had there been no pause.
uint16_t SimulationTicks() {
  // The count is read held or not: a read costs the machine the same either way.
  const uint16_t ticks = TickCount();
  return static_cast<uint16_t>((game.clockHeld ? game.clockHeldSince : ticks) -
                               game.clockHeldTicks);
}

}  // namespace

void StartClock() {
  game.clockHeld = false;
  game.clockHeldTicks = 0;
  game.clockBase = TickCount() >> 4;
  game.simDay = 1;
  game.simHour = 0;
  game.simMinute = 0;
}

uint16_t ReadClock() {
  const uint16_t ticks = SimulationTicks();
  if (ticks != last.ticks || game.crewSpeed != last.crewSpeed || game.airSpeed != last.airSpeed) {
    last.ticks = ticks;
    last.crewSpeed = game.crewSpeed;
    last.airSpeed = game.airSpeed;
    if (last.crewSpeed != 0) last.crewClock = ticks / last.crewSpeed;
    if (last.airSpeed != 0) last.airClock = ticks / last.airSpeed;
  }
  // The speeds are 0 only before the first set-up; the step clocks then keep their values.
  if (last.crewSpeed != 0) game.crewClock = last.crewClock;
  if (last.airSpeed != 0) game.airClock = last.airClock;
  const uint16_t now = ticks >> 4;
  // Past the tick count's wrap the base is subtracted from 4095, not 4096: the clock holds its
  // value for one extra unit there.
  game.elapsedClock = now >= game.clockBase ? now - game.clockBase : now + 4095 - game.clockBase;
  return game.elapsedClock;
}

void HoldClock() {
  game.clockHeld = true;
  game.clockHeldSince = TickCount();
}

void ReleaseClock() {
  if (!game.clockHeld) return;
  game.clockHeldTicks =
      static_cast<uint16_t>(game.clockHeldTicks + (TickCount() - game.clockHeldSince));
  game.clockHeld = false;
}

int ClockUnitsBetween(uint16_t then, uint16_t now) {
  const int turn = game.clockBase == 0 ? 4096 : 4095;
  // Both are clock values, so the difference fits a signed word; below 0 the clock has turned.
  int units = static_cast<int16_t>(now - then);
  if (units < 0) units += turn;
  return units;
}
