// The units' symbols: their looks, the save-under buffers and the screen edges.
#include "crews/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "golden.h"
#include "hosts/headless.h"
#include "machine/font8x8.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "test_machine.h"

namespace {

using golden::Region;
using golden::Snapshot;

const Region kWholeScreen{0, 0, kScreenWidth, kScreenHeight};
// The 11 x 9 pixels on which MakeSprite draws a symbol to build its image; they must come back
// unchanged.
const Region kScratch{300, 300, 11, 9};

// A ground with no two neighbouring pixels alike, so every misplaced or unrestored pixel shows.
uint8_t Ground(int x, int y) {
  return static_cast<uint8_t>((x * 5 + y * 3 + (x * y) % 7) % 16);
}

// Turns a symbol's centre into its box, 5 pixels to either side and 4 above and below: a centre of
// (100, 100) gives columns 95 to 105 and rows 96 to 104.
Region BoxAt(int cx, int cy) {
  return {cx - 5, cy - 4, 11, 9};
}

// A symbol's 11 x 9 pixels as its look says: the box, the number's shape from (2, 1) in it over
// the box, and the marker at the centre (5, 4) over both.
std::vector<uint8_t> ExpectedLook(uint8_t outline, uint8_t fill, uint8_t number, char digit,
                                  bool marker) {
  const uint8_t* glyph = GlyphRows(static_cast<unsigned char>(digit));
  std::vector<uint8_t> look;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 11; ++x) {
      const int gx = x - 2, gy = y - 1;
      // A glyph row holds its leftmost pixel in the top bit, so shifting left by gx brings the
      // wanted pixel to 0x80: column x = 5 has gx = 3 and tests bit 4. The range checks come
      // first, since glyph[gy] must not be read outside its eight rows.
      const bool inGlyph = gx >= 0 && gx < 8 && gy >= 0 && gy < 8 && (glyph[gy] << gx & 0x80);
      const bool edge = x == 0 || x == 10 || y == 0 || y == 8;
      // The first match wins, so the number's last row, at y = 8, covers the outline there. The
      // pixels are pushed row by row, the order in which Snapshot lists a region.
      look.push_back(marker && x == 5 && y == 4 ? 3 : inGlyph ? number : edge ? outline : fill);
    }
  }
  return look;
}

// Gives each test a screen filled with Ground and allocated sprite images, with nothing placed
// yet. Tests that need the units on the screen call PlaceUnits themselves.
class SpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartWithGraphics();
    imageBytes = test_machine::AllocateSprites();
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) PutPixel(x, y, Ground(x, y));
    }
  }

  std::vector<uint8_t> Image(int unit) const {
    const uint8_t* image = game.spriteImage[unit].get();
    return {image, image + imageBytes};
  }

  unsigned imageBytes = 0;
};

TEST_F(SpritesTest, PlaceUnitsShowsSixSymbolsAtHomeAndNothingElse) {
  PlaceUnits();
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      bool inBox = false;
      for (int unit = 1; unit <= kUnitCount; ++unit) {
        inBox |= std::abs(x - unitHome[unit].homeX) <= 5 && std::abs(y - unitHome[unit].homeY) <= 4;
      }
      if (!inBox) {
        ASSERT_EQ(GetPixel(x, y), Ground(x, y)) << "at " << x << "," << y;
      }
    }
  }

  // Crews 1 to 4 and tankers 5 and 6 swap the colours 4 and 11 between body and number, and the
  // tankers' digits start again at 1.
  struct Look {
    int unit;
    uint8_t body, number;
    char digit;
  } looks[] = {{1, 4, 11, '1'}, {2, 4, 11, '2'}, {3, 4, 11, '3'},
               {4, 4, 11, '4'}, {5, 11, 4, '1'}, {6, 11, 4, '2'}};
  for (const Look& l : looks) {
    const int cx = unitHome[l.unit].homeX, cy = unitHome[l.unit].homeY;
    EXPECT_EQ(game.unitX[l.unit], cx);
    EXPECT_EQ(game.unitY[l.unit], cy);
    EXPECT_EQ(Snapshot(BoxAt(cx, cy)), ExpectedLook(l.body, l.body, l.number, l.digit, true))
        << "unit " << l.unit;
  }
}

TEST_F(SpritesTest, PlaceUnitsSetsPositionsAndOnlyTheNorthRoad) {
  for (int unit = kFirstTanker; unit <= kUnitCount; ++unit) {
    game.unitPrevX[unit] = 77;
    game.unitPrevY[unit] = 88;
  }
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    // Each flag starts as the opposite of what is expected, so PlaceUnits has to both close roads
    // 1 to 3 and open road 4.
    for (int d = 1; d <= kRoadDirections; ++d) game.roadOpen[crew][d] = d != 4;
  }
  PlaceUnits();
  for (int crew = 1; crew <= kCrewCount; ++crew) {
    EXPECT_EQ(game.unitPrevX[crew], unitHome[crew].homeX) << crew;
    EXPECT_EQ(game.unitPrevY[crew], unitHome[crew].homeY + 1) << "south of home, crew " << crew;
    EXPECT_FALSE(game.roadOpen[crew][1] || game.roadOpen[crew][2] || game.roadOpen[crew][3]);
    EXPECT_TRUE(game.roadOpen[crew][4]);
  }
  for (int unit = kFirstTanker; unit <= kUnitCount; ++unit) {
    EXPECT_EQ(game.unitPrevX[unit], 77) << "a tanker's previous position is left alone";
    EXPECT_EQ(game.unitPrevY[unit], 88);
  }
}

TEST_F(SpritesTest, BuildingAnImageLeavesTheScratchAreaAsItWas) {
  const std::vector<uint8_t> before = Snapshot(kScratch);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    MakeSprite(unit);
    ASSERT_EQ(Snapshot(kScratch), before) << "unit " << unit;
  }
  // The image is the box alone: the same on any ground.
  const std::vector<uint8_t> crew = Image(2);
  // Clears just the scratch area to colour 0, so any ground that leaked into the image would make
  // the rebuilt one differ.
  for (int x = 300; x <= 310; ++x) {
    for (int y = 300; y <= 308; ++y) PutPixel(x, y, 0);
  }
  MakeSprite(2);
  EXPECT_EQ(Image(2), crew);
}

TEST_F(SpritesTest, EraseThenShowRestoresTheScreenExactly) {
  PlaceUnits();
  const std::vector<uint8_t> shown = Snapshot(kWholeScreen);
  for (int unit = 1; unit <= kUnitCount; ++unit) {
    EraseSprite(unit);
    const Region box = BoxAt(game.unitX[unit], game.unitY[unit]);
    const std::vector<uint8_t> ground = Snapshot(box);
    for (int i = 0; i < box.width * box.height; ++i) {
      // Snapshot is row by row, so index 25 is column 25 % 11 = 3 and row 25 / 11 = 2 of the box.
      ASSERT_EQ(ground[i], Ground(box.x + i % box.width, box.y + i / box.width)) << unit;
    }
    EraseSprite(unit);  // twice: the same ground again
    EXPECT_EQ(Snapshot(box), ground) << "second erase of unit " << unit;
    ShowSprite(unit);
  }
  EXPECT_EQ(Snapshot(kWholeScreen), shown);
}

TEST_F(SpritesTest, FlyingAndParkedLooks) {
  PlaceUnits();
  const std::vector<uint8_t> parked = Image(5);
  const UnitHome& home = unitHome[5];
  // This redraws the symbol on the screen as well as rebuilding its image, which is why the
  // snapshot below sees the new look with no call to ShowSprite.
  MakeFlyingSprite(5);
  // No marker and no burnable colour: nothing of a flying tanker can catch fire.
  const std::vector<uint8_t> flying = ExpectedLook(8, 1, 12, '1', false);
  EXPECT_EQ(Snapshot(BoxAt(home.homeX, home.homeY)), flying);
  const std::vector<uint8_t> image = Image(5);
  // The image starts with 4 bytes that are no pixels, then holds one byte per pixel: 4 + 11 * 9 =
  // 103 bytes.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 4, image.end()), flying);

  // The ground under the home was saved when the parked look was placed; it still comes back.
  EraseSprite(5);
  EXPECT_EQ(GetPixel(home.homeX, home.homeY), Ground(home.homeX, home.homeY));
  MakeParkedSprite(5);
  EXPECT_EQ(Image(5), parked) << "landing gives back the look built at set-up";
  EXPECT_EQ(GetPixel(home.homeX, home.homeY), 3);

  const std::vector<uint8_t> screen = Snapshot(kWholeScreen);
  MakeFlyingSprite(1);  // crews never fly
  MakeParkedSprite(2);
  MakeSprite(0);
  MakeSprite(7);
  PlaceSprite(-1, 100, 100);
  EraseSprite(9);
  ShowSprite(0);
  EXPECT_EQ(Snapshot(kWholeScreen), screen);
}

TEST_F(SpritesTest, BoxesAtTheScreenEdges) {
  MakeSprite(3);
  // A box that would cross the left, right or top edge is not drawn at all, while one that crosses
  // the bottom is cut off. At y = 347 the box spans rows 343 to 351 and the screen ends at 349, so
  // 7 rows remain; x = 634 still fits, as its box ends at column 639.
  struct Case {
    const char* edge;
    int16_t x, y;
    int rowsDrawn;  // 0: not drawn at all
  } cases[] = {{"left", 4, 100, 0},       {"right", 635, 100, 0},      {"top", 100, 3, 0},
               {"bottom", 200, 347, 7},   {"bottom row", 200, 349, 5}, {"inside", 5, 4, 9},
               {"far right", 634, 345, 9}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> before = Snapshot(kWholeScreen);
    game.unitX[3] = c.x;
    game.unitY[3] = c.y;
    PlaceSprite(3, c.x, c.y);
    int changedRows = 0;
    for (int y = std::max(c.y - 4, 0); y <= std::min(c.y + 4, kScreenHeight - 1); ++y) {
      bool changed = false;
      for (int x = std::max(c.x - 5, 0); x <= std::min(c.x + 5, kScreenWidth - 1); ++x) {
        changed |= GetPixel(x, y) != Ground(x, y);
      }
      changedRows += changed;
    }
    // Every row of the crew's box differs from this ground somewhere.
    EXPECT_EQ(changedRows, c.rowsDrawn) << c.edge;
    // The erase must change nothing after a symbol that was not drawn. The next case relies on a
    // full restore too, because it counts rows that differ from Ground.
    EraseSprite(3);
    EXPECT_EQ(Snapshot(kWholeScreen), before) << c.edge;
  }
}

}  // namespace
