// Crews following a road in a compass direction, found only from the pixels around them.
#pragma once

#include <cstdint>

enum RoadDirection : uint8_t { RoadE = 1, RoadW = 2, RoadS = 3, RoadN = 4 };

void FindRoadPixels(int unit);
void StopOnRoad(int unit);
void FollowRoad(int unit);
void ClearRoadDirections(int unit);
