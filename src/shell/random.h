// The game's one random generator: small, fast, the same sequence on every build.
#pragma once

#include <cstdint>

// Seeds from the time of day the host reports (each new simulation).
void Randomize();
void SeedRandom(uint64_t seed);
// The state the program starts in: the first map's forest is drawn before any seeding.
void ResetRandom();
// A uniform integer from 0 to n - 1, without bias; 0 when n is 0.
uint16_t Random(uint16_t n);
