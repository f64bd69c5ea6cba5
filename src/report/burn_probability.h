// Burn probability over many burns of one set-up: run masks, their sum, its picture and table.
//
// A run is kept as a mask file so that runs burned anywhere (other cores, other machines, a
// job array) add up the same way: the sum never needs to know where a mask came from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/png_image.h"

struct RunFigures {
  uint32_t seed = 0;
  long minutes = 0;
  int32_t acresBurned = 0;
  int structuresLost = 0;
  int peakBurning = 0;  // most cells burning at once
  // Acres burned at each simulated minute since GO: [0] as the fire began, [m] when the status
  // bar counted minute m. At most kMostMinutesKept + 1 of them.
  std::vector<int32_t> acresByMinute;
};

// A week of minutes: a fire that burns longer keeps its first week minute by minute.
constexpr size_t kMostMinutesKept = 7 * 1440;

struct BurnedMask {
  int width = 0;
  int height = 0;
  std::string setup;  // how the run was burned, its seed aside; one line
  RunFigures figures;
  std::vector<uint8_t> burned;  // row by row, 1 where the pixel was ever lit
};

// The largest side of a mask, and the longest set-up line it may carry.
constexpr int kMostMaskSide = 4096;
constexpr size_t kMostSetupBytes = 4096;
// The longest mask file: the pixels of a 4096 x 4096 mask, 2 MiB, and a head of under 8 kB
// (its title, size and set-up lines and five lines of figures), with the acres by minute of
// at most 11 bytes each.
constexpr size_t kMostMaskFileBytes =
    size_t{kMostMaskSide} * kMostMaskSide / 8 + 8192 + (kMostMinutesKept + 1) * 11;

// The bytes of a mask file: a few lines of text, then the pixels, eight a byte.
std::string WriteBurnedMask(const BurnedMask& mask);
// False, with a short reason in error, for anything but a whole mask file.
bool ReadBurnedMask(std::string_view bytes, BurnedMask& mask, std::string& error);

// Where a game's acres lie among the runs': how many runs burned less, as much, and more.
struct Rank {
  int below = 0;
  int same = 0;
  int above = 0;
  bool operator==(const Rank&) const = default;
};
Rank RankAmong(int32_t played, const std::vector<int32_t>& runs);

class BurnProbability {
 public:
  // False, with the reason, for a mask of another size or set-up than the first one added, or
  // for a seed already counted (a run counted twice would tilt every figure).
  bool Add(const BurnedMask& mask, std::string& error);
  int Runs() const { return static_cast<int>(figures_.size()); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Setup() const { return setup_; }
  uint32_t Count(int x, int y) const { return counts_[static_cast<size_t>(y) * width_ + x]; }
  // The runs' figures, by seed.
  std::vector<RunFigures> Figures() const;
  std::string Csv() const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::string setup_;
  std::vector<uint32_t> counts_;
  std::vector<RunFigures> figures_;
};

// The colour scale: dark violet through blue and green to yellow, lighter at every step, so
// that it reads in order by lightness alone, to every kind of colour vision and in grey print.
constexpr int kScaleSteps = 64;
uint32_t ScaleColour(int step);  // 0xRRGGBB, step 0..kScaleSteps-1
// The step of a pixel lit in count of runs; the last step only for a pixel lit in every run.
// -1 for one never lit: it shows the map.
int ScaleStep(uint32_t count, uint32_t runs);
// The map as it is shown where no run burned: pale, so that no map colour reads as a burn.
uint32_t FaintMapColour(uint32_t colour);

constexpr int kLegendHeight = 44;
// The burn probability over the map (a picture of the same size, colours 0..15), with the
// legend in a strip below it.
IndexedImage BurnProbabilityPicture(const BurnProbability& probability, const IndexedImage& map);
