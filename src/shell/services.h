// The game's thin layer over the mouse driver, the keyboard and the BIOS clock, and the small
// drawing and text helpers that every panel uses.
#pragma once

#include <cstdint>
#include <string>

// A pointer shape as the mouse driver takes it: 16 words of screen mask, 16 of cursor mask,
// then the hot spot.
struct CursorRecord {
  uint16_t screenMask[16];
  uint16_t cursorMask[16];
  int16_t hotX, hotY;
};

extern const CursorRecord crossCursor;      // waiting for a unit's target
extern const CursorRecord fireStartCursor;  // placing fires by hand
extern const CursorRecord arrowCursor;      // normal pointing

// Mouse.
bool ResetMouse();  // true when a mouse driver answers
void ShowMouse();
void HideMouse();
struct MouseReading {
  uint16_t buttons;
  int16_t x, y;
};
MouseReading ReadMouse();
void SetMousePosition(int16_t x, int16_t y);
void SetMouseRange(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax);
void SetMouseCursor(const CursorRecord& record);
void WaitMouseRelease();
// Inclusive on all four sides; note the order: both x bounds, then both y bounds.
bool ClickIn(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2);

// Keyboard: every character read is kept in lastKey.
bool KeyWaiting();
uint8_t ReadKey();
void FlushKeyboard();

// Timing: a wait on the BIOS tick count, 100 units being 2 ticks.
void ClockDelay(uint16_t units);

void ClickSound();
// XOR lines with one pixel in every 8 lit: drawn twice with the same ends, they vanish.
void BeginXorLines();
void EndXorLines();

std::string IntToText(int16_t value);
std::string LongToText(int32_t value);
