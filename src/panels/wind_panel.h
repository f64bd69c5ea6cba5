// The wind panel (compass, speed, AUTO or MANUAL) and the status box in the corner of the map.
#pragma once

void UpdateWindPanel();
void DrawWindDirectionBox();
void DrawStatusBox();
