// libFuzzer target for the palette-picture reader the fire runner takes a game's screen with
// (--screen): any bytes as the file, a picture whose indices all have a colour, or a refusal.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/png_image.h"

namespace {

// The reader opens its file by name; a file in memory-backed storage keeps a run fast.
std::string PicturePath() {
  const char* directory = std::getenv("TMPDIR");
  std::string path = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : directory ? directory : "/tmp";
  return path + "/indexed_png_fuzz_" + std::to_string(getpid()) + ".png";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = PicturePath();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  IndexedImage image;
  if (ReadIndexedPng(path, image)) {
    if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) __builtin_trap();
    for (const uint8_t index : image.pixels) {
      if (index >= image.colours.size()) __builtin_trap();
    }
  }
  return 0;
}
