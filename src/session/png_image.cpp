// Indexed PNG files read through libpng's simplified interface (ours writes them: png_writer);
// the files themselves go through the one reader of files.
#include "session/png_image.h"

#include <png.h>

#include <cstring>

#include "machine/input_file.h"

bool DecodeIndexedPng(const uint8_t* bytes, size_t size, IndexedImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  // libpng refuses the struct unless it carries this version, and wants everything else zeroed
  // beforehand.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes, size)) return false;
  // Only the header has been read here, so an oversized picture is turned away before anything is
  // allocated for it: at most 4096 x 4096 indices, 16 MiB, get past.
  if (!(png.format & PNG_FORMAT_FLAG_COLORMAP) || png.colormap_entries == 0 || png.width > 4096 ||
      png.height > 4096) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB_COLORMAP;
  // Filled on the side and moved out at the very end, so that a failure part way leaves the
  // caller's image as it was.
  IndexedImage result;
  result.width = static_cast<int>(png.width);
  result.height = static_cast<int>(png.height);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  std::vector<uint8_t> colourMap(3 * 256);
  // A row stride of 0 means rows packed at the picture's width, which is how pixels was sized.
  if (!png_image_finish_read(&png, nullptr, result.pixels.data(), 0, colourMap.data())) {
    png_image_free(&png);
    return false;
  }
  for (png_uint_32 i = 0; i < png.colormap_entries; ++i) {
    result.colours.push_back(static_cast<uint32_t>(colourMap[3 * i]) << 16 |
                             static_cast<uint32_t>(colourMap[3 * i + 1]) << 8 |
                             colourMap[3 * i + 2]);
  }
  image = std::move(result);
  return true;
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image) {
  std::vector<uint8_t> bytes;
  std::string ignored;
  if (!ReadInputFile(path, kMaxPngFileBytes, bytes, ignored)) return false;
  return DecodeIndexedPng(bytes.data(), bytes.size(), image);
}
