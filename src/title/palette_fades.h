// Palette fades: the 256 colour registers saved, blacked out, faded up to the saved colours and
// down to black, one level a displayed frame.
#pragma once

#include <cstdint>

// Colour register levels (0..63) as SavePalette read them: red, green, blue of each register.
inline uint8_t savedPalette[256][3];

// Returns at the start of the next vertical retrace.
void WaitVerticalRetrace();
void SavePalette();
void BlackOutPalette();
// 64 steps, one a retrace: every level below its saved value rises by one.
void FadeIn();
// 64 steps, one a retrace: every level above 0 falls by one, save those of colour register 0.
void FadeOut();
// One step of each fade, straight away.
void FadeInStep();
void FadeOutStep();
