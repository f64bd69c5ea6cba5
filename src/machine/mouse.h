// The mouse driver: the INT 33h services the game calls, and the side the host feeds.
//
// It keeps its own state as the real driver did: the visibility level (reset -1, hide -1,
// show +1 but never above 0; the pointer shows only at 0), the movement range (the position
// is clamped into it, also right after it is set), the position, the 16 x 16 shape with its
// hot spot, and the buttons. A press is never lost: a button that went down and up between
// two reads is reported down once, then up.
#pragma once

#include <cstdint>

struct MouseStatus {
  uint16_t buttons;  // bit 0 left, bit 1 right, bit 2 middle
  int16_t x;
  int16_t y;
};

// Function 0: 0xFFFF when a mouse is present (0 when not). Hides the pointer, restores the
// driver's own pointer shape, centres the pointer and lets it move over the whole screen.
uint16_t MouseReset();
void MouseShowCursor();                       // function 1
void MouseHideCursor();                       // function 2
MouseStatus MouseGetStatus();                 // function 3 (lets the host take in its events first)
void MouseSetPosition(int16_t x, int16_t y);  // function 4
void MouseSetHorizontalRange(int16_t xMin, int16_t xMax);  // function 7
void MouseSetVerticalRange(int16_t yMin, int16_t yMax);    // function 8
// Function 9: 16 words of screen mask, then 16 of cursor mask; row 0 first, the most
// significant bit leftmost. A pixel shows as (screen AND screen mask) XOR cursor mask.
void MouseSetGraphicsCursor(int16_t hotX, int16_t hotY, const uint16_t masks[32]);

// The host's side.
void MouseHostSetPresent(bool present);
// The desktop pointer, in screen pixels; it may lie outside the range or the screen.
void MouseHostMovedTo(int x, int y);
void MouseHostButton(int button, bool down);  // button 0 left, 1 right, 2 middle
// A position the game has set (reset, set position, a range that moved the pointer), for
// the host to move the desktop pointer to. True once per change.
bool MouseHostTakeWarp(int& x, int& y);

// What the host draws over the picture.
struct MousePointerShape {
  bool visible;
  int x, y;  // position (the hot spot's screen pixel)
  int hotX, hotY;
  uint16_t masks[32];
};
MousePointerShape MousePointer();
// The movement range the pointer is kept in, as the last range calls left it.
struct MouseRangeBox {
  int xMin, xMax, yMin, yMax;
};
MouseRangeBox MouseRange();
int MouseVisibilityLevel();
// A button is down now, or went down since the game last read the buttons; asks the host for
// nothing and changes nothing.
bool MouseButtonsBusy();
