// The fire's state at the start of every simulation, for the game and for every run that copies it.
#pragma once

#include <cstdint>

// The clock started, nothing burning or burnt, no step or status clock run yet, the crews' and
// tankers' step speeds of a new game and the spread delays of humidity h (8 HIGH, 7 NORMAL, 6 LOW).
// The wind, the pointer and the panels are left to the caller. A new game starts here, so a
// what-if run, a benchmark or a test that starts here burns as the player's game burns.
void PrepareFreshFire(uint8_t h);
