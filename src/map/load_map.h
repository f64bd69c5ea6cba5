// The terrain map: the file's layout, its reading, and the drawing of every cell into the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

constexpr int kMapColumns = 160;
constexpr int kMapRows = 116;
constexpr int kMapRecordSize = 2;
constexpr size_t kMapFileSize = size_t{kMapColumns} * kMapRows * kMapRecordSize;  // 37,120
constexpr size_t kMapBlockSize = 2048;

// A cell record read as one big-endian word.
constexpr uint16_t kRoadBits = 0xFF00;
constexpr uint16_t kRoadN = 0x8000, kRoadE = 0x4000, kRoadS = 0x2000, kRoadW = 0x1000;
constexpr uint16_t kRoadNE = 0x0800, kRoadSE = 0x0400, kRoadSW = 0x0200, kRoadNW = 0x0100;
constexpr uint16_t kRiverBits = 0x00F0;
constexpr uint16_t kRiverTop = 0x0080, kRiverRight = 0x0040, kRiverBottom = 0x0020,
                   kRiverLeft = 0x0010;
constexpr uint16_t kTerrainBits = 0x000F;

// Terrain values with a drawing of their own; every other value is a plain cell.
constexpr uint8_t kTerrainLake = 9;
constexpr uint8_t kTerrainForest = 10;
constexpr uint8_t kTerrainStructure = 14;

constexpr const char* kMapFileName = "fmap.dat";
constexpr const char* kMapDamagedMessage = "Program terminated - Map file damaged\n";

enum class MapLoad : uint8_t {
  Drawn,
  Missing,  // the file could not be opened: nothing drawn but the cleared screen
  Damaged,  // opened, but unreadable or not a whole map: nothing drawn but the cleared screen
};

// Hides the pointer, clears the screen and draws "fmap.dat" from the current directory. The
// caller shows the pointer again.
MapLoad LoadMap();
// The same from any path (the map tool renders files of any name).
MapLoad LoadMapFile(const char* path);

// Every cell of a whole map, row by row from the top left: the file's records as words.
struct MapCells {
  uint16_t words[kMapRows * kMapColumns];
};
// The reader's judgement of a map file's contents, from memory: true and every cell when the
// bytes are one whole map, else false and cells untouched.
bool DecodeMap(std::span<const uint8_t> bytes, MapCells& cells);
// The two drawing passes over a decoded map, exactly as they go over the file's records.
void DrawMapCells(const MapCells& cells);

// The two drawing passes over records already in memory, walked in file blocks. Records past
// the 116th row of the block that completes it are drawn below the map, as the game always
// did; a short buffer simply ends the walk.
void DrawMapRecords(const uint8_t* records, size_t size);

// Scratch of the drawing, valid only while a map is drawn.
struct MapCell {
  uint16_t cellWord;
  uint16_t cellRoads, cellRivers, cellTerrain;
};
struct CellPoints {
  int16_t cellLeft, cellTop;
  int16_t cellRight, cellBottom;
  int16_t cellMidX, cellMidY;
  int16_t innerLeft, innerTop;
  int16_t innerRight, innerBottom;
};
inline MapCell mapCell{};
inline CellPoints cellPoints{};

void SplitCell();
void ComputeCellPoints();
// Pass 1: the current cell's ground and river edges at (cellLeft, cellTop).
void DrawTerrainCell();
void DrawForestCell();
// Pass 2: the current cell's roads.
void DrawRoadCell();
