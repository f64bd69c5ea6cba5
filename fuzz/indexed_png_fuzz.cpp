// libFuzzer target for the palette-picture reader the fire runner takes a game's screen with
// (--screen): any bytes as the file's contents, decoded from memory as the reader decodes the
// file, a picture whose indices all have a colour, or a refusal.
#include <cstdint>

#include "session/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IndexedImage image;
  if (DecodeIndexedPng(data, size, image)) {
    if (image.width <= 0 || image.height <= 0 || image.width > 4096 || image.height > 4096) {
      __builtin_trap();
    }
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
    if (image.colours.empty() || image.colours.size() > 256) __builtin_trap();
    for (const uint8_t index : image.pixels) {
      if (index >= image.colours.size()) __builtin_trap();
    }
  }
  return 0;
}
