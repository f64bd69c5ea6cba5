// A crew's panel: its name, what it does, its road arrows and its order buttons.
#pragma once

#include <cstdint>
#include <string>

#include "machine/graphics.h"

// Scratch polygon of an arrowhead, the last point repeating the first.
extern PointType arrowPoly[4];

void DrawCrewPanel(int unit);
void ShowProceeding(int unit);
void ShowProceedingToRoad(int unit);
void ShowStopped(int unit);
void ShowLost();
void BuildRoadArrow(uint8_t direction);
void DrawRoadArrow(uint8_t direction, uint8_t colour);
std::string SectorText(int16_t x, int16_t y);
