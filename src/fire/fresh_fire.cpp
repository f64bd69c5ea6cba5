// The fire's state at the start of every simulation.
#include "fire/fresh_fire.h"

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "shell/game_state.h"

void PrepareFreshFire(uint8_t h) {
  game.pendingBurnOutColour = 8;
  StartClock();
  ResetBurningList();
  game.scanCursor = 1;
  game.burningHighWater = 1;
  game.lastStatusClock = 0;
  // A GO with no fire placed (a map without green) must end the same way in every game, not
  // by whatever clock value the last game's spread read.
  game.spreadClock = 0;
  game.lastCrewClock = 0;
  game.lastAirClock = 0;
  game.windChangeCounter = 0;
  game.running = false;
  game.fireOut = true;
  game.acresOnFire = 0;
  game.acresBurned = 0;
  game.structuresLost = 0;
  // The step clocks divide the tick count by these: a run with other speeds reads another clock.
  game.crewSpeed = 8;
  game.airSpeed = 2;
  BuildSpreadDelays(h);
}
