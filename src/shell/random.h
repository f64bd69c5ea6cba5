// The game's one random generator: small, fast, the same sequence on every build.
#pragma once

#include <cstdint>

// Seeds from the time of day the host reports (each new simulation).
void Randomize();
void SeedRandom(uint64_t seed);
// The state the program starts in: the first map's forest is drawn before any seeding.
void ResetRandom();
// The generator's whole state, for a saved game or a runner that must go on from where another
// left off; SetRandomState(RandomState()) changes nothing.
uint64_t RandomState();
void SetRandomState(uint64_t value);
// A uniform integer from 0 to n - 1, without bias; 0 when n is 0.
uint16_t Random(uint16_t n);
