// The presentation palettes' figures for their notes, and a picture sheet of the palettes.
#include <cstdio>
#include <string>
#include <string_view>

#include "machine/font8x8.h"
#include "presentation/palettes.h"
#include "session/output_file.h"
#include "session/png_image.h"

namespace {

constexpr const char* kUsage =
    R"(usage: palette_table [--check NOTES.md] [--sheet OUT.png [--map MAP.png]]

Without options, writes the tables of CIEDE2000 differences of every meaningful pair of colour
indices, for every palette under normal vision and the three dichromacies, to standard output.

  --check NOTES.md  instead, fail unless NOTES.md holds exactly these tables
  --sheet OUT.png   also draw the 16 colours of every palette as swatches into OUT.png
  --map MAP.png     and under them a crop of MAP.png (a 640 x 350 picture of the game's
                    screen in its colour indices, as fire_runner --png writes) in each palette,
                    to normal vision and as a deutan and a tritan see it
)";

// The crop of the map: a runway, a lake, the river, a road and two of the three fires of
// "fire_runner fmap.dat --fires 3 --minutes 150".
constexpr int kCropX = 310, kCropY = 30, kCropWidth = 240, kCropHeight = 160;

constexpr int kSwatchWidth = 60, kSwatchHeight = 32, kMargin = 10, kLine = 12;
// Four swatches across make 240 pixels, the same as kCropWidth, so the map crops fill their column
// exactly. A change to either width has to keep the crop within the column.
constexpr int kColumnWidth = 4 * kSwatchWidth;
// One margin to the left of every column and one more after the last.
constexpr int kSheetWidth = kPaletteCount * (kColumnWidth + kMargin) + kMargin;

// The map is shown to normal vision, then as a deutan and as a tritan see it.
constexpr Vision kMapRows[] = {Vision::Normal, Vision::Deutan, Vision::Tritan};
// Must match the length of kMapRows: the colour table is built by walking that array, while Value
// and kBackground count with this number.
constexpr int kMapRowCount = 3;

// Sheet pixel values: 16 for each palette under each row's vision, then the sheet's own two.
constexpr uint8_t Value(int palette, int row, int index) {
  // The result must fit in a byte together with the two values after it. With three rows of 16
  // colours a palette takes 48 values, so five palettes end at 240 and 241; a sixth would pass
  // 255.
  return static_cast<uint8_t>((row * kPaletteCount + palette) * kGameColours + index);
}
constexpr uint8_t kBackground = kMapRowCount * kPaletteCount * kGameColours, kInk = kBackground + 1;

struct Sheet {
  IndexedImage image;
  // Points outside the picture are dropped, so a label too long for the sheet is cut off at its
  // edge.
  void Put(int x, int y, uint8_t value) {
    if (x >= 0 && x < image.width && y >= 0 && y < image.height)
      image.pixels[static_cast<size_t>(y) * image.width + x] = value;
  }
  void Text(int x, int y, std::string_view text, uint8_t value) {
    for (char c : text) {
      // The cast keeps characters above 127 from turning negative. A character without a glyph
      // draws nothing but still takes its 8 pixels of width. Only set bits are painted, so the
      // text lies over whatever is already there.
      if (const uint8_t* rows = GlyphRows(static_cast<unsigned char>(c))) {
        for (int row = 0; row < 8; ++row) {
          for (int bit = 0; bit < 8; ++bit) {
            if (rows[row] & (0x80 >> bit)) Put(x + bit, y + row, value);
          }
        }
      }
      x += 8;
    }
  }
};

// Black or white, whichever a swatch's number stands out on.
uint8_t Legible(PaletteId id, int index) {
  // The answer is an index into the same palette, not a colour. A lightness of 70 gets index 0; 55
  // exactly, or less, gets 15.
  return SeenAs(PresentationColours(id)[index], Vision::Normal).l > 55.0 ? 0 : 15;
}

bool DrawSheet(const std::string& path, const std::string& mapPath) {
  IndexedImage map;
  const bool withMap = !mapPath.empty();
  // The size is checked here because the crop below indexes the map's pixels with a fixed row
  // length of 640 and no bounds test. It reaches column 549 and row 189.
  if (withMap && (!ReadIndexedPng(mapPath, map) || map.width != 640 || map.height != 350)) {
    std::fprintf(stderr, "palette_table: %s is not a 640 x 350 picture of the game\n",
                 mapPath.c_str());
    return false;
  }
  Sheet sheet;
  const int swatchesTop = kMargin + kLine;
  // Down the sheet: swatches from 22, maps from 160, then 182 for each map row with its label and
  // margin. That makes the sheet 706 high with a map and 160 without.
  const int mapTop = swatchesTop + 4 * kSwatchHeight + kMargin;
  const int mapPitch = kLine + kCropHeight + kMargin;
  sheet.image.width = kSheetWidth;
  sheet.image.height = withMap ? mapTop + kMapRowCount * mapPitch : mapTop;
  sheet.image.pixels.assign(static_cast<size_t>(sheet.image.width) * sheet.image.height,
                            kBackground);
  // The nesting must follow Value: vision outermost, then palette, then index. All three visions
  // are added even without a map, so that the two sheet colours pushed afterwards land on
  // kBackground and kInk.
  for (Vision vision : kMapRows) {
    for (int p = 0; p < kPaletteCount; ++p) {
      const uint32_t* colours = PresentationColours(static_cast<PaletteId>(p));
      for (int index = 0; index < kGameColours; ++index)
        sheet.image.colours.push_back(SeenAsRgb(colours[index], vision));
    }
  }
  sheet.image.colours.push_back(0x303030);  // kBackground
  sheet.image.colours.push_back(0xFFFFFF);  // kInk

  for (int p = 0; p < kPaletteCount; ++p) {
    const auto id = static_cast<PaletteId>(p);
    const int left = kMargin + p * (kColumnWidth + kMargin);
    sheet.Text(left, kMargin, PaletteName(id), kInk);
    for (int index = 0; index < kGameColours; ++index) {
      // Index 6 goes to column 2 of row 1, so 120 to the right of the column's edge and 32 below
      // the first swatches.
      const int x0 = left + index % 4 * kSwatchWidth, y0 = swatchesTop + index / 4 * kSwatchHeight;
      for (int y = 0; y < kSwatchHeight; ++y) {
        for (int x = 0; x < kSwatchWidth; ++x) sheet.Put(x0 + x, y0 + y, Value(p, 0, index));
      }
      // Drawn after the swatch is filled, which would otherwise cover the number.
      sheet.Text(x0 + 4, y0 + 4, std::to_string(index), Value(p, 0, Legible(id, index)));
    }
    if (!withMap) continue;
    for (int row = 0; row < kMapRowCount; ++row) {
      const int top = mapTop + row * mapPitch;
      const std::string label =
          kMapRows[row] == Vision::Normal
              ? std::string(PaletteName(id))
              : std::string(PaletteName(id)) + " to a " + std::string(VisionName(kMapRows[row]));
      sheet.Text(left, top, label, kInk);
      for (int y = 0; y < kCropHeight; ++y) {
        for (int x = 0; x < kCropWidth; ++x) {
          const uint8_t value = map.pixels[static_cast<size_t>(kCropY + y) * 640 + kCropX + x];
          // The remainder folds larger pixel values back into the game's colours, so a map pixel
          // cannot reach into another palette's block.
          sheet.Put(left + x, top + kLine + y, Value(p, row, value % kGameColours));
        }
      }
    }
  }
  std::string error;
  if (WriteIndexedPng(sheet.image, path, error)) return true;
  std::fprintf(stderr, "palette_table: %s\n", error.c_str());
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string check, sheet, map;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that is the last argument has no value to take, so it falls through to the usage
    // text and exit code 2.
    if (i + 1 < argc && option == "--check") {
      check = argv[++i];
    } else if (i + 1 < argc && option == "--sheet") {
      sheet = argv[++i];
    } else if (i + 1 < argc && option == "--map") {
      map = argv[++i];
    } else {
      std::fputs(kUsage, option == "--help" ? stdout : stderr);
      return option == "--help" ? 0 : 2;
    }
  }
  const std::string tables = MeasurementTables();
  // The sheet comes before the check, so with both options it is written even when the notes turn
  // out not to match.
  if (!sheet.empty() && !DrawSheet(sheet, map)) return 1;
  if (!check.empty()) {
    // Notes run to a few pages; a megabyte is no notes of ours.
    std::string notes, error;
    if (!ReadInputFile(check, size_t{1} << 20, notes, error)) {
      std::fprintf(stderr, "palette_table: %s\n", error.c_str());
      return 1;
    }
    // The tables must appear as one unbroken stretch, equal to the last space and line end; other
    // text may stand before and after.
    if (notes.find(tables) == std::string::npos) {
      std::fprintf(stderr,
                   "palette_table: the tables in %s are not the figures of today's palettes\n",
                   check.c_str());
      return 1;
    }
    return 0;
  }
  // Reached only without --check, so the tables are printed only when neither a check nor a sheet
  // was asked for.
  if (sheet.empty()) std::fputs(tables.c_str(), stdout);
  return 0;
}
