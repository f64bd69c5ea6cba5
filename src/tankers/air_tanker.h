// Air tankers flying to the drop, laying retardant, returning, landing and refuelling.
#pragma once

void AirTick();
void RefuelMinute(int unit);
