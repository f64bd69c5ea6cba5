// Choosing and placing the fires before GO, and the blinking markers around them.
#pragma once

#include <cstdint>

void ShowFireStartPanel();
// A press on "# FIRES=": one more fire to place, from 5 back to 1.
void ChooseNextFireCount();
void StartFiresRandomly();
void ShowManualStartPrompt();
void PlaceFireAt(int16_t x, int16_t y);
void ToggleStartMarker(int16_t x, int16_t y);
void BlinkStartMarkers();
