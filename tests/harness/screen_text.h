// Reading the game's 8 x 8 text back off its screen, or off any picture of it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "machine/font8x8.h"

namespace harness {

// The characters in count cells from (x, y) whose set pixels are those of the given colour:
// ' ' for a cell with none, '?' for a shape that is no character of our font. pixelAt (x, y)
// answers the colour index of a pixel.
template <typename PixelAt>
std::string ReadText(const PixelAt& pixelAt, int x, int y, int count, uint8_t colour) {
  std::string text;
  for (int cell = 0; cell < count; ++cell) {
    uint8_t rows[8] = {};
    for (int r = 0; r < 8; ++r) {
      for (int bit = 0; bit < 8; ++bit) {
        if (pixelAt(x + cell * 8 + bit, y + r) == colour)
          rows[r] |= static_cast<uint8_t>(0x80 >> bit);
      }
    }
    char found = '?';
    for (int c = kFirstGlyph; c <= kLastGlyph && found == '?'; ++c) {
      const uint8_t* glyph = GlyphRows(static_cast<unsigned char>(c));
      bool same = true;
      for (int r = 0; r < 8 && same; ++r) same = glyph[r] == rows[r];
      if (same) found = static_cast<char>(c);
    }
    text += found;
  }
  return text;
}

// The same off the game's screen as it stands.
std::string ReadText(int x, int y, int count, uint8_t colour);

// The number that follows label in text read off the screen (the status bar's figures), or -1.
inline long NumberAfter(const std::string& text, const std::string& label) {
  const size_t at = text.find(label);
  if (at == std::string::npos) return -1;
  const char* digits = text.c_str() + at + label.size();
  char* end = nullptr;
  const long value = std::strtol(digits, &end, 10);
  return end == digits ? -1 : value;
}

}  // namespace harness
