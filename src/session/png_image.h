// Indexed PNG files: writing captured frames and reading golden pictures back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;    // row by row, one palette index each
  std::vector<uint32_t> colours;  // 0xRRGGBB, at most 256
};

// The largest picture read is 4096 x 4096; stored without any compression, with room for the
// chunks a painting program adds, its file stays below this.
constexpr size_t kMaxPngFileBytes = 24u << 20;

// The picture as path, whole, or path as it was: false and one line naming path and the cause
// ("cannot write out.png: No space left on device").
bool WriteIndexedPng(const IndexedImage& image, const std::string& path, std::string& error);
bool WriteIndexedPng(const IndexedImage& image, const std::string& path);
// False (and image untouched) when the file is missing, is not a regular file, is longer than
// any picture read, or is not an 8-bit-or-less palette PNG.
bool ReadIndexedPng(const std::string& path, IndexedImage& image);
// The same from the file's bytes in memory.
bool DecodeIndexedPng(const uint8_t* bytes, size_t size, IndexedImage& image);
