// libFuzzer target for the map reader: any bytes as a map file's contents, judged and decoded from
// memory by the game's own reader, with no file and no screen.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "map/load_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MapCells cells, marked;
  static const bool once = [] {
    std::memset(marked.words, 0xA5, sizeof marked.words);
    return true;
  }();
  (void)once;
  // Marked before: a refusal must leave every cell as it was.
  std::memcpy(cells.words, marked.words, sizeof cells.words);
  const bool whole = DecodeMap(std::span<const uint8_t>(data, size), cells);
  if (whole != (size == kMapFileSize)) __builtin_trap();
  if (!whole) {
    if (std::memcmp(cells.words, marked.words, sizeof cells.words) != 0) __builtin_trap();
    return 0;
  }
  // A whole map: its first and last cells, and one the input itself picks, are its records.
  constexpr size_t kCells = kMapRows * kMapColumns;
  for (const size_t i : {size_t{0}, kCells - 1, (data[0] << 8 | data[1]) % kCells}) {
    if (cells.words[i] != static_cast<uint16_t>(data[2 * i] << 8 | data[2 * i + 1])) {
      __builtin_trap();
    }
  }
  return 0;
}
