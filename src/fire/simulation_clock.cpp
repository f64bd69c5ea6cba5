// The simulation clock and the two step clocks derived from the same tick count.
#include "fire/simulation_clock.h"

#include "platform/clock.h"
#include "shell/game_state.h"

void StartClock() {
  const auto ticks = static_cast<uint16_t>(BiosTickCount());
  game.clockBase = ticks >> 4;
  game.simDay = 1;
  game.simHour = 0;
  game.simMinute = 0;
}

uint16_t ReadClock() {
  const auto ticks = static_cast<uint16_t>(BiosTickCount());
  const uint16_t now = ticks >> 4;
  // The speeds are 0 only before the first set-up; the step clocks then keep their values.
  if (game.crewSpeed != 0) game.crewClock = ticks / game.crewSpeed;
  if (game.airSpeed != 0) game.airClock = ticks / game.airSpeed;
  // Past the tick count's wrap the base is subtracted from 4095, not 4096: the clock holds its
  // value for one extra unit there.
  game.elapsedClock = now >= game.clockBase ? now - game.clockBase : now + 4095 - game.clockBase;
  return game.elapsedClock;
}
