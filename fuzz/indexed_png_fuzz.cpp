// libFuzzer target for the palette-picture reader the fire runner takes a game's screen with
// (--screen): any bytes as the file, a picture whose indices all have a colour, or a refusal.
#include <cstdint>
#include <string>

#include "input_file.h"
#include "platform/png_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IndexedImage image;
  if (ReadIndexedPng(fuzz::AsFile(data, size, "indexed_png_fuzz", ".png"), image)) {
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
    for (const uint8_t index : image.pixels) {
      if (index >= image.colours.size()) __builtin_trap();
    }
  }
  return 0;
}
