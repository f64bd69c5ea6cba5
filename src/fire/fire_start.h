// Choosing and placing the fires before GO, and the blinking markers around them.
#pragma once

#include <cstdint>

void ShowFireStartPanel();
void StartFiresRandomly();
void ShowManualStartPrompt();
void PlaceFireAt(int16_t x, int16_t y);
void ToggleStartMarker(int16_t x, int16_t y);
void BlinkStartMarkers();
