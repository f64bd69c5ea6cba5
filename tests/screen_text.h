// Reading text back off the screen: the characters written in one colour, cell by cell.
#pragma once

#include <cstdint>
#include <string>

// The `length` character cells from (x, y) whose pixels of `colour` form the 8 x 8 shape of a
// character; '?' for a cell that matches none (a blank cell reads as ' ').
std::string ReadText(int x, int y, int length, uint8_t colour);
