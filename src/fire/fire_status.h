// The status bar, the simulated day and time, the fire-out check and the automatic wind.
#pragma once

#include <cstdint>

void UpdateFireStatus();
void WindStronger(uint8_t knots);
void WindWeaker(uint8_t knots);
