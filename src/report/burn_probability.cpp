// Burn probability: mask files, their sum, the colour scale and the picture with its legend.
#include "report/burn_probability.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <type_traits>

#include "machine/font8x8.h"

namespace {

// Written as the first line of a mask and compared whole on reading, so a mask with any other
// title is refused.
constexpr std::string_view kMaskTitle = "wildblaze burned mask";

// Points along a perceptually uniform scale (lightness rising evenly from violet to yellow);
// steps between them are mixed in sRGB, which stays close to even over spans this short.
constexpr uint32_t kScalePoints[] = {0x440154, 0x472D7B, 0x3B528B, 0x2C728E, 0x21918C,
                                     0x28AE80, 0x5EC962, 0xADDC30, 0xFDE725};
constexpr int kScalePointCount = sizeof kScalePoints / sizeof kScalePoints[0];

// Picture colours after the 16 of the map and the scale.
constexpr uint8_t kFirstScaleIndex = 16;
// Paper and ink come straight after the scale, and BurnProbabilityPicture must append its colours
// in this same order. All the indices have to fit in a uint8_t.
constexpr uint8_t kLegendPaper = kFirstScaleIndex + kScaleSteps;
constexpr uint8_t kLegendInk = kLegendPaper + 1;

// The cast keeps the lowest 8 bits and so drops the channels above the one asked for.
uint8_t Channel(uint32_t colour, int shift) {
  return static_cast<uint8_t>(colour >> shift);
}

// t runs from 0, all a, to 1, all b. The channels are subtracted as int, so a falling channel
// gives a negative step, and adding 0.5 rounds the result to the nearest.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t mixed = 0;
  for (int shift : {16, 8, 0}) {
    const double value = Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * t;
    mixed |= static_cast<uint32_t>(value + 0.5) << shift;
  }
  return mixed;
}

// The line of text at pos, without its end; pos moves past it.
bool ReadLine(std::string_view text, size_t& pos, std::string_view& line) {
  // A last line without its newline counts as missing, and pos then stays where it was.
  const size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) return false;
  line = text.substr(pos, end - pos);
  pos = end + 1;
  return true;
}

// A line "NAME VALUE" of a mask file's head, VALUE a number of at least 0.
template <typename Number>
bool ReadField(std::string_view text, size_t& pos, std::string_view name, Number& value) {
  // Names may hold spaces themselves, as "acres burned" does, so the line is matched by prefix and
  // the very next character must be the space before the value.
  std::string_view line;
  if (!ReadLine(text, pos, line) || !line.starts_with(name) || line.size() <= name.size() ||
      line[name.size()] != ' ') {
    return false;
  }
  const std::string_view digits = line.substr(name.size() + 1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must fill the rest of the line: "12x", a second space or a value too big for the
  // type all fail.
  if (error != std::errc{} || end != digits.data() + digits.size()) return false;
  // Only signed types need this test, because from_chars takes no minus sign for an unsigned one.
  if constexpr (std::is_signed_v<Number>) return value >= 0;
  return true;
}

// "N A0 A1 ... A(N-1)": a count no larger than a mask keeps, then exactly that many acres.
bool ReadAcresByMinute(std::string_view text, std::vector<int32_t>& acres) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  size_t count = 0;
  auto [past, error] = std::from_chars(at, end, count);
  // The count is checked before the reserve, so a damaged one cannot ask for a huge block of
  // memory. The bound is the one WriteBurnedMask cuts its list to.
  if (error != std::errc{} || count > kMostMinutesKept + 1) return false;
  at = past;
  acres.clear();
  acres.reserve(count);
  for (size_t m = 0; m < count; ++m) {
    // Exactly one space stands before each value. "3 0 2 5" is read as three values; "3 0 2" fails
    // here, and "3 0 2 5 9" fails at the end because text is left over.
    if (at == end || *at != ' ') return false;
    int32_t value = 0;
    auto [next, e] = std::from_chars(at + 1, end, value);
    if (e != std::errc{} || next == at + 1 || value < 0) return false;
    acres.push_back(value);
    at = next;
  }
  return at == end;
}

// One bit a pixel, rounded up to whole bytes for the picture and not for each row: 3 x 3 is 9
// bits, so 2 bytes. Widening first keeps the product out of int.
size_t MaskBytes(int width, int height) {
  return (static_cast<size_t>(width) * height + 7) / 8;
}

// x and y are the top left corner of the first 8 x 8 cell. Only the set bits are painted, so the
// background shows through, and a character without a glyph leaves its cell as it was.
void DrawText(IndexedImage& image, int x, int y, std::string_view text, uint8_t colour) {
  for (const char c : text) {
    const uint8_t* rows = GlyphRows(static_cast<unsigned char>(c));
    for (int row = 0; rows != nullptr && row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const int px = x + column;
        const int py = y + row;
        // The top bit is the leftmost pixel. Clipping is done pixel by pixel, so text may hang
        // over any side of the image.
        if ((rows[row] & (0x80 >> column)) == 0 || px < 0 || py < 0 || px >= image.width ||
            py >= image.height) {
          continue;
        }
        image.pixels[static_cast<size_t>(py) * image.width + px] = colour;
      }
    }
    x += 8;
  }
}

// right and bottom are inside the box, so a box from 8 to 23 is 16 pixels wide. Parts outside the
// image are clipped.
void FillBox(IndexedImage& image, int left, int top, int right, int bottom, uint8_t colour) {
  for (int y = std::max(top, 0); y <= bottom && y < image.height; ++y) {
    for (int x = std::max(left, 0); x <= right && x < image.width; ++x) {
      image.pixels[static_cast<size_t>(y) * image.width + x] = colour;
    }
  }
}

// Must match the step DrawText takes for each character, or centred labels shift.
int TextWidth(std::string_view text) {
  return static_cast<int>(text.size()) * 8;
}

}  // namespace

// The order of the lines is the file format: ReadBurnedMask takes them one after another and does
// not search. setup has to be a single line, because the reader ends it at the first newline.
std::string WriteBurnedMask(const BurnedMask& mask) {
  std::string out(kMaskTitle);
  char line[160];
  std::snprintf(line, sizeof line, "\nsize %d %d\n", mask.width, mask.height);
  out += line;
  // Appended as a string, since a setup can be longer than the line buffer.
  out += "setup " + mask.setup + "\n";
  const RunFigures& f = mask.figures;
  std::snprintf(line, sizeof line,
                "seed %u\nminutes %ld\nacres burned %d\nstructures lost %d\n"
                "most burning at once %d\n",
                f.seed, f.minutes, f.acresBurned, f.structuresLost, f.peakBurning);
  out += line;
  const size_t kept = std::min(f.acresByMinute.size(), kMostMinutesKept + 1);
  out += "acres by minute " + std::to_string(kept);
  for (size_t m = 0; m < kept; ++m) out += " " + std::to_string(f.acresByMinute[m]);
  out += "\npixels\n";
  std::string bits(MaskBytes(mask.width, mask.height), '\0');
  for (size_t i = 0; i < mask.burned.size(); ++i) {
    // Pixels are packed row after row with the top bit first: pixel 9 is bit 0x40 of byte 1.
    // burned must hold no more than width * height pixels, the room bits was given.
    if (mask.burned[i] != 0) bits[i / 8] = static_cast<char>(bits[i / 8] | (0x80 >> (i % 8)));
  }
  return out + bits;
}

// Everything is read into a local mask that is moved out at the very end, so a failure sets error
// and leaves the caller's mask as it was.
bool ReadBurnedMask(std::string_view bytes, BurnedMask& mask, std::string& error) {
  size_t pos = 0;
  std::string_view line;
  if (!ReadLine(bytes, pos, line) || line != kMaskTitle) {
    error = "not a burned-pixel mask";
    return false;
  }
  BurnedMask read;
  std::string_view size;
  if (!ReadLine(bytes, pos, size) || !size.starts_with("size ")) {
    error = "no size line";
    return false;
  }
  {
    const char* first = size.data() + 5;
    const char* last = size.data() + size.size();
    auto [mid, e1] = std::from_chars(first, last, read.width);
    if (e1 != std::errc{} || mid == last || *mid != ' ') {
      error = "a damaged size line";
      return false;
    }
    auto [end, e2] = std::from_chars(mid + 1, last, read.height);
    // The sides are bounded here, before they are multiplied for the byte count and the size of
    // burned.
    if (e2 != std::errc{} || end != last || read.width < 1 || read.height < 1 ||
        read.width > kMostMaskSide || read.height > kMostMaskSide) {
      error = "a damaged size line";
      return false;
    }
  }
  if (!ReadLine(bytes, pos, line) || !line.starts_with("setup ")) {
    error = "no setup line";
    return false;
  }
  if (line.size() - 6 > kMostSetupBytes) {
    error = "a set-up line longer than " + std::to_string(kMostSetupBytes) + " bytes";
    return false;
  }
  read.setup = line.substr(6);
  RunFigures& f = read.figures;
  // The || chain reads the lines from left to right and stops at the first bad one, so its order
  // must stay that of the writer.
  if (!ReadField(bytes, pos, "seed", f.seed) || !ReadField(bytes, pos, "minutes", f.minutes) ||
      !ReadField(bytes, pos, "acres burned", f.acresBurned) ||
      !ReadField(bytes, pos, "structures lost", f.structuresLost) ||
      !ReadField(bytes, pos, "most burning at once", f.peakBurning)) {
    error = "damaged figures in the head";
    return false;
  }
  // A missing line becomes an empty one, which is then refused as not being the pixels line.
  if (!ReadLine(bytes, pos, line)) line = {};
  // Masks from before the runs kept their minutes have no such line.
  if (line.starts_with("acres by minute ")) {
    if (!ReadAcresByMinute(line.substr(16), f.acresByMinute)) {
      error = "damaged acres by minute";
      return false;
    }
    if (!ReadLine(bytes, pos, line)) line = {};
  }
  if (line != "pixels") {
    error = "no pixels line";
    return false;
  }
  const std::string_view bits = bytes.substr(pos);
  // The length has to match exactly, which keeps the unpacking below inside bits. The pixels are
  // raw bytes and may contain newlines, so no further line is looked for.
  if (bits.size() != MaskBytes(read.width, read.height)) {
    error = "cut short or too long: " + std::to_string(bits.size()) + " bytes of pixels, not " +
            std::to_string(MaskBytes(read.width, read.height));
    return false;
  }
  read.burned.resize(static_cast<size_t>(read.width) * read.height);
  for (size_t i = 0; i < read.burned.size(); ++i) {
    // Undoes the writer's packing: for pixel 9 it moves byte 1 down by 6 and keeps the lowest bit.
    read.burned[i] = (static_cast<uint8_t>(bits[i / 8]) >> (7 - i % 8)) & 1;
  }
  mask = std::move(read);
  return true;
}

// The first run sets the size and setup that later ones must share. "First" means that no figures
// are kept yet, so if that mask is refused further down, the next one sets them again.
bool BurnProbability::Add(const BurnedMask& mask, std::string& error) {
  if (figures_.empty()) {
    width_ = mask.width;
    height_ = mask.height;
    setup_ = mask.setup;
    counts_.assign(static_cast<size_t>(width_) * height_, 0);
  } else if (mask.width != width_ || mask.height != height_) {
    error = "another size of picture than the runs before it";
    return false;
  } else if (mask.setup != setup_) {
    error = "burned with '" + mask.setup + "', the runs before it with '" + setup_ + "'";
    return false;
  }
  for (const RunFigures& f : figures_) {
    // The same seed again would give one run double weight in the counts.
    if (f.seed == mask.figures.seed) {
      error = "seed " + std::to_string(f.seed) + " is counted already";
      return false;
    }
  }
  // The last check before anything is added: a refused run changes no count, and the loop below
  // can index both arrays alike.
  if (mask.burned.size() != counts_.size()) {
    error = "a mask without all its pixels";
    return false;
  }
  // A run adds at most 1 to a pixel, whatever nonzero value marks it, so no count can pass the
  // number of figures.
  for (size_t i = 0; i < counts_.size(); ++i) counts_[i] += mask.burned[i] != 0;
  figures_.push_back(mask.figures);
  return true;
}

// Sorts a copy, so the result does not depend on the order in which runs were added. Add admits a
// seed once, so there are no ties.
std::vector<RunFigures> BurnProbability::Figures() const {
  std::vector<RunFigures> sorted = figures_;
  std::sort(sorted.begin(), sorted.end(),
            [](const RunFigures& a, const RunFigures& b) { return a.seed < b.seed; });
  return sorted;
}

std::string BurnProbability::Csv() const {
  std::string csv = "seed,minutes,acres_burned,structures_lost,most_burning_at_once\n";
  for (const RunFigures& f : Figures()) {
    char row[128];
    // Even the longest numbers fit: 10 digits, 20 characters for a 64-bit long, three times 11,
    // and five separators make 68.
    std::snprintf(row, sizeof row, "%u,%ld,%d,%d,%d\n", f.seed, f.minutes, f.acresBurned,
                  f.structuresLost, f.peakBurning);
    csv += row;
  }
  return csv;
}

// Ties are counted on their own: 10 among 5, 10, 10 and 20 adds 1 to below, 2 to same and 1 to
// above.
Rank RankAmong(int32_t played, const std::vector<int32_t>& runs) {
  Rank rank;
  for (const int32_t acres : runs) {
    if (acres < played) {
      ++rank.below;
    } else if (acres == played) {
      ++rank.same;
    } else {
      ++rank.above;
    }
  }
  return rank;
}

uint32_t ScaleColour(int step) {
  step = std::clamp(step, 0, kScaleSteps - 1);
  const double along = static_cast<double>(step) * (kScalePointCount - 1) / (kScaleSteps - 1);
  // The last step falls exactly on the last point; held to the last pair, it is mixed with t = 1
  // and the lookup of below + 1 stays in the table.
  const int below = std::min(static_cast<int>(along), kScalePointCount - 2);
  return Mix(kScalePoints[below], kScalePoints[below + 1], along - below);
}

int ScaleStep(uint32_t count, uint32_t runs) {
  // -1 means that no run burned the pixel and sets it apart from step 0, which even one run out of
  // very many still gets.
  if (count == 0 || runs == 0) return -1;
  if (count >= runs) return kScaleSteps - 1;
  // Rounded down, so that even one run short of all never shows as certain.
  return static_cast<int>(static_cast<uint64_t>(count) * (kScaleSteps - 1) / runs);
}

uint32_t FaintMapColour(uint32_t colour) {
  // The map's lightness squeezed into the lightest band, with a lavender tint that no step of
  // the scale has: lakes and roads still show, and nothing of the map reads as a burn. The
  // light end of the scale comes nearest for some eyes; the outline keeps the two apart.
  const double luma =
      0.299 * Channel(colour, 16) + 0.587 * Channel(colour, 8) + 0.114 * Channel(colour, 0);
  // Black goes to 200 and white to 255 before the tint, which then moves each channel 0.3 of the
  // way: for black, red falls to 198 and green to 178.
  const uint32_t level = static_cast<uint32_t>(200 + luma * 55 / 255 + 0.5);
  return Mix(level << 16 | level << 8 | level, 0xC080FF, 0.3);
}

IndexedImage BurnProbabilityPicture(const BurnProbability& probability, const IndexedImage& map) {
  IndexedImage picture;
  picture.width = map.width;
  picture.height = map.height + kLegendHeight;
  // The whole picture starts as paper. The loop over the map overwrites its part, so only the
  // legend keeps this background.
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, kLegendPaper);
  // Exactly 16 entries go in, with black standing in for colours the map lacks, so that the scale
  // starts at kFirstScaleIndex.
  for (int i = 0; i < 16; ++i) {
    picture.colours.push_back(
        FaintMapColour(i < static_cast<int>(map.colours.size()) ? map.colours[i] : 0));
  }
  for (int step = 0; step < kScaleSteps; ++step) picture.colours.push_back(ScaleColour(step));
  picture.colours.push_back(0xFFFFFF);  // kLegendPaper
  picture.colours.push_back(0x000000);  // kLegendInk

  const uint32_t runs = static_cast<uint32_t>(probability.Runs());
  // If the sizes differ, step gives -1 everywhere and the result is the faint map without burns or
  // outline.
  const bool sameSize = probability.Width() == map.width && probability.Height() == map.height;
  const auto step = [&](int x, int y) {
    // Outside the map counts as unburnt, so the edge test can ask for neighbours of border pixels
    // without checks of its own.
    if (!sameSize || x < 0 || y < 0 || x >= map.width || y >= map.height) return -1;
    return ScaleStep(probability.Count(x, y), runs);
  };
  for (int y = 0; y < map.height; ++y) {
    for (int x = 0; x < map.width; ++x) {
      const size_t i = static_cast<size_t>(y) * map.width + x;
      const int s = step(x, y);
      if (s >= 0) {
        picture.pixels[i] = static_cast<uint8_t>(kFirstScaleIndex + s);
        continue;
      }
      // Ground no run lit, next to ground some run did: the edge of everything that burned,
      // drawn on the unburnt side so that every burnt pixel keeps its figure.
      const bool edge =
          step(x - 1, y) >= 0 || step(x + 1, y) >= 0 || step(x, y - 1) >= 0 || step(x, y + 1) >= 0;
      // The mask keeps a map pixel among the first 16 colours, clear of the scale's.
      picture.pixels[i] = edge ? kLegendInk : static_cast<uint8_t>(map.pixels[i] & 15);
    }
  }

  // The legend: what is shown and over how many runs, the map's own colour for never, and the
  // scale bar, four pixels a step, with its marks.
  const int top = map.height;
  const std::string title =
      "Burn probability, " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
  DrawText(picture, 8, top + 8, title, kLegendInk);
  // One pixel larger on each side than the swatch painted over it, which leaves a thin frame.
  FillBox(picture, 7, top + 25, 24, top + 34, kLegendInk);
  FillBox(picture, 8, top + 26, 23, top + 33, static_cast<uint8_t>(2));  // grass, as the map
  DrawText(picture, 30, top + 26, "never burned", kLegendInk);

  constexpr int kBarLeft = 340;
  constexpr int kStepWidth = 4;
  const int barTop = top + 6;
  const int barBottom = top + 17;
  // The bar's last column is one less than kBarLeft + kScaleSteps * kStepWidth, so this right side
  // is the frame's own column.
  FillBox(picture, kBarLeft - 1, barTop - 1, kBarLeft + kScaleSteps * kStepWidth, barBottom + 1,
          kLegendInk);
  for (int step = 0; step < kScaleSteps; ++step) {
    FillBox(picture, kBarLeft + step * kStepWidth, barTop, kBarLeft + step * kStepWidth + 3,
            barBottom, static_cast<uint8_t>(kFirstScaleIndex + step));
  }
  const struct {
    uint32_t count, of;
    const char* label;
  } marks[] = {{0, 1, "0 %"}, {1, 2, "50 %"}, {1, 1, "100 %"}};
  for (const auto& mark : marks) {
    // ScaleStep would give -1 for a count of 0, which is no place on the bar, so the 0 % mark
    // takes step 0 directly. The others go through ScaleStep and so stand under the colour the map
    // uses for that share.
    const int step = mark.count == 0 ? 0 : ScaleStep(mark.count, mark.of);
    // The second of the step's four columns: 341 for step 0.
    const int x = kBarLeft + step * kStepWidth + kStepWidth / 2 - 1;
    FillBox(picture, x, barBottom + 2, x, barBottom + 5, kLegendInk);
    // Centres the label on its mark: "50 %" is 32 pixels wide and starts 15 to the left of x.
    DrawText(picture, x - TextWidth(mark.label) / 2 + 1, barBottom + 8, mark.label, kLegendInk);
  }
  return picture;
}
