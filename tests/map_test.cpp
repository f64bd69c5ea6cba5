// The terrain map: cell drawing pixel by pixel, the reader's refusals, our map, its readable form.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "map/colours.h"
#include "map/load_map.h"
#include "map/map_check.h"
#include "map/map_source.h"
#include "session/png_image.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"
#include "test_machine.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The path starts at the source folder because each test runs in a temporary folder, where a
// relative data/fmap.dat would not be found.
const std::string kOurMap = std::string(WILDBLAZE_SOURCE_DIR) + "/data/fmap.dat";
const std::string kOurSource = std::string(WILDBLAZE_SOURCE_DIR) + "/data/fmap.txt";

// The cell in the test maps whose drawing is looked at, away from every edge.
constexpr int kColumn = 10, kRow = 10;
// A cell's pitch is 4 x 3 pixels, so column 10, row 10 has its top-left pixel at (40,30). The
// expected pictures below are counted from there.
constexpr int kX0 = kColumn * 4, kY0 = kRow * 3;

using Map = std::vector<uint8_t>;
using test_machine::Picture;
using test_machine::Screen;

// Builds a whole map in the file's own layout: two bytes a cell, high byte first. The word 0x55A3
// becomes 0x55, 0xA3, 0x55, 0xA3 and so on.
Map FilledMap(uint16_t word) {
  Map map(kMapFileSize);
  for (size_t i = 0; i < map.size(); i += 2) {
    map[i] = static_cast<uint8_t>(word >> 8);
    map[i + 1] = static_cast<uint8_t>(word);
  }
  return map;
}

// Overwrites one cell's two bytes. Cells lie row by row, so column 10, row 10 is at byte 2 * (10 *
// 160 + 10) = 3220. The position is not checked: the column must stay below kMapColumns and the
// row below kMapRows, and the map must have its full size.
void SetCell(Map& map, int column, int row, uint16_t word) {
  const size_t at = 2 * (static_cast<size_t>(row) * kMapColumns + column);
  map[at] = static_cast<uint8_t>(word >> 8);
  map[at + 1] = static_cast<uint8_t>(word);
}

// The pixels of a block as hex digits, its rows apart by spaces.
std::string Block(int x, int y, int width, int height) {
  std::string joined;
  for (const std::string& row : Picture(x, y, width, height)) {
    joined += (joined.empty() ? "" : " ") + row;
  }
  return joined;
}

// The 9 x 8 block from two pixels left of and above the test cell.
std::string AroundTestCell() {
  // Covers x 38 to 46 and y 28 to 35. In the resulting string the cell's top-left pixel is
  // therefore the third digit of the third row, and there is a margin on every side to show what
  // spills out.
  return Block(kX0 - 2, kY0 - 2, 9, 8);
}

// Reads in binary, so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, which the callers notice when the parse or the comparison fails.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test runs in a folder of its own, where "fmap.dat" is whatever the test writes.
class MapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test writes its fmap.dat into
    // the folder the tests were started from.
    ASSERT_TRUE(inFolder.Ok());
    test_machine::StartWithGraphics();
    // Forest cells draw from the random sequence. Seeding for each test makes its specks
    // independent of which tests ran before it.
    SeedRandom(1);
  }

  // The stream is a temporary, so it is flushed and closed by the end of the statement and LoadMap
  // can read the complete file straight away. An earlier fmap.dat is replaced.
  static void WriteMap(const Map& map) {
    std::ofstream("fmap.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
  }
  // Draws one cell without a map, through the same shared cellPoints and mapCell that the drawing
  // functions read. With no neighbours drawn afterwards, the pixels beyond the cell's pitch stay
  // visible. The road comes second so that it lies over the terrain.
  static void DrawCell(uint16_t word) {
    cellPoints.cellLeft = kX0;
    cellPoints.cellTop = kY0;
    mapCell.cellWord = word;
    DrawTerrainCell();
    DrawRoadCell();
  }

  // Members are initialised in the order they are declared, so this must stay above inFolder: it
  // has to hold the folder the tests were started from, not the temporary one.
  const fs::path home_ = fs::current_path();
  testing_support::TempFolder folder_;
  // Declared after folder_, because it needs that path when it is built. It is also destroyed
  // first, while the folder object still exists.
  testing_support::RunInFolder inFolder{folder_.Path()};
};

using CellDrawingTest = MapTest;

// The low four bits are the terrain and the next four the river edges. In 0x0052 the terrain is 2,
// and the edge bits 5 put three-pixel lines around x 40 and x 44, which leaves one column of grass
// at x 42. A cell fills 5 x 4 pixels, one more each way than its pitch.
TEST_F(CellDrawingTest, EachRecordDrawsItsPictureOnePixelPastItsPitch) {
  struct Case {
    uint16_t word;
    const char* picture;
  } cases[] = {
      {0x0002, "000000000 000000000 002222200 002222200 002222200 002222200 000000000 000000000"},
      {0x0006, "000000000 000000000 002222200 002222200 002222200 002222200 000000000 000000000"},
      {0x000F, "000000000 000000000 002222200 002222200 002222200 002222200 000000000 000000000"},
      {0x0009, "000000000 000000000 001111100 001111100 001111100 001111100 000000000 000000000"},
      {0x000D, "000000000 000000000 00ddddd00 00ddddd00 00ddddd00 00ddddd00 000000000 000000000"},
      {0x000E, "000000000 000000000 002222200 002656200 002666200 002222200 000000000 000000000"},
      // Thick edges: 3 pixels across, centred on the cell's border rows and columns.
      {0x00F2, "000000000 009999900 099999990 099999990 099999990 099999990 009999900 000000000"},
      {0x00A2, "000000000 009999900 009999900 009999900 009999900 009999900 009999900 000000000"},
      {0x0052, "000000000 000000000 099929990 099929990 099929990 099929990 000000000 000000000"},
  };
  for (const Case& c : cases) {
    // Clearing to 0 before each case removes the previous picture, which may have reached further
    // than the next one does.
    ClearDevice();
    DrawCell(c.word);
    EXPECT_EQ(AroundTestCell(), c.picture) << std::hex << c.word;
  }
}

TEST_F(CellDrawingTest, EveryTerrainValueFillsItsCellInItsOwnColour) {
  // One map with the sixteen values side by side in a row, two columns apart, on grass. A
  // cell's own 4 x 3 pixels are left alone by every cell drawn after it.
  struct Case {
    uint16_t terrain;
    const char* cell;  // its 4 x 3 pixels, rows apart by spaces; '*' a forest speck or grass
  } cases[] = {
      {0, "0000 0000 0000"},  {1, "1111 1111 1111"},  {2, "2222 2222 2222"},
      {3, "3333 3333 3333"},  {4, "4444 4444 4444"},  {5, "5555 5555 5555"},
      {6, "2222 2222 2222"},  {7, "7777 7777 7777"},  {8, "8888 8888 8888"},
      {9, "1111 1111 1111"},  {10, "**** **** ****"}, {11, "bbbb bbbb bbbb"},
      {12, "cccc cccc cccc"}, {13, "dddd dddd dddd"}, {14, "2222 2656 2666"},
      {15, "2222 2222 2222"},
  };
  Map map = FilledMap(0x0002);
  // Terrain 0 goes to column 10 and terrain 15 to column 40. The gap of one grass column keeps two
  // test cells from ever touching.
  for (const Case& c : cases) SetCell(map, kColumn + 2 * c.terrain, kRow, c.terrain);
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  for (const Case& c : cases) {
    // Two columns are 8 pixels, so terrain 14 is read from x = 40 + 112 = 152. The extra fifth
    // column and fourth row are left out, since later neighbours draw over them.
    std::string cell = Block(kX0 + 8 * c.terrain, kY0, 4, 3);
    if (c.terrain == 10) {
      EXPECT_NE(cell.find('2'), std::string::npos) << "forest is grass under its specks";
      // Speck positions are random, so grass and speck digits both become '*' before the
      // comparison. A digit of another colour stays as it is and fails the test.
      for (char& p : cell) p = p == '2' || p == 'a' ? '*' : p;
    }
    EXPECT_EQ(cell, c.cell) << "terrain " << c.terrain;
  }
}

TEST_F(CellDrawingTest, ForestIsGrassWithTwelveToSixteenSpecksInTheDrawnOrder) {
  for (uint64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    // The random sequence the cell must follow: the count, then each speck's column and row.
    SeedRandom(seed);
    const int specks = 12 + Random(5);
    // A set, because two specks may fall on the same pixel. The cell can then show fewer coloured
    // pixels than the count drawn.
    std::set<std::pair<int, int>> expected;
    for (int i = 0; i < specks; ++i) {
      // Column and row are drawn in separate statements to fix their order. Each speck uses two
      // numbers, and taking the row first would put it elsewhere.
      const int dx = Random(5);
      const int dy = Random(4);
      expected.insert({kX0 + dx, kY0 + dy});
    }
    // Starts the sequence again, so that DrawCell receives the very numbers the prediction above
    // has just used up.
    SeedRandom(seed);
    ClearDevice();
    DrawCell(0x000A);
    std::set<std::pair<int, int>> found;
    for (int y = kY0 - 2; y < kY0 + 6; ++y) {
      for (int x = kX0 - 2; x < kX0 + 7; ++x) {
        // The bounds are inclusive: specks may fall anywhere in the 5 x 4 block, including the
        // overlap column x 44 and the overlap row y 33.
        const bool inBlock = x >= kX0 && x <= kX0 + 4 && y >= kY0 && y <= kY0 + 3;
        const uint8_t colour = GetPixel(x, y);
        if (colour == ForestSpeck) found.insert({x, y});
        EXPECT_EQ(colour, !inBlock                 ? 0
                          : expected.count({x, y}) ? ForestSpeck
                                                   : Grass)
            << "seed " << seed << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(found, expected) << "seed " << seed;
  }
}

using MapDrawingTest = MapTest;

// A road is drawn from the cell's centre pixel, or from the one below it, to the border of the
// neighbour. Several offsets, such as (4,1) for east, lie in cells that come later in the map, so
// the road shows there only if it is drawn after their terrain.
TEST_F(MapDrawingTest, EachRoadDirectionLeavesTheCentreAndOutlivesLaterCells) {
  struct Case {
    uint16_t bit;
    std::set<std::pair<int, int>> road;  // offsets from the cell's top-left pixel
  } cases[] = {
      {kRoadN, {{2, 0}, {2, 1}}},
      {kRoadE, {{2, 1}, {3, 1}, {4, 1}}},
      {kRoadS, {{2, 1}, {2, 2}, {2, 3}}},
      {kRoadW, {{0, 1}, {1, 1}, {2, 1}}},
      {kRoadNE, {{2, 1}, {3, 1}, {4, 0}}},
      {kRoadSE, {{2, 2}, {3, 2}, {4, 3}}},  // from the pixel below the centre
      {kRoadSW, {{2, 1}, {1, 2}, {0, 3}}},
      {kRoadNW, {{2, 2}, {1, 1}, {0, 0}}},  // from the pixel below the centre
  };
  for (const Case& c : cases) {
    Map map = FilledMap(0x0002);
    // Burnt ground under the road differs both from the road and from the grass around, so a pixel
    // of the wrong kind cannot pass for a right one.
    SetCell(map, kColumn, kRow, static_cast<uint16_t>(c.bit | 0x0007));
    WriteMap(map);
    ASSERT_EQ(LoadMap(), MapLoad::Drawn);
    for (int y = kY0 - 3; y <= kY0 + 6; ++y) {
      for (int x = kX0 - 4; x <= kX0 + 8; ++x) {
        const bool road = c.road.count({x - kX0, y - kY0}) != 0;
        const bool cell = x >= kX0 && x < kX0 + 4 && y >= kY0 && y < kY0 + 3;
        // The road is tested first because it lies over both the cell and its neighbours. The 4 x
        // 3 cell comes next, since its overlap pixels belong to later grass cells.
        EXPECT_EQ(GetPixel(x, y), road   ? Road
                                  : cell ? BurntGround
                                         : Grass)
            << std::hex << c.bit << std::dec << " at " << x - kX0 << "," << y - kY0;
      }
    }
  }
}

TEST_F(MapDrawingTest, RiverEdgesReachingLaterCellsAreCoveredEarlierOnesStay) {
  Map map = FilledMap(0x0002);
  SetCell(map, kColumn, kRow, 0x00F2);
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  // The line's outer halves at x 39 and y 29 lie in cells drawn earlier and survive. Those at x 44
  // and 45 and from y 33 down are covered by the grass of the cells to the right and below, except
  // at y 29, where the row above was already finished and the line keeps its pixel x 44.
  const std::string picture =
      "222222222 229999922 299999222 299999222 299999222 222222222 222222222 222222222";
  EXPECT_EQ(AroundTestCell(), picture);
}

TEST_F(MapDrawingTest, RoadsOfNeighboursMeetAndCrossRiversAsBridges) {
  // A road east through three cells, the middle one between two river edges.
  Map map = FilledMap(0x0002);
  SetCell(map, kColumn - 1, kRow, kRoadE | 0x0002);
  SetCell(map, kColumn, kRow, kRoadE | kRoadW | kRiverLeft | kRiverRight | 0x0002);
  // The middle cell's right edge spans x 43 to 45, but this cell's grass would cover x 44 and 45.
  // Giving this cell the same edge as its left one draws the full width again.
  SetCell(map, kColumn + 1, kRow, kRoadW | kRiverLeft | 0x0002);
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  // The road runs from the centre of the left cell, x 36 + 2 = 38, to the centre of the right one,
  // x 44 + 2 = 46. It crosses both river lines unbroken, so roads must be drawn over rivers.
  EXPECT_EQ(Picture(kX0 - 4, kY0, 13, 3),
            (std::vector<std::string>{"2229992999222", "22fffffffff22", "2229992999222"}));
}

TEST_F(MapDrawingTest, TheBottomRowKeepsItsOverlapRowAndTheLastColumnFitsTheScreen) {
  Map map = FilledMap(0x0002);
  // Row 115 starts at y 345 and its pitch ends at y 347. No later row covers its overlap, so y 348
  // shows it too.
  for (int column = 0; column < kMapColumns; ++column) SetCell(map, column, kMapRows - 1, 0x0007);
  // Column 159 covers x 636 to 639, and its overlap column would be x 640, just off the screen.
  // The overlap row at y 153 is covered by the grass of row 51.
  SetCell(map, kMapColumns - 1, 50, 0x0007);
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  for (int x = 0; x < kScreenWidth; ++x) {
    ASSERT_EQ(GetPixel(x, 344), Grass) << x;
    ASSERT_EQ(GetPixel(x, 348), BurntGround) << x;
    ASSERT_EQ(GetPixel(x, 349), 0) << x << ": below the map the screen stays cleared";
  }
  EXPECT_EQ(Picture(634, 149, 6, 5),
            (std::vector<std::string>{"222222", "227777", "227777", "227777", "222222"}));
}

TEST_F(MapDrawingTest, ReloadingChangesOnlyTheForestSpecksAndHidesThePointer) {
  ResetMouse();
  // The pointer must be visible beforehand, or the check after the load would prove nothing.
  ShowMouse();
  SeedRandom(11);
  ASSERT_EQ(LoadMapFile(kOurMap.c_str()), MapLoad::Drawn);
  EXPECT_FALSE(MousePointer().visible);
  const std::vector<uint8_t> first = Screen();
  SeedRandom(11);
  ASSERT_EQ(LoadMapFile(kOurMap.c_str()), MapLoad::Drawn);
  EXPECT_EQ(Screen(), first) << "one seed, one picture";
  SeedRandom(12);
  ASSERT_EQ(LoadMapFile(kOurMap.c_str()), MapLoad::Drawn);
  const std::vector<uint8_t> other = Screen();
  size_t moved = 0;
  for (size_t i = 0; i < other.size(); ++i) {
    if (other[i] == first[i]) continue;
    ++moved;
    // Two seeds may differ only where one picture has a speck and the other has grass. A change in
    // any other colour means that something besides the forest depends on the random sequence.
    ASSERT_TRUE((other[i] == Grass || other[i] == ForestSpeck) &&
                (first[i] == Grass || first[i] == ForestSpeck))
        << "at " << i % kScreenWidth << "," << i / kScreenWidth;
  }
  // Without this, a forest that ignored the seed would pass the loop above with nothing compared.
  EXPECT_GT(moved, 0u);
}

using MapReaderTest = MapTest;

TEST_F(MapReaderTest, RefusesWhatIsNotAWholeMapWithoutDrawingAnything) {
  struct Case {
    const char* what;
    long size;  // -1: no file; -2: a folder of that name
    MapLoad result;
  } cases[] = {
      {"no file", -1, MapLoad::Missing},
      {"a folder", -2, MapLoad::Damaged},
      {"empty", 0, MapLoad::Damaged},
      {"a record short", static_cast<long>(kMapFileSize) - 2, MapLoad::Damaged},
      {"a byte short", static_cast<long>(kMapFileSize) - 1, MapLoad::Damaged},
      {"a byte long", static_cast<long>(kMapFileSize) + 1, MapLoad::Damaged},
      {"a block long", static_cast<long>(kMapFileSize + kMapBlockSize), MapLoad::Damaged},
  };
  for (const Case& c : cases) {
    // Removes either a file or a folder, so that nothing of the previous case is left. For the
    // missing-file case this is the whole preparation.
    fs::remove_all("fmap.dat");
    if (c.size == -2) fs::create_directory("fmap.dat");
    if (c.size >= 0) {
      Map map = FilledMap(0x8A7F);
      // Shortens the map or pads it with 0x2A bytes. The contents start as a valid map, so the
      // size is what each refusal must rest on.
      map.resize(static_cast<size_t>(c.size), 0x2A);
      WriteMap(map);
    }
    SetFillStyle(SolidFill, 3);
    // The screen is filled with colour 3 first. Finding it all 0 afterwards shows that a refused
    // load still clears the screen and draws no cell.
    Bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    EXPECT_EQ(LoadMap(), c.result) << c.what;
    EXPECT_EQ(Screen(), std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0)) << c.what;
  }
}

TEST_F(MapReaderTest, TheReaderFromMemoryTakesOnlyAWholeMapAndDrawsItAsTheFileIsDrawn) {
  Map map = FilledMap(0x000A);  // forest: specks drawn from the random sequence in every cell
  SetCell(map, 0, 0, 0x8A7F);
  SetCell(map, kMapColumns - 1, kMapRows - 1, 0x420E);
  SetCell(map, kColumn, kRow, 0xF0D9);
  MapCells cells;
  for (const size_t size : {size_t{0}, kMapFileSize - 1, kMapFileSize + 1, kMapBlockSize}) {
    Map other = map;
    other.resize(size, 0x2A);
    // The marker is written again before every size, so each refusal is checked on its own for
    // having touched the cells.
    std::fill(std::begin(cells.words), std::end(cells.words), uint16_t{0x5A5A});
    EXPECT_FALSE(DecodeMap(other, cells)) << size;
    EXPECT_EQ(std::count(std::begin(cells.words), std::end(cells.words), 0x5A5A),
              kMapColumns * kMapRows)
        << size << ": a refusal leaves the cells as they were";
  }
  // The three special words have unequal bytes and sit at the first, the last and an inner cell.
  // Swapped bytes or a wrong row length would show up in the checks below.
  ASSERT_TRUE(DecodeMap(map, cells));
  EXPECT_EQ(cells.words[0], 0x8A7F) << "the first byte is the high one";
  EXPECT_EQ(cells.words[kMapColumns * kMapRows - 1], 0x420E);
  EXPECT_EQ(cells.words[kRow * kMapColumns + kColumn], 0xF0D9) << "row by row";

  // The same forest specks from the same seed: the cells are drawn in the file's order.
  SeedRandom(7);
  DrawMapCells(cells);
  const std::vector<uint8_t> fromCells = Screen();
  ClearDevice();
  // Every forest cell uses up random numbers, so the pictures match only if the seed is the same
  // and the cells are drawn in the same order each time.
  SeedRandom(7);
  DrawMapRecords(map.data(), map.size());
  EXPECT_EQ(Screen(), fromCells);
  ClearDevice();
  SeedRandom(7);
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  EXPECT_EQ(Screen(), fromCells);
}

// ---------------------------------------------------------------------------------------------
// Our map.

using OurMapTest = MapTest;

TEST_F(OurMapTest, MatchesItsGoldenPicture) {
  SeedRandom(1);
  ASSERT_EQ(LoadMapFile(kOurMap.c_str()), MapLoad::Drawn);
  const std::string path = std::string(WILDBLAZE_FIXTURES) + "/fmap_seed1.png";
  const headless::Frame frame = headless::CaptureFrame();
  IndexedImage actual;
  actual.width = kScreenWidth;
  actual.height = kScreenHeight;
  actual.pixels = Screen();
  actual.colours.assign(frame.colours, frame.colours + 16);
  const char* update = std::getenv("WILDBLAZE_UPDATE_GOLDEN");
  // In update mode the picture just drawn becomes the golden one, and the test ends without
  // comparing anything. A normal run is needed to check it.
  if (update != nullptr && std::string(update) == "1") {
    ASSERT_TRUE(WriteIndexedPng(actual, path));
    return;
  }
  IndexedImage expected;
  ASSERT_TRUE(ReadIndexedPng(path, expected))
      << path << " is missing; run with WILDBLAZE_UPDATE_GOLDEN=1 to make it";
  // Only the pixels' colour numbers are compared. The sixteen colours stored with the picture take
  // no part.
  if (expected.pixels == actual.pixels) return;
  // Uses the folder the tests were started from, since the current folder is the test's temporary
  // one.
  const fs::path out = fs::path(home_) / "golden_failures";
  fs::create_directories(out);
  // Must be written before the loop below, which turns the pixels of actual into the difference
  // picture.
  WriteIndexedPng(actual, (out / "fmap_seed1.actual.png").string());
  size_t differing = 0;
  for (size_t i = 0; i < actual.pixels.size(); ++i) {
    const bool same = i < expected.pixels.size() && expected.pixels[i] == actual.pixels[i];
    differing += !same;
    // Matching pixels become colour 8, or stay 0 where they were 0, so that the map's outline can
    // still be made out. Differing pixels become colour 12. The index check above counts pixels
    // beyond a smaller golden picture as different.
    actual.pixels[i] = same ? (actual.pixels[i] == 0 ? 0 : 8) : 12;
  }
  WriteIndexedPng(actual, (out / "fmap_seed1.diff.png").string());
  ADD_FAILURE() << differing << " pixels differ; see " << out;
}

TEST_F(OurMapTest, PassesEveryCheckTheGameLeansOn) {
  // CheckDrawnMap takes no map: it judges what is on the screen, so the map has to be drawn first.
  ASSERT_EQ(LoadMapFile(kOurMap.c_str()), MapLoad::Drawn);
  for (const MapFinding& finding : CheckDrawnMap()) EXPECT_TRUE(finding.ok) << finding.text;
}

TEST_F(OurMapTest, IsWhatItsSourceBuildsAndComesBackFromItByteForByte) {
  const std::string built = ReadFile(kOurMap);
  Map fromSource;
  std::string error;
  ASSERT_TRUE(ParseMapSource(ReadFile(kOurSource), fromSource, error)) << error;
  EXPECT_EQ(std::string(fromSource.begin(), fromSource.end()), built)
      << "data/fmap.dat is stale: rebuild it with map_tool build";
  // The second half goes the other way, from the binary map to text and back, so the text form
  // must keep every bit of our map.
  const Map original(built.begin(), built.end());
  Map back;
  ASSERT_TRUE(ParseMapSource(WriteMapSource(original), back, error)) << error;
  EXPECT_EQ(back, original);
}

TEST_F(OurMapTest, TheChecksNameWhatIsWrong) {
  Map map = FilledMap(0x0002);
  // The cell starts at (20,150), and a house has colour 6 one pixel right and down of its corner.
  // That is the (21,151) named in the last fault.
  SetCell(map, 5, 50, 0x000E);                      // a house under the control column
  // This cell starts at (468,165), so its road leaves through (470,165), the crew's home. The cell
  // above is plain grass, which gives colour 2 at (470,164).
  SetCell(map, 117, 55, kRoadN | kRoadS | 0x0002);  // crew 1's home, but the road stops there
  WriteMap(map);
  ASSERT_EQ(LoadMap(), MapLoad::Drawn);
  std::vector<std::string> faults;
  for (const MapFinding& finding : CheckDrawnMap()) {
    if (!finding.ok) faults.push_back(finding.text);
  }
  // The whole list is compared, so the order counts as well as the wording: crews, then tankers,
  // then the control column. The other homes and bases fail because the rest of the map is grass.
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "crew 1 home (470,165): no road at (470,164) (colour 2)",
                        "crew 2 home (258,250): no road at (258,249) (colour 2)",
                        "crew 3 home (190,117): no road at (190,116) (colour 2)",
                        "crew 4 home (122,34): no road at (122,33) (colour 2)",
                        "tanker 5 base (102,309): (97,305) under the aircraft is colour 2, not "
                        "runway (7 or 8)",
                        "tanker 6 base (362,42): (357,38) under the aircraft is colour 2, not "
                        "runway (7 or 8)",
                        "control column: (21,151) is colour 6; keep it to grass, forest or water",
                    }));
}

// ---------------------------------------------------------------------------------------------
// The readable form.

std::string Grid(char fill = '.') {
  std::string grid = "terrain\n";
  for (int r = 0; r < kMapRows; ++r) grid += std::string(kMapColumns, fill) + "\n";
  return grid;
}

uint16_t WordAt(const Map& map, int column, int row) {
  const size_t at = 2 * (static_cast<size_t>(row) * kMapColumns + column);
  // The inverse of SetCell. The high byte is widened to int before the shift, so its bits are not
  // lost.
  return static_cast<uint16_t>(map[at] << 8 | map[at + 1]);
}

TEST(MapSourceTest, AnyMapComesBackFromItsReadableFormByteForByte) {
  std::vector<Map> maps = {FilledMap(0xFFFF), FilledMap(0x0000), FilledMap(0x55A3)};
  for (unsigned seed : {1u, 2u, 3u}) {
    // This generator gives the same numbers for a seed on every platform, so a failing map can be
    // made again. Maps 0 to 2 are the filled ones, and each seed then adds two: map 3 is seed 1 at
    // random and map 4 its thinned copy.
    std::mt19937 bits(seed);
    Map map(kMapFileSize);
    for (uint8_t& b : map) b = static_cast<uint8_t>(bits());
    maps.push_back(map);
    // Sparse roads and rivers, as a drawn map has them: long paths, few half steps.
    for (size_t i = 0; i < map.size(); i += 2) {
      // The high byte holds road bits only and is kept in about one cell in four. The low byte
      // always keeps its terrain, and its river edges in about one cell in three.
      map[i] &= static_cast<uint8_t>(bits() % 4 == 0 ? 0xFF : 0x00);
      map[i + 1] &= static_cast<uint8_t>(bits() % 3 == 0 ? 0xFF : 0x0F);
    }
    maps.push_back(map);
  }
  for (size_t m = 0; m < maps.size(); ++m) {
    Map back;
    std::string error;
    ASSERT_TRUE(ParseMapSource(WriteMapSource(maps[m]), back, error)) << m << ": " << error;
    EXPECT_TRUE(back == maps[m]) << "map " << m;
  }
}

// A capital road step sets a bit in the cell it leaves and the opposite one in the cell it enters:
// E2 from 5,5 joins 5,5 to 6,5 and 6,5 to 7,5. A small-letter step sets only the first of these
// and does not move. A capital step over the map's edge sets just the bit of the cell it leaves.
TEST(MapSourceTest, StepsSetTheBitsOfTheCellsTheyJoin) {
  struct Case {
    // River coordinates name corners, with 5,5 the top-left corner of cell 5,5. E then marks the
    // top of the cell below the line, and e the bottom of the cell above it; both move on to
    // corner 6,5. At the bottom and right borders a capital step takes the one cell there is, as
    // in the line from 159,116.
    const char* line;
    std::vector<std::pair<std::pair<int, int>, uint16_t>> cells;  // every cell that is not grass
  } cases[] = {
      {"road 5,5 E2", {{{5, 5}, kRoadE}, {{6, 5}, kRoadE | kRoadW}, {{7, 5}, kRoadW}}},
      {"road 5,5 NE SW", {{{5, 5}, kRoadNE}, {{6, 4}, kRoadSW}}},
      {"road 5,5 se nw s", {{{5, 5}, kRoadSE | kRoadNW | kRoadS}}},
      {"road 0,0 N", {{{0, 0}, kRoadN}}},
      {"road 159,115 S", {{{159, 115}, kRoadS}}},
      {"road 3,3 SE # a comment", {{{3, 3}, kRoadSE}, {{4, 4}, kRoadNW}}},
      {"river 5,5 E S", {{{5, 5}, kRiverTop}, {{6, 5}, kRiverLeft}}},
      {"river 5,5 e s", {{{5, 4}, kRiverBottom}, {{5, 5}, kRiverRight}}},
      {"river 159,116 E N", {{{159, 115}, kRiverRight | kRiverBottom}}},
      {"river 0,0 E S", {{{0, 0}, kRiverTop}, {{1, 0}, kRiverLeft}}},
  };
  for (const Case& c : cases) {
    Map map;
    std::string error;
    ASSERT_TRUE(ParseMapSource(Grid() + c.line + "\n", map, error)) << c.line << ": " << error;
    Map expected = FilledMap(0x0002);
    for (const auto& [cell, bits] : c.cells) {
      SetCell(expected, cell.first, cell.second, static_cast<uint16_t>(bits | 0x0002));
    }
    // Comparing all cells also catches a step that sets a bit in a cell the case does not list.
    for (int r = 0; r < kMapRows; ++r) {
      for (int col = 0; col < kMapColumns; ++col) {
        ASSERT_EQ(WordAt(map, col, r), WordAt(expected, col, r))
            << c.line << " at " << col << "," << r;
      }
    }
  }
}

TEST(MapSourceTest, TerrainCharactersStandForTheirValues) {
  std::string grid =
      "terrain\n" + std::string(kTerrainCharacters) + std::string(kMapColumns - 16, '.') + "\n";
  // These rows end in a carriage return and a line feed, the first row in a line feed alone. Both
  // endings must be accepted, without the carriage return counting as a 161st character.
  for (int r = 1; r < kMapRows; ++r) grid += std::string(kMapColumns, 'T') + "\r\n";
  Map map;
  std::string error;
  ASSERT_TRUE(ParseMapSource("# a map\n\n" + grid, map, error)) << error;
  // A character's place in kTerrainCharacters is its terrain value, so the first row's columns 0
  // to 15 must read 0 to 15.
  for (int value = 0; value < 16; ++value) EXPECT_EQ(WordAt(map, value, 0), value);
  EXPECT_EQ(WordAt(map, 20, 0), 2);
  EXPECT_EQ(WordAt(map, 159, 115), 10);
}

TEST(MapSourceTest, FaultsAreRefusedWithTheirLine) {
  const std::string grid = Grid();  // lines 1 to 117
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "no terrain grid"},
      {"road 1,1 E\n", "no terrain grid"},
      {"terrain\n....\n", "line 2: a terrain row has 4 characters, not 160"},
      {"terrain\n" + std::string(kMapColumns, '.') + "\n", "line 3: the terrain grid ends after 1"},
      {"terrain\n" + std::string(70, '.') + "x" + std::string(89, '.') + "\n",
       "line 2: column 71: 'x' is not a terrain character"},
      {grid + grid, "line 118: a second terrain grid"},
      {grid + "forest 1,1\n", "line 118: expected terrain, road or river, not 'forest'"},
      {grid + "road 1,1\n", "line 118: the road has no steps"},
      {grid + "road -1,5 E\n", "line 118: a road starts at a cell"},
      {grid + "road 160,5 E\n", "line 118: the road's first cell 160,5 is off the map"},
      {grid + "road 1,1 Q\n", "line 118: 'Q' is not a step"},
      {grid + "road 1,1 Ne\n", "line 118: 'Ne' is not a step"},
      {grid + "road 1,1 E0\n", "line 118: 'E0' is not a step"},
      {grid + "road 1,1 e2\n", "line 118: 'e2': a half step takes no count"},
      {grid + "road 1,1 N2 E\n", "line 118: the road has run off the map"},
      {grid + "river 1,1 NE\n", "line 118: 'NE' is not a river step"},
      {grid + "river 1,1 N2\n", "line 118: the river runs off the map at corner 1,0"},
      {grid + "river 0,0 e\n", "line 118: 'e' at corner 0,0: no cell on that side"},
      {grid + "river 160,5 s\n", "line 118: 's' at corner 160,5: no cell on that side"},
      {grid + "river 161,5 S\n", "line 118: the river's first corner 161,5 is off the map"},
  };
  // Corners run to 160, one past the last cell, so 160,5 is a valid start and 161,5 is not. At the
  // right border a capital step already takes the only cell beside the line, so s finds none on
  // its side. A river may not leave the map at all, while a road may do so with its last step.
  for (const Case& c : cases) {
    Map map;
    std::string error;
    EXPECT_FALSE(ParseMapSource(c.text, map, error)) << c.error;
    // Only the beginning of the message is compared, so a case may stop before the end of the
    // wording, as the one for a grid ending after one row may do.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
}

}  // namespace
