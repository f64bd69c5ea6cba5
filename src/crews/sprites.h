// The units' symbols on the map: 11 x 9 images with save-under buffers, built, placed and erased.
#pragma once

#include <cstdint>

struct UnitHome {
  int16_t homeX, homeY;
  int16_t homePrevX, homePrevY;  // a crew stands on its road as if it had come from the south
};
extern const UnitHome unitHome[7];  // index 1..6

void MakeSprite(int unit);
void PlaceSprite(int unit, int16_t x, int16_t y);
void EraseSprite(int unit);
void ShowSprite(int unit);
void PlaceUnits();
void MakeFlyingSprite(int unit);
void MakeParkedSprite(int unit);
