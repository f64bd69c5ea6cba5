// The game's random generator: PCG32 (64-bit state, 32-bit output), the same on every build.
#include "shell/random.h"

#include "machine/clock.h"

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kIncrement = 1442695040888963407ull;  // odd: any fixed stream will do

constexpr uint64_t kProgramStartState = 0x853C49E6748FEA9Bull;
uint64_t state = kProgramStartState;

uint32_t Next() {
  const uint64_t old = state;
  state = old * kMultiplier + kIncrement;
  const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rotation = static_cast<uint32_t>(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

}  // namespace

void SeedRandom(uint64_t seed) {
  state = 0;
  Next();
  state += seed;
  Next();
}

void ResetRandom() {
  state = kProgramStartState;
}

uint64_t RandomState() {
  return state;
}

void SetRandomState(uint64_t value) {
  state = value;
}

void Randomize() {
  const DosTime time = DosGetTime();
  SeedRandom(((static_cast<uint64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 100 +
             time.hundredths);
}

uint16_t Random(uint16_t n) {
  if (n == 0) return 0;
  // Values below the threshold would make the low results more likely: draw again. The
  // threshold is below n, so it only needs working out for the rare value below n; the fire
  // draws several numbers for every cell it visits, and a division is dear.
  for (;;) {
    const uint32_t value = Next();
    if (value >= n) return static_cast<uint16_t>(value % n);
    const uint32_t threshold = static_cast<uint32_t>(-static_cast<uint32_t>(n)) % n;
    if (value >= threshold) return static_cast<uint16_t>(value % n);
  }
}
