// The burning-cell list and the spread of the fire from one burning cell to its neighbours.
//
// Neighbours of a cell are numbered 1..9 row by row from its top left, the cell itself being 5.
#pragma once

#include <cstdint>

// Clock units before a neighbour (columns 1..9) may catch fire, per wind direction (rows, the
// direction the wind comes from), at NORMAL humidity: 7 downwind, 8 on its two flanks.
// clang-format off
constexpr uint8_t baseSpreadDelay[8][9] = {
    // 1   2   3   4   5   6   7   8   9
    {  7,  8, 11,  8, 11, 11, 11, 11, 11},  // 0 from SE
    {  8,  7,  8, 11, 11, 11, 11, 11, 11},  // 1 from S
    { 11,  8,  7, 11, 11,  8, 11, 11, 11},  // 2 from SW
    { 11, 11,  8, 11, 11,  7, 11, 11,  8},  // 3 from W
    { 11, 11, 11, 11, 11,  8, 11,  8,  7},  // 4 from NW
    { 11, 11, 11, 11, 11, 11,  8,  7,  8},  // 5 from N
    { 11, 11, 11,  8, 11, 11,  7,  8, 11},  // 6 from NE
    {  8, 11, 11,  7, 11, 11,  8, 11, 11},  // 7 from E
};
// clang-format on

// Stores the humidity (8 HIGH, 7 NORMAL, 6 LOW) and rebuilds spreadDelay from the base table.
void BuildSpreadDelays(uint8_t h);

// Every entry of the list free.
void ResetBurningList();

// The lowest free entry, raising burningHighWater to it; 0 when all entries are live.
int16_t FindFreeBurningSlot();

// Lights (x, y) in colour as entry slot, which will burn out to pendingBurnOutColour. Without
// a free entry to hold it (slot 0, or a live one), or in row 0, the cell does not catch fire:
// false, and nothing has changed.
bool IgniteCell(int16_t x, int16_t y, int16_t slot, int16_t colour);

// Moves scanCursor round the list to the next live entry; with none it stays where it was.
void NextBurningEntry();

// One visit of entry index: its neighbours whose time has come catch fire, then it may burn
// out. Nothing happens once the fire is out or for a free entry.
void SpreadFire(int16_t index);
