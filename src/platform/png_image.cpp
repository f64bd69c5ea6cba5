// Indexed PNG reading and writing through libpng's simplified interface.
#include "platform/png_image.h"

#include <png.h>

#include <cstring>

bool WriteIndexedPng(const IndexedImage& image, const std::string& path) {
  // libpng gets only a pointer to the pixels, so their count must match the size exactly or it
  // would read past the end. Widening before the multiplication keeps the product from overflowing
  // int.
  if (image.width <= 0 || image.height <= 0 || image.colours.empty() ||
      image.colours.size() > 256 ||
      image.pixels.size() != static_cast<size_t>(image.width) * image.height) {
    return false;
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = static_cast<png_uint_32>(image.colours.size());
  std::vector<uint8_t> colourMap;
  // The map is packed as three bytes a colour, red first: 0xAA5500 becomes AA, 55, 00.
  for (uint32_t colour : image.colours) {
    colourMap.push_back(static_cast<uint8_t>(colour >> 16));
    colourMap.push_back(static_cast<uint8_t>(colour >> 8));
    colourMap.push_back(static_cast<uint8_t>(colour));
  }
  // The first 0 asks for no conversion to 8 bits; the second, the row stride, means rows follow
  // each other without padding.
  const int ok =
      png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, colourMap.data());
  png_image_free(&png);
  return ok != 0;
}

bool ReadIndexedPng(const std::string& path, IndexedImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Images without a palette are refused, not quantized. The size limit is checked before
  // allocation and caps the pixels at 4096 x 4096, 16 MiB.
  if (!(png.format & PNG_FORMAT_FLAG_COLORMAP) || png.colormap_entries == 0 || png.width > 4096 ||
      png.height > 4096) {
    png_image_free(&png);
    return false;
  }
  png.format = PNG_FORMAT_RGB_COLORMAP;
  // Filled apart from the caller's image, which stays untouched if decoding fails.
  IndexedImage result;
  result.width = static_cast<int>(png.width);
  result.height = static_cast<int>(png.height);
  result.pixels.resize(static_cast<size_t>(result.width) * result.height);
  // Room for the largest palette, 256 entries of three bytes; only the first colormap_entries are
  // used below.
  std::vector<uint8_t> colourMap(3 * 256);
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
