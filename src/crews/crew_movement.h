// Crews walking straight routes pixel by pixel, cutting fire lines; one move of any unit.
#pragma once

#include <cstdint>

void CrewTick();
void SetRoute(int unit, int16_t fromX, int16_t fromY, int16_t toX, int16_t toY);
// One step of the straight-line stepper: moves stepX, stepY one pixel along the unit's route.
void StepLine(int unit);
void MoveUnit(int unit, int16_t x, int16_t y);
bool SpritesOverlap(int a, int b);
uint8_t LineColour(uint8_t colour, bool retardant);
void BlinkStoppedCrew(int unit);
