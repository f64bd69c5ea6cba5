// The map's readable form: a terrain grid of characters, then roads and rivers as paths.
//
// Any map file has a readable form, and the two turn into each other without loss.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The longest readable form read: the grid and every road and river written out cell by cell,
// with a comment on every line, stays far below it.
constexpr size_t kMaxMapSourceBytes = size_t{1} << 20;

// One character per terrain value 0..15 in the grid.
constexpr char kTerrainCharacters[17] = "0w.345,-=~TbcdH:";

// Builds the map file's bytes (always a whole map) from the readable form. On a fault returns
// false and says in error where it is ("line 12: ...").
bool ParseMapSource(std::string_view text, std::vector<uint8_t>& map, std::string& error);

// The readable form of a whole map (kMapFileSize bytes).
std::string WriteMapSource(const std::vector<uint8_t>& map);
