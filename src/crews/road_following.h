// Crews following a road in a compass direction, found only from the pixels around them.
#pragma once

#include <cstdint>

enum RoadDirection : uint8_t { RoadE = 1, RoadW = 2, RoadS = 3, RoadN = 4 };

// The road pixels around a crew, rebuilt by every search; entries 1..roadCandidateCount.
constexpr int kMaxRoadCandidates = 8;
extern uint8_t roadCandidateCount;
extern int16_t roadCandidateX[kMaxRoadCandidates + 1];
extern int16_t roadCandidateY[kMaxRoadCandidates + 1];

void FindRoadPixels(int unit);
void StopOnRoad(int unit);
void FollowRoad(int unit);
void ClearRoadDirections(int unit);
