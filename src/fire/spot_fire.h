// Spot fires: in PRO MODE the wind throws embers a few pixels ahead of a wind-driven ignition.
#pragma once

#include <cstdint>

// Called right after (x, y) caught fire in colour; only yellow ignitions throw embers, and an
// ember lights only grass (green or light green).
void TrySpotFire(int16_t x, int16_t y, int16_t colour);
