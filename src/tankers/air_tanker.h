// Air tankers flying to the drop, laying retardant, returning, landing and refuelling.
#pragma once

#include <cstdint>
#include <string>

void AirTick();
void RefuelMinute(int unit);

// The tanker's button in the panel column: "AIR  1" for unit 5, "AIR  2" for unit 6.
std::string TankerCaption(int unit);
int16_t TankerButtonTop(int unit);
void DrawTankerButtonReady(int unit);  // light cyan: it may take a drop
void DrawTankerButtonBusy(int unit);   // cyan: from launch until refuelled
