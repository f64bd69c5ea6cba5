// The boxes and buttons of the control column, and the compass rose on the map.
#pragma once

#include <cstdint>
#include <string_view>

// A raised, bevelled button covering x..x+56, y..y+18.
void DrawPanelButton(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                     std::string_view label);
// One line of text in a bar covering x..x+86, y..y+10. Leaves the pointer to its caller.
void DrawLabelBox(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                  std::string_view label);
// A box covering x..x+40, y..y+12 (YES and NO).
void DrawSmallButton(int16_t x, int16_t y, uint8_t faceColour, uint8_t textColour,
                     std::string_view label);
void DrawCompassRose();
