// Power-on state of the emulated machine: every driver as it is before the game runs.
#pragma once

// Video mode 3, an empty keyboard buffer, a mouse driver never reset, the graphics surface
// closed, the machine's time at 0 and the tick count started from the host's time of day. Hosts
// call it when they start, and their input's power-on (PowerOnInput) right after it.
void PowerOnMachine();

// Each driver's own part of it.
void PowerOnVideo();
void PowerOnGraphics();
void PowerOnMouse();
void PowerOnKeyboard();
