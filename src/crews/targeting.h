// The crew orders, the wait for a map point with its rubber-band line, and taking the target.
#pragma once

#include <cstdint>

void CommandGoSector();
void CommandFireLine();
void CommandReturn();
void CommandRoadDirection(uint8_t direction);
void CommandCrewStop();
void TrackRubberBand();
void ToggleRubberBand();
// Takes every line of the wait off the map, wherever the pointer left the band: for the end of
// a wait that no click ends.
void RemoveTargetingLines();
bool IsCrewTarget(uint8_t colour);
void AcceptTarget();
