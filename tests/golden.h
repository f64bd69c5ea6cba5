// Golden pictures: a region of the screen compared with an indexed PNG under tests/fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

struct Region {
  int x, y, width, height;
};

// The colour indices of the region, row by row.
std::vector<uint8_t> Snapshot(const Region& region);

// Compares the screen region with tests/fixtures/<name>.png. WILDBLAZE_UPDATE_GOLDEN=1 rewrites
// the picture instead; a mismatch leaves the actual picture and a diff in golden_failures/.
void ExpectGolden(const std::string& name, const Region& region);

}  // namespace golden
