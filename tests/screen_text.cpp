// Reading text back off the screen by matching each cell against the 8 x 8 shapes.
#include "screen_text.h"

#include "platform/font8x8.h"
#include "platform/graphics.h"

std::string ReadText(int x, int y, int length, uint8_t colour) {
  std::string text;
  for (int cell = 0; cell < length; ++cell) {
    uint8_t rows[8] = {};
    for (int r = 0; r < 8; ++r) {
      for (int bit = 0; bit < 8; ++bit) {
        if (GetPixel(x + cell * 8 + bit, y + r) == colour) rows[r] |= 0x80 >> bit;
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
