// Reading text back off the screen by matching each cell against the 8 x 8 shapes.
#include "screen_text.h"

#include "machine/graphics.h"
#include "tests/picture_text.h"

std::string ReadText(int x, int y, int length, uint8_t colour) {
  return ReadText([](int px, int py) { return GetPixel(px, py); }, x, y, length, colour);
}
