// Standard 64-bit FNV-1a.
#include "machine/digest.h"

// Passing an earlier result as seed continues that digest; size 0 returns seed unchanged.
uint64_t Fnv1a(const void* bytes, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint64_t hash = seed;
  for (size_t i = 0; i < size; ++i) {
    hash ^= p[i];
    hash *= 0x100000001b3ull;
  }
  return hash;
}
