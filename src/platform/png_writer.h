// PNG files of true-colour pictures, written without a library: the page has none.
#pragma once

#include <cstdint>
#include <vector>

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // row by row, three bytes a pixel
};

// The whole file; empty when the image is empty or its pixels do not fill it.
std::vector<uint8_t> EncodeRgbPng(const RgbImage& image);
