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
bool IsCrewTarget(uint8_t colour);
void AcceptTarget();
