// The 8 x 8 character shapes of the screen text, drawn for this game: ASCII 32 to 126.
#pragma once

#include <cstdint>

constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;

// Row 0 first; the most significant bit of a row is its leftmost pixel.
extern const uint8_t font8x8[kLastGlyph - kFirstGlyph + 1][8];

// The shape of a character, or nullptr for one outside 32..126 (drawn as nothing).
inline const uint8_t* GlyphRows(unsigned char c) {
  if (c < kFirstGlyph || c > kLastGlyph) return nullptr;
  return font8x8[c - kFirstGlyph];
}
