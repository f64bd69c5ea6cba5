// The graphics surface pixel by pixel: fills, lines, outlines, polygons, ellipses, text, images.
#include "machine/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless.h"
#include "machine/font8x8.h"
#include "machine/machine.h"
#include "machine/video.h"
#include "test_machine.h"

namespace {

using test_machine::Picture;
using test_machine::Screen;

using Points = std::set<std::pair<int, int>>;

// A busy background, so that a missed or doubled XOR shows.
void Scatter() {
  for (int y = 0; y < kScreenHeight; ++y) {
    // Written straight to memory, so no line or fill state has a say in it. The colour stays
    // within 0 to 15: at (1, 1) it is 5 + 3 + 1 = 9.
    for (int x = 0; x < kScreenWidth; ++x) videoMemory[y][x] = (x * 5 + y * 3 + (x * y) % 7) % 16;
  }
}

// Where two snapshots differ.
Points Changed(const std::vector<uint8_t>& before) {
  Points changed;
  const std::vector<uint8_t> after = Screen();
  for (size_t i = 0; i < after.size(); ++i) {
    // The index runs along the rows, so with 640 columns index 1285 is the pixel (5, 2). A pixel
    // written with the value it already had does not count as changed.
    if (after[i] != before[i]) changed.insert({int(i % kScreenWidth), int(i / kScreenWidth)});
  }
  return changed;
}

// Searches the whole screen, so a caller that wants just its own drawing has to clear the screen
// or remove earlier pixels of that colour itself.
Points PixelsOf(uint8_t colour) {
  Points found;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (videoMemory[y][x] == colour) found.insert({x, y});
    }
  }
  return found;
}

// A line walked the textbook way, with an error term, midpoints rounding back to the start:
// what the surface must reproduce on screen, however far the ends lie.
std::vector<std::pair<int64_t, int64_t>> WalkLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // Held in 64 bits, since the tests pass ends millions of pixels away and the error term doubles
  // the distances. The walk is neither clipped nor thinned: it has one entry for each step along
  // the longer axis, both ends included, so an entry's index is also its place in a line pattern.
  std::vector<std::pair<int64_t, int64_t>> walk;
  const int64_t dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
  const int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int64_t x = x1, y = y1;
  if (dx >= dy) {
    int64_t error = 2 * dy - dx;
    for (int64_t i = 0; i <= dx; ++i, x += sx) {
      walk.push_back({x, y});
      // The test comes after the push, so a step sideways takes effect at the next pixel. It is
      // strict, which is what sends a tie back to the start: from (0, 0) to (4, 2) the error reads
      // 0, 4, 0, 4, 0 and the pixels are (0,0), (1,0), (2,1), (3,1), (4,2). With >= the line would
      // step up at once.
      if (error > 0) y += sy, error -= 2 * dx;
      error += 2 * dy;
    }
  } else {
    int64_t error = 2 * dx - dy;
    for (int64_t i = 0; i <= dy; ++i, y += sy) {
      walk.push_back({x, y});
      if (error > 0) x += sx, error -= 2 * dy;
      error += 2 * dx;
    }
  }
  return walk;
}

// Clipping comes after the walk, not before it: cutting the ends first would change the slope and
// the error term, and with them the pixels that are left.
Points OnScreen(const std::vector<std::pair<int64_t, int64_t>>& walk) {
  Points points;
  for (auto [x, y] : walk) {
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) points.insert({int(x), int(y)});
  }
  return points;
}

// Each test begins on a freshly started headless host with the surface already open in EGAHi.
// Tests rely on the defaults this leaves, such as colour 15, a solid thin line and CopyPut, and
// set just what they need to differ.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    // Power-on comes before the opening, so that state kept outside the fixture, such as a refusal
    // armed by another test, is gone by the time InitGraph runs.
    PowerOnGraphics();
    int16_t driver = EGA, mode = EGAHi;
    InitGraph(driver, mode, "");
  }
};

TEST_F(GraphicsTest, OpeningEntersEgaHiAtDefaultsAndClosingGoesBackToTheModeBefore) {
  EXPECT_EQ(CurrentVideoMode(), VideoModeEga16);
  // Colour, fill, line style, write mode and one pixel are all moved off their defaults, so that
  // whatever the second opening fails to reset shows up in the picture below.
  SetColor(3);
  SetFillStyle(SolidFill, 4);
  SetLineStyle(UserBitLn, 0x0101, ThickWidth);
  SetWriteMode(XORPut);
  PutPixel(5, 5, 9);

  int16_t driver = EGA, mode = EGAHi;
  InitGraph(driver, mode, "");  // opening again: a clear screen and the defaults once more
  EXPECT_EQ(driver, EGA);
  EXPECT_EQ(mode, EGAHi);
  EXPECT_EQ(GetPixel(5, 5), 0);
  EXPECT_EQ(GetColor(), 15);
  Bar(0, 0, 1, 0);
  Line(0, 2, 9, 2);
  // Under XORPut the second pass would turn these two pixels black, as 15 ^ 15 is 0. The single
  // row in the picture also shows a thin line, and its ten lit pixels a solid one.
  Line(0, 2, 1, 2);  // drawn again in CopyPut: stays
  EXPECT_EQ(Picture(0, 0, 10, 4), (std::vector<std::string>{
                                      "ff00000000",
                                      "0000000000",
                                      "ffffffffff",
                                      "0000000000",
                                  }));

  CloseGraph();
  EXPECT_EQ(CurrentVideoMode(), VideoModeText80) << "not the graphics mode of the first opening";
}

TEST_F(GraphicsTest, TheChosenRegistrationIsRefusedAndOnlyThatOne) {
  struct Case {
    int refuse;
    std::vector<int16_t> results;  // driver, font, font, driver
  };
  // The number picks the call to refuse, counted from 1 across drivers and fonts together, and 0
  // refuses none. Refusing 3 hits the second font, and the driver call after it succeeds again.
  // Each case arms a new count, so calls made by the case before do not matter.
  for (const Case& c : {Case{0, {0, 0, 0, 0}}, Case{1, {-1, 0, 0, 0}}, Case{3, {0, 0, -1, 0}}}) {
    RefuseRegistrationForTesting(c.refuse);
    const std::vector<int16_t> results = {RegisterBGIDriver(EGAVGADriver),
                                          RegisterBGIFont(TriplexFont), RegisterBGIFont(SmallFont),
                                          RegisterBGIDriver(EGAVGADriver)};
    EXPECT_EQ(results, c.results) << "refusing call " << c.refuse;
  }
  // Armed again but not used up: power-on comes before the first registration, so the 0 below can
  // only mean that the refusal was dropped.
  RefuseRegistrationForTesting(1);
  PowerOnGraphics();
  EXPECT_EQ(RegisterBGIDriver(EGAVGADriver), 0) << "power-on forgets the refusal";
}

TEST_F(GraphicsTest, BarFillsItsCornersInclusiveWhicheverWayTheyAreGiven) {
  SetColor(9);  // a bar has no outline
  SetFillStyle(SolidFill, 4);
  Bar(5, 3, 1, 1);
  SetFillStyle(EmptyFill, 12);
  // The 7 is neither the 4 of the bar nor the 12 of the fill style, so reading 0 here proves that
  // the empty fill painted the pixel, and did so in the background colour and not its own.
  videoMemory[2][3] = 7;
  Bar(3, 2, 3, 2);  // an empty fill is the background
  EXPECT_EQ(Picture(0, 0, 7, 5), (std::vector<std::string>{
                                     "0000000",
                                     "0444440",
                                     "0440440",
                                     "0444440",
                                     "0000000",
                                 }));
}

TEST_F(GraphicsTest, Bar3DFillsThenOutlinesSolidThinAndCopiedWhateverTheLineState) {
  Scatter();
  SetColor(7);
  SetFillStyle(SolidFill, 3);
  // The line state is set to spoil the outline if Bar3D were to use it: the pattern would leave
  // gaps, the thickness would eat into the fill, and XOR would turn the border over the 3 into 3 ^
  // 7 = 4.
  SetLineStyle(UserBitLn, 0x0101, ThickWidth);
  SetWriteMode(XORPut);
  Bar3D(1, 1, 6, 4, 0, true);
  EXPECT_EQ(Picture(1, 1, 6, 4), (std::vector<std::string>{
                                     "777777",
                                     "733337",
                                     "733337",
                                     "777777",
                                 }));
  SetWriteMode(CopyPut);
  SetLineStyle(SolidLn, 0, NormWidth);
  const std::vector<uint8_t> before = Screen();
  Bar3D(1, 1, 6, 4, 0, true);
  EXPECT_TRUE(Changed(before).empty()) << "nothing outside the box was touched the first time";
}

TEST_F(GraphicsTest, LinesFollowTheWalkPixelForPixelAndEachPixelOnce) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // Flat, steep, every octant, exact midpoints (2:1), points, and ends far off the screen.
  const Case cases[] = {
      {10, 10, 15, 12},
      {15, 12, 10, 10},
      {10, 10, 12, 11},
      {12, 11, 10, 10},
      {30, 40, 33, 20},
      {33, 20, 30, 40},
      {50, 50, 50, 50},
      {0, 349, 639, 0},
      {600, 10, 700, 300},
      {-100000, -3000, 700, 340},
      {320, 175, -2000000, 2000000},
      {-2000000, 2000000, 320, 175},
      {-5, 200, 1999999, 201},
  };
  for (const Case& c : cases) {
    Scatter();
    SetWriteMode(XORPut);
    // The colour must not be 0, since XOR with 0 changes nothing and the line would be invisible
    // to Changed. With 5, a pixel touched an odd number of times differs from the snapshot,
    // whatever Scatter put there.
    SetColor(5);
    const std::vector<uint8_t> before = Screen();
    Line(c.x1, c.y1, c.x2, c.y2);
    // One XOR on every pixel of the walk and nowhere else: a pixel touched twice would be back.
    EXPECT_EQ(Changed(before), OnScreen(WalkLine(c.x1, c.y1, c.x2, c.y2)))
        << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, AnExactMidpointRoundsBackTowardsTheStart) {
  Line(0, 0, 4, 2);
  // From this end the ties go towards y = 6, giving (4,6), (3,6), (2,5), (1,5), (0,4). Were the
  // line always drawn from its left end, it would repeat the shape of the first one and row 4
  // would hold two pixels.
  Line(4, 6, 0, 4);  // the same slope, drawn from the other end
  EXPECT_EQ(Picture(0, 0, 5, 7), (std::vector<std::string>{
                                     "ff000",
                                     "00ff0",
                                     "0000f",
                                     "00000",
                                     "f0000",
                                     "0ff00",
                                     "000ff",
                                 }));
}

// Ends near the limits of int: the part on the screen is found without walking there. With an
// odd major length no midpoint is exact, so both directions must give the same pixels.
TEST_F(GraphicsTest, AHugeLineCrossingTheScreenIsTheSameFromEitherEnd) {
  // The ends are 4294966001 apart across and 4294963999 down. Neither distance fits a signed
  // 32-bit int, the first is odd, and as it is the larger the line advances one column at a time.
  const int x1 = 2147483000, y1 = 2147482000, x2 = -2147483001, y2 = -2147481999;
  Line(x1, y1, x2, y2);
  const Points forward = PixelsOf(15);
  ClearDevice();
  Line(x2, y2, x1, y1);
  EXPECT_EQ(PixelsOf(15), forward);
  // Two empty sets would compare equal above, so the line must be shown to cross the screen. This
  // also protects the loop below, which asks for the element after begin() and needs at least one
  // there.
  ASSERT_GT(forward.size(), 100u);
  for (auto it = forward.begin(); std::next(it) != forward.end(); ++it) {
    const auto [x, y] = *it;
    // The set sorts by x and then y, so the next element is the next column. A second pixel in the
    // same column would come next with an unchanged x and fail.
    const auto [nx, ny] = *std::next(it);
    EXPECT_EQ(nx, x + 1) << "one pixel a column";
    EXPECT_LE(std::abs(ny - y), 1);
  }
}

TEST_F(GraphicsTest, DottedPatternLightsOnePixelInEightStartingAtTheEighth) {
  SetLineStyle(UserBitLn, 0x0101, NormWidth);
  Line(0, 0, 40, 0);
  Points lit;
  for (int x = 0; x <= 40; ++x) {
    if (GetPixel(x, 0) != 0) lit.insert({x, 0});
  }
  // The pattern is read from its top bit down: 0x0101 has bits 8 and 0 set, which are the 8th and
  // 16th places, so pixels 7 and 15 are lit and the pattern repeats every 16.
  EXPECT_EQ(lit, (Points{{7, 0}, {15, 0}, {23, 0}, {31, 0}, {39, 0}}));

  // The pattern counts along the line from its first end, here the right one, and steeply.
  SetLineStyle(UserBitLn, 0xC000, NormWidth);
  Line(100, 200, 90, 0);
  Points expected;
  const auto walk = WalkLine(100, 200, 90, 0);
  for (size_t i = 0; i < walk.size(); ++i) {
    // 0xC000 has just its top two bits set, so the first two pixels in each 16 along the walk are
    // lit, starting at (100, 200).
    if (i % 16 < 2) expected.insert({int(walk[i].first), int(walk[i].second)});
  }
  Points seen = PixelsOf(15);
  // Takes the first line's pixels out of the count. The second line ends at x = 90 on row 0,
  // outside the erased stretch, so none of its own pixels are lost.
  std::erase_if(seen, [](auto p) { return p.second == 0 && p.first <= 40; });
  EXPECT_EQ(seen, expected);
}

TEST_F(GraphicsTest, AnXorLineDrawnTwiceRestoresEveryPixel) {
  struct Case {
    uint16_t style, pattern, thickness;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {UserBitLn, 0x0101, NormWidth, 10, 20, 200, 90},   // the rubber band
      {UserBitLn, 0x0101, NormWidth, 300, 340, 280, 0},  // steep, upwards
      {SolidLn, 0, ThickWidth, 5, 0, 639, 17},           // thick along the top edge
      {SolidLn, 0, ThickWidth, 639, 349, 630, 100},      // thick, steep, at the corner
      {UserBitLn, 0x0101, ThickWidth, -50, 400, 700, -20},
  };
  for (const Case& c : cases) {
    Scatter();
    const std::vector<uint8_t> before = Screen();
    SetLineStyle(c.style, c.pattern, c.thickness);
    SetWriteMode(XORPut);
    SetColor(14);
    Line(c.x1, c.y1, c.x2, c.y2);
    // Without this check a line that drew nothing would pass, since the screen would be equal to
    // the snapshot after both calls.
    EXPECT_FALSE(Changed(before).empty());
    Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_TRUE(Changed(before).empty()) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

TEST_F(GraphicsTest, ThickLinesWidenAcrossTheirMajorAxis) {
  SetLineStyle(SolidLn, 0, ThickWidth);
  SetColor(9);
  // The thin line has (2..4, 2) and (5..6, 3). With a copy on either side, columns 2 to 4 cover
  // rows 1 to 3 and columns 5 and 6 cover rows 2 to 4. The ends are not lengthened: columns 1 and
  // 7 stay empty.
  Line(2, 2, 6, 3);    // flat: copies above and below
  Line(10, 1, 11, 5);  // steep: copies left and right
  EXPECT_EQ(Picture(0, 0, 14, 7), (std::vector<std::string>{
                                      "00000000000000",
                                      "00999000099900",
                                      "00999990099900",
                                      "00999990099900",
                                      "00000990009990",
                                      "00000000009990",
                                      "00000000000000",
                                  }));
}

TEST_F(GraphicsTest, RectangleOutlineTouchesEachPixelOnce) {
  struct Case {
    uint16_t style, pattern, thickness;
    int x1, y1, x2, y2;
  };
  const Case cases[] = {
      {SolidLn, 0, NormWidth, 96, 97, 104, 103},  // the fire-start marker
      {SolidLn, 0, NormWidth, 104, 103, 96, 97},  // corners given the other way round
      {SolidLn, 0, NormWidth, 50, 60, 50, 70},    // a column
      {SolidLn, 0, NormWidth, 50, 60, 58, 60},    // a row
      {SolidLn, 0, NormWidth, 7, 7, 7, 7},        // a point
      {SolidLn, 0, ThickWidth, 20, 20, 30, 26},   // thick corners overlap
      {UserBitLn, 0x0101, NormWidth, 0, 0, 639, 349},
      {UserBitLn, 0x8421, ThickWidth, 600, 300, 700, 400},
  };
  for (const Case& c : cases) {
    Scatter();
    const std::vector<uint8_t> before = Screen();
    SetLineStyle(c.style, c.pattern, c.thickness);
    SetWriteMode(XORPut);
    SetColor(14);
    Rectangle(c.x1, c.y1, c.x2, c.y2);
    const Points once = Changed(before);
    for (auto [x, y] : once) {
      // Every changed pixel must hold its old colour XOR 14 exactly, which rules out pixels that
      // were copied or mixed with another colour. Pixels that were touched twice are missing from
      // this set, so the counts below look for those.
      ASSERT_EQ(GetPixel(x, y), before[y * kScreenWidth + x] ^ 14) << x << "," << y;
    }
    const int w = std::abs(c.x2 - c.x1) + 1, h = std::abs(c.y2 - c.y1) + 1;
    if (c.style == SolidLn && c.thickness == NormWidth) {
      // Two rows and two columns count the four corners twice, hence the - 4: the marker is 9 by 7
      // and gives 18 + 14 - 4 = 28. A box one pixel wide or high has no separate sides, so its
      // whole area is the outline; the formula would give 20 for the column of 11.
      const size_t outline = w == 1 || h == 1 ? size_t(w * h) : size_t(2 * w + 2 * h - 4);
      EXPECT_EQ(once.size(), outline) << "corner pixels xored twice come back unlit";
    }
    if (c.style == SolidLn && c.thickness == ThickWidth) {
      // The outline grows by one pixel outwards and one inwards. For the 11 by 7 box that is an
      // outer block of 13 by 9 less a hole of 7 by 3, or 117 - 21 = 96 pixels.
      EXPECT_EQ(once.size(), size_t((w + 2) * (h + 2) - (w - 4) * (h - 4)));
    }
    Rectangle(c.x1, c.y1, c.x2, c.y2);
    EXPECT_TRUE(Changed(before).empty()) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
  }
}

// The bevels and face of the panel button at (12, 15): the dark polygon, the light one over
// it, then the face with its outline, as the button is drawn.
TEST_F(GraphicsTest, PanelButtonBevelsAreCleanBandsWithMitredCorners) {
  const int x = 12, y = 15;
  auto P = [](int px, int py) { return PointType{int16_t(px), int16_t(py)}; };
  // Each bevel has six corners, and the seventh point repeats the first to close the shape. The
  // two polygons share the diagonals at the top right and bottom left, where the later, light one
  // draws its outline over the dark one's.
  const PointType dark[7] = {P(x + 56, y),      P(x + 56, y + 18), P(x, y + 18), P(x + 3, y + 15),
                             P(x + 53, y + 15), P(x + 53, y + 3),  P(x + 56, y)};
  const PointType light[7] = {P(x + 56, y), P(x + 53, y + 3), P(x + 3, y + 3), P(x + 3, y + 15),
                              P(x, y + 18), P(x, y),          P(x + 56, y)};
  SetColor(7);
  SetFillStyle(SolidFill, 8);
  FillPoly(7, dark);
  SetFillStyle(SolidFill, 15);
  FillPoly(7, light);
  SetFillStyle(SolidFill, 4);
  Bar3D(x + 3, y + 3, x + 53, y + 15, 0, true);

  // Across a face row: outline, two light pixels, the face's left edge at x + 3, 49 pixels of
  // fill, its right edge at x + 53, two dark pixels and the outline at x + 56, which makes 57.
  const std::string face = "7ff7" + std::string(49, '4') + "7887";
  std::vector<std::string> expected = {
      std::string(57, '7'),
      "7" + std::string(54, 'f') + "77",
      "7" + std::string(53, 'f') + "787",
      "7ff" + std::string(51, '7') + "887",
  };
  // Eleven equal rows, between four rows above and four below, make up the 19. In the rows above
  // and below, the single 7 between light and dark is the mitre, moving one column left with each
  // row: 55, 54 at the top, 2, 1 at the bottom.
  for (int row = 4; row <= 14; ++row) expected.push_back(face);
  expected.push_back("7ff" + std::string(51, '7') + "887");
  expected.push_back("7f7" + std::string(53, '8') + "7");
  expected.push_back("77" + std::string(54, '8') + "7");
  expected.push_back(std::string(57, '7'));
  EXPECT_EQ(Picture(x, y, 57, 19), expected);
  // Around the button nothing is touched.
  EXPECT_EQ(Picture(x - 1, y - 1, 59, 1)[0], std::string(59, '0'));
  EXPECT_EQ(Picture(x - 1, y + 19, 59, 1)[0], std::string(59, '0'));
  for (int row = y; row <= y + 18; ++row) {
    EXPECT_EQ(GetPixel(x - 1, row), 0);
    EXPECT_EQ(GetPixel(x + 57, row), 0);
  }
}

TEST_F(GraphicsTest, PolygonOutlineIsSolidAndCopiedWhateverTheLineState) {
  const PointType triangle[4] = {{10, 10}, {30, 10}, {10, 30}, {10, 10}};
  Scatter();
  SetColor(7);
  SetFillStyle(SolidFill, 2);
  SetLineStyle(UserBitLn, 0x0101, NormWidth);
  SetWriteMode(XORPut);
  FillPoly(4, triangle);
  for (int i = 0; i <= 20; ++i) {
    EXPECT_EQ(GetPixel(10 + i, 10), 7);
    EXPECT_EQ(GetPixel(10, 10 + i), 7);
    // The slanted side is the line x + y = 40, one pixel on each row. All 21 pixels must be 7 even
    // though the line style in force is dotted and XORed.
    EXPECT_EQ(GetPixel(30 - i, 10 + i), 7);
  }
  EXPECT_EQ(GetPixel(11, 11), 2);
  EXPECT_EQ(GetPixel(19, 19), 2);
  // (19, 19) lies just inside the slanted side and (21, 21) just outside it. The screen was
  // scattered, so the outer pixel is not 0: it holds (105 + 63 + 0) % 16 = 8, and would read 2 if
  // the fill spilled over.
  EXPECT_NE(GetPixel(21, 21), 2);
}

// Inside or outside a polygon by the even-odd rule, for a pixel centre not on its outline.
bool InsidePolygon(const std::vector<PointType>& poly, int x, int y) {
  bool inside = false;
  // j trails i by one and starts at the last point, so each edge is seen once. The repeated
  // closing point adds an edge of no length, which the test below skips.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const int64_t xi = poly[i].x, yi = poly[i].y, xj = poly[j].x, yj = poly[j].y;
    // A point on the row itself counts as not below it, for both edges that meet there. A corner
    // the outline passes through is therefore crossed once, a peak twice or not at all, and level
    // edges are skipped.
    if ((yi > y) != (yj > y)) {
      // x of the crossing compared with the centre, without dividing
      const int64_t lhs = (x - xi) * (yj - yi), rhs = (xj - xi) * (y - yi);
      // Multiplying by yj - yi turns the comparison round when that is negative, hence the two
      // forms. For the edge from (0, 0) to (10, 10) and the centre (3, 5), 30 < 50 says the
      // crossing, at x = 5, lies to the right, so the side flips.
      if ((yj > yi) ? lhs < rhs : lhs > rhs) inside = !inside;
    }
  }
  return inside;
}

TEST_F(GraphicsTest, PolygonsFillExactlyTheCentresInsideThem) {
  // Convex, concave, self-crossing and partly off the screen, from a fixed little generator.
  uint32_t seed = 12345;
  auto next = [&seed](int range) {
    // The seed wraps at 32 bits, which unsigned arithmetic defines, so each run sees the same
    // polygons. The low bits of such a generator repeat quickly and are shifted away before the
    // remainder is taken.
    seed = seed * 1103515245 + 12345;
    return int((seed >> 8) % range);
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<PointType> poly;
    const int n = 3 + next(6);
    for (int i = 0; i < n; ++i) {
      // Corners fall in -10 to 109 across and -10 to 89 down, which is why the checking loops
      // below stop at 110 and 90. The braces evaluate x before y, so the sequence does not depend
      // on the compiler.
      poly.push_back({int16_t(next(120) - 10), int16_t(next(100) - 10)});
    }
    poly.push_back(poly.front());

    ClearDevice();
    SetColor(7);
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
      // The edges are drawn in the order and direction of the points, because a tie rounds towards
      // the start and a reversed edge could light other pixels. They go onto a cleared screen,
      // where PixelsOf(7) finds the outline alone.
      Line(poly[i].x, poly[i].y, poly[i + 1].x, poly[i + 1].y);
    }
    const Points outline = PixelsOf(7);
    ClearDevice();
    SetFillStyle(SolidFill, 2);
    FillPoly(int(poly.size()), poly.data());
    for (int y = 0; y < 90; ++y) {
      for (int x = 0; x < 110; ++x) {
        const uint8_t pixel = GetPixel(x, y);
        if (outline.count({x, y})) {
          ASSERT_EQ(pixel, 7) << "round " << round << " at " << x << "," << y;
        } else {
          ASSERT_EQ(pixel, InsidePolygon(poly, x, y) ? 2 : 0)
              << "round " << round << " at " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(GraphicsTest, CompassDiamondsAreMirrorSymmetric) {
  const PointType northSouth[5] = {{602, 287}, {606, 300}, {602, 313}, {598, 300}, {602, 287}};
  const PointType eastWest[5] = {{585, 300}, {602, 297}, {619, 300}, {602, 303}, {585, 300}};
  SetColor(10);
  SetFillStyle(SolidFill, 2);
  FillPoly(5, northSouth);
  FillPoly(5, eastWest);
  // The centre is (602, 300), and the longest arms are 13 down and 17 across, so the loops reach
  // the tips. One quarter is compared with its mirror image across each axis.
  for (int dy = 0; dy <= 13; ++dy) {
    for (int dx = 0; dx <= 17; ++dx) {
      const uint8_t pixel = GetPixel(602 + dx, 300 + dy);
      EXPECT_EQ(GetPixel(602 - dx, 300 + dy), pixel) << dx << "," << dy;
      EXPECT_EQ(GetPixel(602 + dx, 300 - dy), pixel) << dx << "," << dy;
    }
  }
  EXPECT_EQ(GetPixel(602, 287), 10);
  // The second diamond is drawn over the first, so the centre shows its fill, not an outline. The
  // checks after this pin the tips to the given points, with background one pixel further out.
  EXPECT_EQ(GetPixel(602, 300), 2);
  EXPECT_EQ(GetPixel(619, 300), 10);
  EXPECT_EQ(GetPixel(602, 286), 0);
  EXPECT_EQ(GetPixel(620, 300), 0);
}

TEST_F(GraphicsTest, SmallEllipseHasTheMidpointOutline) {
  SetColor(3);
  SetFillStyle(SolidFill, 11);
  // Centre (5, 3) with radii 4 and 2 reaches columns 1 to 9 and rows 1 to 5, so the picture has an
  // empty frame one pixel wide in which an overshoot would show.
  FillEllipse(5, 3, 4, 2);
  EXPECT_EQ(Picture(0, 0, 11, 7), (std::vector<std::string>{
                                      "00000000000",
                                      "00033333000",
                                      "003bbbbb300",
                                      "03bbbbbbb30",
                                      "003bbbbb300",
                                      "00033333000",
                                      "00000000000",
                                  }));
}

TEST_F(GraphicsTest, EllipsesAreSymmetricClosedAndWithinTheirRadii) {
  struct Case {
    int rx, ry;
  };
  // The wind dial, round, flat, tall, and lines for a zero radius.
  for (const Case& c : {Case{30, 23}, Case{12, 12}, Case{40, 1}, Case{2, 37}, Case{0, 5},
                        Case{6, 0}, Case{-9, -4}}) {
    ClearDevice();
    // The signs of the radii must not matter: -9 and -4 are expected to draw what 9 and 4 draw.
    // The centre is far enough from the edges that all the pixels read below lie on the screen.
    const int cx = 200, cy = 150, rx = std::abs(c.rx), ry = std::abs(c.ry);
    SetColor(3);
    SetFillStyle(SolidFill, 11);
    FillEllipse(cx, cy, c.rx, c.ry);
    for (int dy = -60; dy <= 60; ++dy) {
      for (int dx = -60; dx <= 60; ++dx) {
        const uint8_t pixel = GetPixel(cx + dx, cy + dy);
        ASSERT_EQ(GetPixel(cx - dx, cy + dy), pixel);
        ASSERT_EQ(GetPixel(cx + dx, cy - dy), pixel);
        if (std::abs(dx) > rx || std::abs(dy) > ry) {
          ASSERT_EQ(pixel, 0) << dx << "," << dy;
        }
        if (pixel == 11) {  // the fill never touches the background: the outline is closed
          // Just the four direct neighbours are looked at. The outline may step diagonally, so a
          // filled pixel can touch the background at a corner without there being a gap.
          for (auto [nx, ny] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            ASSERT_NE(GetPixel(cx + dx + nx, cy + dy + ny), 0) << rx << "x" << ry;
          }
        }
      }
    }
    // The four ends on the axes must be outline. With a radius of 0 two of them fall on the
    // centre, so that case has to come out as a line in the outline colour.
    for (auto [x, y] : {std::pair{cx + rx, cy}, {cx - rx, cy}, {cx, cy + ry}, {cx, cy - ry}}) {
      EXPECT_EQ(GetPixel(x, y), 3) << rx << "x" << ry;
    }
  }
}

TEST_F(GraphicsTest, TextWritesOnlyTheSetBitsOfEachGlyphAndAdvancesEight) {
  SetFillStyle(SolidFill, 1);
  Bar(0, 0, 60, 20);
  SetColor(14);
  SetWriteMode(XORPut);  // applies to lines only
  // The literal is split because a hex escape takes in all the hex digits that follow: "\x01B"
  // would be one character, not two.
  OutTextXY(3, 2,
            "A\x01"
            "B\xC8g");
  // 0 stands in for the codes 0x01 and 0xC8, which should light nothing beyond the glyph for 0 and
  // still take up a cell: the B begins at 3 + 8 * 2 = 19.
  const char drawn[] = {'A', 0, 'B', 0, 'g'};
  for (int cell = 0; cell < 5; ++cell) {
    const uint8_t* rows = GlyphRows(static_cast<unsigned char>(drawn[cell]));
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        const bool set = rows != nullptr && (rows[r] >> (7 - b)) & 1;
        // The highest bit is the leftmost pixel. Where a bit is clear, the 1 of the bar must still
        // be there, so the text paints no background of its own.
        EXPECT_EQ(GetPixel(3 + 8 * cell + b, 2 + r), set ? 14 : 1) << "cell " << cell;
      }
    }
  }
}

TEST_F(GraphicsTest, ImagesRoundTripWithALittleEndianHeader) {
  Scatter();
  // Both corners are included, so 0 to 10 by 0 to 8 is 11 by 9 pixels at one byte each, after four
  // bytes of header.
  EXPECT_EQ(ImageSize(0, 0, 10, 8), 4u + 11 * 9);
  EXPECT_EQ(ImageSize(10, 8, 0, 0), 4u + 11 * 9);
  std::vector<uint8_t> saved(ImageSize(0, 0, 299, 1));
  GetImage(100, 200, 399, 201, saved.data());
  // The width and height take two bytes each, low byte first: 300 is 44 + 1 * 256. The width was
  // chosen above 255 so that the byte order shows.
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 4),
            (std::vector<uint8_t>{44, 1, 2, 0}));  // 300 wide, 2 high
  EXPECT_EQ(saved[4], GetPixel(100, 200));
  EXPECT_EQ(saved[4 + 300], GetPixel(100, 201));

  const std::vector<uint8_t> before = Screen();
  SetFillStyle(SolidFill, 0);
  // Wipes the block, so that the match with the snapshot comes from PutImage and not from pixels
  // that were never disturbed.
  Bar(100, 200, 399, 201);
  PutImage(100, 200, saved.data(), CopyPut);
  EXPECT_TRUE(Changed(before).empty());

  // Corners given the other way round save the same block; beyond the edges reads 0.
  std::vector<uint8_t> swapped(saved.size());
  GetImage(399, 201, 100, 200, swapped.data());
  EXPECT_EQ(swapped, saved);
  std::vector<uint8_t> corner(ImageSize(-2, 348, 1, 349 + 1));
  GetImage(-2, 348, 1, 349 + 1, corner.data());
  // The block is 4 wide and 3 high. Its first two columns lie left of the screen and its last row
  // is row 350, below it, so those eight bytes are 0 and the other four are screen pixels.
  EXPECT_EQ(std::vector<uint8_t>(corner.begin() + 4, corner.end()),
            (std::vector<uint8_t>{0, 0, GetPixel(0, 348), GetPixel(1, 348), 0, 0, GetPixel(0, 349),
                                  GetPixel(1, 349), 0, 0, 0, 0}));

  // The block goes over its own pixels, and a colour XORed with itself is 0.
  PutImage(100, 200, saved.data(), XORPut);
  for (int x = 100; x < 400; ++x) EXPECT_EQ(GetPixel(x, 201), 0);
}

TEST_F(GraphicsTest, ImagesCrossingLeftRightOrTopAreNotDrawnAndAtTheBottomAreCut) {
  std::vector<uint8_t> block(ImageSize(0, 0, 10, 8));
  SetFillStyle(SolidFill, 6);
  Bar(0, 0, 10, 8);
  GetImage(0, 0, 10, 8, block.data());
  struct Case {
    int x, y;
    int rowsDrawn;
  };
  for (const Case& c :
       {Case{-1, 100, 0}, Case{629, 100, 9}, Case{630, 100, 0}, Case{50, -1, 0}, Case{50, 0, 9},
        Case{50, 341, 9}, Case{50, 345, 5}, Case{50, 349, 1}, Case{50, 350, 0}}) {
    ClearDevice();
    // Rows below the surface get a value that is no colour index, and get it after ClearDevice, so
    // a block that ran past row 349 would leave a mark in them.
    for (int y = kScreenHeight; y < kVideoMemoryHeight; ++y) std::fill_n(videoMemory[y], 640, 0x55);
    PutImage(c.x, c.y, block.data(), CopyPut);
    // The block is 11 by 9. At x = 629 its last column is 639 and it is drawn; at 630 it is
    // dropped whole. At y = 345 rows 345 to 349 remain, 5 * 11 = 55 pixels.
    EXPECT_EQ(PixelsOf(6).size(), size_t(11 * c.rowsDrawn)) << c.x << "," << c.y;
    for (int y = kScreenHeight; y < kVideoMemoryHeight; ++y) {
      ASSERT_EQ(std::count(videoMemory[y], videoMemory[y] + 640, 0x55), 640) << "row " << y;
    }
  }
}

TEST_F(GraphicsTest, NothingLandsOutsideTheSurface) {
  for (int y = kScreenHeight; y < kVideoMemoryHeight; ++y) std::fill_n(videoMemory[y], 640, 0x55);
  EXPECT_EQ(GetPixel(0, kScreenHeight), 0) << "the memory below the surface is not the surface";
  EXPECT_EQ(GetPixel(-1, 0), 0);
  EXPECT_EQ(GetPixel(kScreenWidth, 0), 0);
  // With rows of 640 laid end to end, column 640 of row 10 is column 0 of row 11, so a missed
  // check on the right edge would show in the left columns tested below.
  PutPixel(640, 10, 9);
  PutPixel(-1, 10, 9);
  PutPixel(3, 350, 9);
  SetColor(9);
  SetFillStyle(SolidFill, 9);
  // Everything below crosses the right or the bottom edge; the left columns must stay clear.
  Bar(630, 10, 900, 20);
  Bar(100, 340, 120, 5000);
  Bar3D(635, 300, 700, 400, 0, true);
  Line(600, 100, 800, 110);
  Line(300, 300, 310, 1000);
  SetLineStyle(SolidLn, 0, ThickWidth);
  // The centre line stays on the screen here and in the next call; what crosses the edge is the
  // thick copy, at column 640 and at row 350.
  Line(630, 0, 639, 349);
  Line(200, 349, 250, 349);
  Rectangle(620, 30, 640, 60);
  const PointType spill[5] = {{620, 200}, {700, 210}, {660, 400}, {600, 360}, {620, 200}};
  FillPoly(5, spill);
  FillEllipse(639, 349, 30, 20);
  OutTextXY(630, 50, "WWW");
  OutTextXY(300, 345, "WWW");
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(GetPixel(x, y), 0) << x << "," << y;
  }
  FillEllipse(320, 175, 16383, 16383);  // far larger than the screen: only its fill shows
  // Fill and outline are both 9, so a full count means that the fill reached every pixel, the
  // corners included.
  EXPECT_EQ(PixelsOf(9).size(), size_t(kScreenWidth * kScreenHeight));
  // The marks were laid before the first drawing call and are checked after the last, so a stray
  // write by any of them below the surface is caught here.
  for (int y = kScreenHeight; y < kVideoMemoryHeight; ++y) {
    ASSERT_EQ(std::count(videoMemory[y], videoMemory[y] + 640, 0x55), 640) << "row " << y;
  }
}

TEST_F(GraphicsTest, EveryDrawingOperationMarksTheScreenChanged) {
  // Saved before the loop begins, so that PutImage has a valid block and the GetImage call cannot
  // affect a flag under test.
  const std::vector<uint8_t> block = [] {
    std::vector<uint8_t> b(ImageSize(0, 0, 2, 2));
    GetImage(0, 0, 2, 2, b.data());
    return b;
  }();
  const PointType triangle[4] = {{0, 0}, {9, 0}, {0, 9}, {0, 0}};
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"PutPixel", [] { PutPixel(1, 1, 3); }},
      {"ClearDevice", [] { ClearDevice(); }},
      {"Bar", [] { Bar(0, 0, 3, 3); }},
      {"Bar3D", [] { Bar3D(0, 0, 3, 3, 0, true); }},
      {"Line", [] { Line(0, 0, 3, 3); }},
      {"Rectangle", [] { Rectangle(0, 0, 3, 3); }},
      {"FillPoly", [&triangle] { FillPoly(4, triangle); }},
      {"FillEllipse", [] { FillEllipse(20, 20, 5, 5); }},
      {"OutTextXY", [] { OutTextXY(0, 0, "A"); }},
      {"PutImage", [&block] { PutImage(5, 5, block.data(), CopyPut); }},
  };
  for (const auto& [name, operation] : operations) {
    // Cleared before each operation, so that one which leaves the flag alone cannot pass on the
    // mark of the one before it.
    videoChanged = false;
    operation();
    EXPECT_TRUE(videoChanged) << name;
  }
}

}  // namespace
