// PNG files of true-colour and palette pictures, written without a library, in every host alike.
#pragma once

#include <cstdint>
#include <vector>

#include "session/png_image.h"

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
};

// The whole file; empty when the image is empty or its pixels do not fill it.
std::vector<uint8_t> EncodeRgbPng(const RgbImage& image);

// A palette picture (at most 256 colours; 16 or fewer are packed four bits a pixel), as a
// report carries its screens. Empty as above, or with more than 256 colours.
std::vector<uint8_t> EncodeIndexedPng(const IndexedImage& image);
