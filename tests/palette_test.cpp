// Presentation palettes: the colour difference they are measured with, the eyes they are made
// for, and that they recolour the game's screen alone and never its colour indices.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "crews/sprites.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "map/colours.h"
#include "presentation/palettes.h"
#include "shell/game_state.h"
#include "test_machine.h"
#include "title/pcx_reader.h"

namespace {

constexpr PaletteId kPalettes[] = {PaletteId::Ega, PaletteId::Deutan, PaletteId::Tritan,
                                   PaletteId::Contrast};
constexpr Vision kVisions[] = {Vision::Normal, Vision::Protan, Vision::Deutan, Vision::Tritan};

// Pairs from Sharma, Wu and Dalal's test data for CIEDE2000, chosen for the branches they take:
// hue angles either side of 180 degrees apart, a grey, the blue region's rotation term, dark
// and light colours.
TEST(PaletteMeasure, Ciede2000AgreesWithThePublishedTestPairs) {
  struct Case {
    Lab first, second;
    double difference;
  } cases[] = {
      {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
      {{50.0, -1.3802, -84.2814}, {50.0, 0.0, -82.7485}, 1.0000},
      {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0009}, 7.1792},
      {{50.0, 2.4900, -0.0010}, {50.0, -2.4900, 0.0011}, 7.2195},
      {{50.0, -0.0010, 2.4900}, {50.0, 0.0009, -2.4900}, 4.8045},
      {{50.0, -0.0010, 2.4900}, {50.0, 0.0011, -2.4900}, 4.7461},
      {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
      {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
      {{50.0, 2.5, 0.0}, {58.0, 24.0, 15.0}, 19.4535},
      {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
      {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
      {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
      {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(Ciede2000(c.first, c.second), c.difference, 5e-5) << c.difference;
    EXPECT_NEAR(Ciede2000(c.second, c.first), c.difference, 5e-5) << c.difference << " reversed";
  }
}

TEST(PaletteMeasure, NormalVisionSeesTheStandardLabColours) {
  struct Case {
    uint32_t rgb;
    Lab lab;
  } cases[] = {
      {0xFFFFFF, {100.0, 0.0, 0.0}},       {0x000000, {0.0, 0.0, 0.0}},
      {0xFF0000, {53.24, 80.09, 67.20}},   {0x00FF00, {87.73, -86.18, 83.18}},
      {0x0000FF, {32.30, 79.19, -107.86}},
  };
  for (const Case& c : cases) {
    const Lab seen = SeenAs(c.rgb, Vision::Normal);
    EXPECT_NEAR(seen.l, c.lab.l, 0.01) << std::hex << c.rgb;
    EXPECT_NEAR(seen.a, c.lab.a, 0.01) << std::hex << c.rgb;
    EXPECT_NEAR(seen.b, c.lab.b, 0.01) << std::hex << c.rgb;
  }
}

// Each simulation keeps greys grey, and a red-green dichromat at full severity sees only a
// plane of colours: the protan and deutan matrices are singular.
TEST(PaletteMeasure, DichromatsSeeGreysAsTheyAreAndRedGreenOnAPlane) {
  for (Vision vision : kVisions) {
    const ColourMatrix& m = DichromacyMatrix(vision);
    for (int row = 0; row < 3; ++row)
      EXPECT_NEAR(m[row][0] + m[row][1] + m[row][2], 1.0, 2e-6) << VisionName(vision) << row;
    const double determinant = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (vision == Vision::Protan || vision == Vision::Deutan) {
      EXPECT_NEAR(determinant, 0.0, 1e-5) << VisionName(vision);
    }
  }
  for (PaletteId id : kPalettes) {
    for (int index = 0; index < kGameColours; ++index) {
      const uint32_t colour = PresentationColours(id)[index];
      EXPECT_EQ(SeenAsRgb(colour, Vision::Normal), colour) << PaletteName(id) << index;
    }
  }
  for (Vision vision : kVisions) {
    for (uint32_t grey : {0x000000u, 0x1C1C1Cu, 0x808080u, 0xFFFFFFu})
      EXPECT_EQ(SeenAsRgb(grey, vision), grey) << VisionName(vision) << std::hex << grey;
  }
  // And the very confusion the palettes are for: the game's fire and grass, to a deutan.
  const uint32_t* ega = PresentationColours(PaletteId::Ega);
  EXPECT_LT(Ciede2000(SeenAs(ega[12], Vision::Deutan), SeenAs(ega[2], Vision::Deutan)), 10.0);
  EXPECT_GT(Ciede2000(SeenAs(ega[12], Vision::Normal), SeenAs(ega[2], Vision::Normal)), 50.0);
}

TEST(PaletteLooks, EveryPalettePairStaysApartForTheEyesItServes) {
  for (PaletteId id : kPalettes) {
    for (Vision vision : kVisions) {
      if (!PaletteServes(id, vision)) continue;
      for (const MeaningfulPair& pair : kMeaningfulPairs) {
        EXPECT_GE(PairDifference(id, pair, vision), kClearlyApart)
            << PaletteName(id) << " to " << VisionName(vision) << ": " << int{pair.first} << "/"
            << int{pair.second} << " " << pair.meaning;
      }
    }
  }
  // The promises themselves: which eyes each palette is made for.
  const bool serves[kPaletteCount][kVisionCount] = {
      {false, false, false, false},  // ega
      {true, true, true, false},     // deutan
      {true, false, false, true},    // tritan
      {true, true, true, true},      // contrast
  };
  for (int p = 0; p < kPaletteCount; ++p) {
    for (int v = 0; v < kVisionCount; ++v)
      EXPECT_EQ(PaletteServes(kPalettes[p], kVisions[v]), serves[p][v]) << p << "/" << v;
  }
}

bool IsMeaningfulPair(uint8_t first, uint8_t second) {
  for (const MeaningfulPair& pair : kMeaningfulPairs) {
    if ((pair.first == first && pair.second == second) ||
        (pair.first == second && pair.second == first)) {
      return true;
    }
  }
  return false;
}

// The units as the game draws them at home, on a ground none of them is drawn in: every colour
// of their symbols must be a checked pair with every ground a unit stands on, and with the other
// colours of its own symbol, and so stay apart for the eyes each palette serves.
TEST(PaletteLooks, TheUnitsAsTheGameDrawsThemStayApartFromTheGroundTheyStandOn) {
  test_machine::StartWithGraphics();
  test_machine::FillScreen(River);
  PlaceUnits();
  constexpr uint8_t kGrounds[] = {Grass, ForestSpeck, BurntGround, BurntForest};
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    std::set<uint8_t> drawn;
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -5; dx <= 5; ++dx) {
        const uint8_t colour = GetPixel(unitHome[unit].homeX + dx, unitHome[unit].homeY + dy);
        if (colour != River && (dx != 0 || dy != 0)) drawn.insert(colour);
      }
    }
    ASSERT_GE(drawn.size(), 2u) << "unit " << unit << " has a body and a number";
    for (uint8_t colour : drawn) {
      for (uint8_t ground : kGrounds) {
        EXPECT_TRUE(IsMeaningfulPair(colour, ground))
            << "unit " << unit << ": " << int{colour} << " against ground " << int{ground};
      }
      for (uint8_t other : drawn) {
        if (other != colour) {
          EXPECT_TRUE(IsMeaningfulPair(colour, other))
              << "unit " << unit << ": " << int{colour} << " against " << int{other};
        }
      }
    }
  }
  // The figure the red-green palette once left between a crew and its grass, to a deutan.
  EXPECT_GE(PairDifference(PaletteId::Deutan, {SpriteRed, Grass, ""}, Vision::Deutan),
            kClearlyApart);
}

TEST(PaletteLooks, TheNotesHoldTheFiguresOfTodaysPalettes) {
  std::ifstream in(std::string(WILDBLAZE_SOURCE_DIR) + "/docs/palettes.md");
  std::stringstream notes;
  notes << in.rdbuf();
  EXPECT_NE(notes.str().find(MeasurementTables()), std::string::npos)
      << "run palette_table and put its tables into docs/palettes.md";
}

// The notes' table of colours is written by hand: every row must give each palette's colour.
TEST(PaletteLooks, TheNotesListTheColoursOfTodaysPalettes) {
  std::ifstream in(std::string(WILDBLAZE_SOURCE_DIR) + "/docs/palettes.md");
  const std::regex row(
      R"(\| (\d+) \| [^|]+ \| `([0-9A-F]{6})` \| `([0-9A-F]{6})` \| `([0-9A-F]{6})` \| `([0-9A-F]{6})` \|)");
  bool listed[kGameColours] = {};
  for (std::string line; std::getline(in, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    const int index = std::stoi(match[1]);
    ASSERT_LT(index, kGameColours) << line;
    listed[index] = true;
    for (int p = 0; p < kPaletteCount; ++p) {
      EXPECT_EQ(std::stoul(match[p + 2].str(), nullptr, 16),
                PresentationColours(kPalettes[p])[index])
          << PaletteName(kPalettes[p]) << " colour " << index << " in docs/palettes.md";
    }
  }
  for (int index = 0; index < kGameColours; ++index)
    EXPECT_TRUE(listed[index]) << "colour " << index << " missing from docs/palettes.md";
}

TEST(PaletteNames, EveryNameGivesItsPaletteAndOthersAreRefused) {
  for (PaletteId id : kPalettes) {
    PaletteId found = id == PaletteId::Ega ? PaletteId::Contrast : PaletteId::Ega;
    EXPECT_TRUE(PaletteByName(PaletteName(id), found)) << PaletteName(id);
    EXPECT_EQ(found, id);
  }
  EXPECT_EQ(PaletteName(PaletteId::Deutan), "deutan");
  for (const char* name : {"", "EGA", "deutan ", "protan", "tritanopia", "contrasts", "4"}) {
    PaletteId found = PaletteId::Tritan;
    EXPECT_FALSE(PaletteByName(name, found)) << name;
    EXPECT_EQ(found, PaletteId::Tritan) << name;
  }
}

class PaletteFrame : public ::testing::Test {
 protected:
  void SetUp() override { headless::Start(); }

  // The game's screen with every pixel value 0..15 on it, and the mouse pointer's too.
  static void DrawGameScreen() {
    SetVideoMode(VideoModeEga16);
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) videoMemory[y][x] = static_cast<uint8_t>((x / 8 + y) % 16);
    }
  }

  std::unique_ptr<ComposedFrame> before = std::make_unique<ComposedFrame>();
  std::unique_ptr<ComposedFrame> after = std::make_unique<ComposedFrame>();
};

TEST_F(PaletteFrame, EgaIsTheGameScreensOwnColours) {
  DrawGameScreen();
  ComposeFrame(*before);
  ASSERT_TRUE(ShowsGameScreen(*before));
  const uint32_t* ega = PresentationColours(PaletteId::Ega);
  for (int index = 0; index < kGameColours; ++index) EXPECT_EQ(ega[index], before->colours[index]);
  *after = *before;
  ApplyPresentationPalette(*after, PaletteId::Ega);
  EXPECT_EQ(std::memcmp(after.get(), before.get(), sizeof(ComposedFrame)), 0);
}

TEST_F(PaletteFrame, APaletteRecoloursTheGameScreenAndLeavesItsPixelValues) {
  for (PaletteId id : kPalettes) {
    DrawGameScreen();
    ComposeFrame(*before);
    *after = *before;
    ApplyPresentationPalette(*after, id);
    EXPECT_EQ(after->width, 640);
    EXPECT_EQ(after->height, 350);
    EXPECT_EQ(std::memcmp(after->pixels, before->pixels, sizeof before->pixels), 0)
        << PaletteName(id);
    const uint32_t* colours = PresentationColours(id);
    for (int value = 0; value < 256; ++value)
      ASSERT_EQ(after->colours[value], colours[value % 16]) << PaletteName(id) << " " << value;
  }
}

// The title picture shares the game's mode but has its own colours, and so has a screen in
// the middle of a fade: none of them is the game's screen.
TEST_F(PaletteFrame, OtherPicturesKeepTheirColours) {
  auto unchanged = [this](const char* what) {
    ComposeFrame(*before);
    EXPECT_FALSE(ShowsGameScreen(*before)) << what;
    *after = *before;
    ApplyPresentationPalette(*after, PaletteId::Contrast);
    EXPECT_EQ(std::memcmp(after.get(), before.get(), sizeof(ComposedFrame)), 0) << what;
  };
  ShowPicture(std::string(WILDBLAZE_SOURCE_DIR) + "/data/wb2ksw.pcx");
  ASSERT_EQ(CurrentVideoMode(), VideoModeEga16);
  unchanged("the title picture");
  // A fade moves every colour; one step off in any of the 16 is not the game's screen yet.
  for (int index = 0; index < kGameColours; ++index) {
    DrawGameScreen();
    SetColourRegister(PaletteRegister(index), {1, 2, 3});
    unchanged(("a fade's step at colour " + std::to_string(index)).c_str());
  }
  for (uint8_t mode : {VideoModeVga16, VideoModeVga256, VideoModeCga4, VideoModeText80}) {
    SetVideoMode(mode);
    unchanged("another mode");
  }
}

}  // namespace
