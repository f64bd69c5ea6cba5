// libFuzzer target for the map's readable form: any text parsed; what parses must come back
// unchanged through the writer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "map/load_map.h"
#include "map/map_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> map;
  std::string error;
  std::vector<uint8_t> back;
  if (ParseMapSource(text, map, error)) {
    if (map.size() != kMapFileSize) __builtin_trap();
    if (!ParseMapSource(WriteMapSource(map), back, error) || back != map) __builtin_trap();
  }
  return 0;
}
