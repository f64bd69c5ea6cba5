// Reading "fmap.dat" and drawing it: ground and rivers of every cell first, then every road.
#include "map/load_map.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "machine/data_files.h"
#include "machine/graphics.h"
#include "machine/input_file.h"
#include "map/colours.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"

namespace {

// Fill colour of each terrain value: the spare values 6 and 15 look like grass, 9 like a lake;
// forest and structure cells start from grass.
constexpr uint8_t kFillColour[16] = {
    0, Lake, Grass, 3, 4, 5, Grass, 7, 8, Lake, Grass, 11, 12, 13, Grass, Grass,
};

// The road segments in the order their bits are tested, high bit first. Each runs from the
// cell's centre, or for SE and NW from the pixel below it, to a point on the cell's border:
// x 0 left, 1 middle, 2 right; y 0 top, 1 middle, 2 bottom.
struct RoadSegment {
  uint16_t bit;
  int startBelow;
  int toX, toY;
};
constexpr RoadSegment kRoadSegments[8] = {
    {kRoadN, 0, 1, 0},  {kRoadE, 0, 2, 1},  {kRoadS, 0, 1, 2},  {kRoadW, 0, 0, 1},
    {kRoadNE, 0, 2, 0}, {kRoadSE, 1, 2, 2}, {kRoadSW, 0, 0, 2}, {kRoadNW, 1, 0, 0},
};

// One drawing pass: the records in the blocks the file was read in, row-major from the map
// origin, until the block in which the last row was completed. wordAt(i) is record i.
template <typename WordAt>
void WalkRecords(size_t size, bool roadPass, WordAt wordAt) {
  cellPoints.cellLeft = game.mapOrigin;
  cellPoints.cellTop = game.mapOrigin;
  int column = 0;
  int row = 0;
  size_t blockStart = 0;
  while (row < kMapRows && blockStart < size) {
    const size_t blockEnd = std::min(size, blockStart + kMapBlockSize);
    for (size_t at = blockStart; at + kMapRecordSize <= blockEnd; at += kMapRecordSize) {
      mapCell.cellWord = wordAt(at / kMapRecordSize);
      if (roadPass) {
        DrawRoadCell();
      } else {
        DrawTerrainCell();
      }
      cellPoints.cellLeft = static_cast<int16_t>(cellPoints.cellLeft + game.cellWidth);
      if (++column == kMapColumns) {
        column = 0;
        cellPoints.cellLeft = game.mapOrigin;
        cellPoints.cellTop = static_cast<int16_t>(cellPoints.cellTop + game.cellHeight);
        ++row;
      }
    }
    blockStart = blockEnd;
  }
}

}  // namespace

MapLoad LoadMap() {
  return LoadMapFile(DataFilePath(kMapFileName).c_str());
}

MapLoad LoadMapFile(const char* path) {
  HideMouse();
  ClearDevice();
  SetBkColor(0);
  // A folder, a pipe or a device of that name is there but is no map; what cannot be opened at
  // all is missing.
  std::string error;
  InputFault fault = InputFault::None;
  std::FILE* file = OpenInputFile(path, error, &fault);
  if (file == nullptr) return fault == InputFault::NotRegular ? MapLoad::Damaged : MapLoad::Missing;
  // Read to one byte past a whole map: a longer file shows itself without being read to its end.
  // A disk error halfway fails here.
  static uint8_t bytes[kMapFileSize + 1];
  const size_t got = std::fread(bytes, 1, sizeof bytes, file);
  const bool readFailed = std::ferror(file) != 0;
  const bool closeFailed = std::fclose(file) != 0;
  static MapCells cells;
  if (readFailed || closeFailed || !DecodeMap(std::span<const uint8_t>(bytes, got), cells)) {
    return MapLoad::Damaged;
  }
  DrawMapCells(cells);
  return MapLoad::Drawn;
}

bool DecodeMap(std::span<const uint8_t> bytes, MapCells& cells) {
  if (bytes.size() != kMapFileSize) return false;
  for (size_t i = 0; i < kMapRows * kMapColumns; ++i) {
    cells.words[i] =
        static_cast<uint16_t>(bytes[kMapRecordSize * i] << 8 | bytes[kMapRecordSize * i + 1]);
  }
  return true;
}

void DrawMapCells(const MapCells& cells) {
  const auto wordAt = [&cells](size_t i) { return cells.words[i]; };
  WalkRecords(kMapFileSize, false, wordAt);
  WalkRecords(kMapFileSize, true, wordAt);
}

void DrawMapRecords(const uint8_t* records, size_t size) {
  const auto wordAt = [records](size_t i) {
    return static_cast<uint16_t>(records[kMapRecordSize * i] << 8 |
                                 records[kMapRecordSize * i + 1]);
  };
  WalkRecords(size, false, wordAt);
  WalkRecords(size, true, wordAt);
}

void SplitCell() {
  mapCell.cellRoads = mapCell.cellWord & kRoadBits;
  mapCell.cellRivers = mapCell.cellWord & kRiverBits;
  mapCell.cellTerrain = mapCell.cellWord & kTerrainBits;
}

void ComputeCellPoints() {
  CellPoints& p = cellPoints;
  p.cellRight = static_cast<int16_t>(p.cellLeft + game.cellWidth);
  p.cellBottom = static_cast<int16_t>(p.cellTop + game.cellHeight);
  p.cellMidX = static_cast<int16_t>(p.cellLeft + game.cellWidth / 2);
  p.cellMidY = static_cast<int16_t>(p.cellTop + game.cellHeight / 2);
  p.innerLeft = static_cast<int16_t>(p.cellLeft + game.cellWidth / 3);
  p.innerTop = static_cast<int16_t>(p.cellTop + game.cellHeight / 3);
  p.innerRight = static_cast<int16_t>(p.cellRight - game.cellWidth / 3);
  p.innerBottom = static_cast<int16_t>(p.cellBottom - game.cellHeight / 3);
}

void DrawTerrainCell() {
  SplitCell();
  SetFillStyle(SolidFill, kFillColour[mapCell.cellTerrain]);
  SetLineStyle(SolidLn, 0, NormWidth);
  ComputeCellPoints();
  const CellPoints& p = cellPoints;
  if (mapCell.cellTerrain == kTerrainForest) {
    DrawForestCell();
  } else {
    Bar(p.cellLeft, p.cellTop, p.cellRight, p.cellBottom);
  }
  if (mapCell.cellTerrain == kTerrainStructure) {
    SetFillStyle(SolidFill, Structure);
    Bar(p.innerLeft, p.innerTop, p.innerRight, p.innerBottom);
    PutPixel(p.cellMidX, p.cellMidY, StructureMarker);
  }
  if (mapCell.cellRivers != 0) {
    SetLineStyle(SolidLn, 0, ThickWidth);
    SetColor(River);
    if (mapCell.cellRivers & kRiverTop) Line(p.cellLeft, p.cellTop, p.cellRight, p.cellTop);
    if (mapCell.cellRivers & kRiverRight) Line(p.cellRight, p.cellTop, p.cellRight, p.cellBottom);
    if (mapCell.cellRivers & kRiverBottom) {
      Line(p.cellLeft, p.cellBottom, p.cellRight, p.cellBottom);
    }
    if (mapCell.cellRivers & kRiverLeft) Line(p.cellLeft, p.cellTop, p.cellLeft, p.cellBottom);
    SetLineStyle(SolidLn, 0, NormWidth);
  }
}

void DrawForestCell() {
  // The count comes first in the random sequence, then each speck's column and row: one seed,
  // one forest.
  const int specks = 12 + Random(5);
  const CellPoints& p = cellPoints;
  SetFillStyle(SolidFill, Grass);
  SetLineStyle(SolidLn, 0, NormWidth);
  Bar(p.cellLeft, p.cellTop, p.cellRight, p.cellBottom);
  for (int i = 0; i < specks; ++i) {
    const int dx = Random(5);
    const int dy = Random(4);
    PutPixel(p.cellLeft + dx, p.cellTop + dy, ForestSpeck);
  }
}

void DrawRoadCell() {
  SplitCell();
  ComputeCellPoints();
  if (mapCell.cellRoads == 0) return;
  const CellPoints& p = cellPoints;
  const int16_t xs[3] = {p.cellLeft, p.cellMidX, p.cellRight};
  const int16_t ys[3] = {p.cellTop, p.cellMidY, p.cellBottom};
  SetLineStyle(SolidLn, 0, NormWidth);
  SetColor(Road);
  for (const RoadSegment& segment : kRoadSegments) {
    if (mapCell.cellRoads & segment.bit) {
      Line(p.cellMidX, p.cellMidY + segment.startBelow, xs[segment.toX], ys[segment.toY]);
    }
  }
}
