// The mask files the fire runner sums: any bytes, a whole mask or a refusal with its reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/burn_probability.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  BurnedMask mask;
  std::string error;
  if (!ReadBurnedMask(bytes, mask, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (mask.width < 1 || mask.height < 1 || mask.width > kMostMaskSide ||
      mask.height > kMostMaskSide ||
      mask.burned.size() != static_cast<size_t>(mask.width) * mask.height ||
      mask.setup.size() > kMostSetupBytes) {
    __builtin_trap();
  }
  // What was read writes back as a mask that reads as the same.
  BurnedMask again;
  if (!ReadBurnedMask(WriteBurnedMask(mask), again, error) || again.burned != mask.burned ||
      again.setup != mask.setup || again.figures.seed != mask.figures.seed ||
      again.figures.acresBurned != mask.figures.acresBurned) {
    __builtin_trap();
  }
  // Summed with itself: once, never twice. Only for masks of a screen or less: a sum keeps four
  // bytes a pixel, and a 4096 x 4096 one would spend each run allocating.
  if (mask.burned.size() <= 640 * 350) {
    BurnProbability sum;
    if (!sum.Add(mask, error) || sum.Add(mask, error)) __builtin_trap();
  }
  return 0;
}
