// Indexed PNG files: writing captured frames and reading golden pictures back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;    // row by row, one palette index each
  std::vector<uint32_t> colours;  // 0xRRGGBB, at most 256
};

bool WriteIndexedPng(const IndexedImage& image, const std::string& path);
// False (and image untouched) when the file is missing or not an 8-bit-or-less palette PNG.
bool ReadIndexedPng(const std::string& path, IndexedImage& image);
