// Standard 64-bit FNV-1a: the digest of the game's state, of the screen and of the data files.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t Fnv1a(const void* bytes, size_t size, uint64_t seed = 0xcbf29ce484222325ull);
