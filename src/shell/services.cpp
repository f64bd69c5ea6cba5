// The game's layer over the mouse driver, keyboard and tick count, and its small text helpers.
#include "shell/services.h"

#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "sound/sound.h"

bool ResetMouse() {
  return MouseReset() != 0;
}

void ShowMouse() {
  MouseShowCursor();
}

void HideMouse() {
  MouseHideCursor();
}

MouseReading ReadMouse() {
  const MouseStatus status = MouseGetStatus();
  return {status.buttons, status.x, status.y};
}

void SetMousePosition(int16_t x, int16_t y) {
  MouseSetPosition(x, y);
}

void SetMouseRange(uint16_t xMin, uint16_t xMax, uint16_t yMin, uint16_t yMax) {
  // The driver takes its registers as signed words.
  MouseSetHorizontalRange(static_cast<int16_t>(xMin), static_cast<int16_t>(xMax));
  MouseSetVerticalRange(static_cast<int16_t>(yMin), static_cast<int16_t>(yMax));
}

void SetMouseCursor(const CursorRecord& record) {
  uint16_t masks[32];
  for (int row = 0; row < 16; ++row) {
    masks[row] = record.screenMask[row];
    masks[16 + row] = record.cursorMask[row];
  }
  MouseSetGraphicsCursor(record.hotX, record.hotY, masks);
}

void WaitMouseRelease() {
  // The program stands still while a button is held, but the host may sleep meanwhile.
  while (ReadMouse().buttons != 0) WaitForInputOrNextTick();
}

bool ClickIn(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2) {
  const int32_t x = game.clickX;
  const int32_t y = game.clickY;
  return int32_t{x1} <= x && x <= int32_t{x2} && int32_t{y1} <= y && y <= int32_t{y2};
}

bool KeyWaiting() {
  return KeyboardHasKey();
}

uint8_t ReadKey() {
  game.lastKey = KeyboardReadChar();
  return game.lastKey;
}

void FlushKeyboard() {
  while (KeyWaiting()) ReadKey();
}

void ClockDelay(uint16_t units) {
  const auto ticks = static_cast<uint16_t>(units / 100 * 2);
  const auto start = static_cast<uint16_t>(BiosTickCount());
  // Only the low word counts: a target that wrapped past 65535 is met at once.
  if (static_cast<uint16_t>(start + ticks) < start) return;
  // The ticks gone by, not the low word against the target: a read that comes late, just as the
  // low word turns over, would otherwise find it below the target again and wait an hour.
  while (static_cast<uint16_t>(BiosTickCount() - start) < ticks) WaitForNextTick();
}

void ClickSound() {
  PlaySound("clik");
}

void BeginXorLines() {
  SetWriteMode(XORPut);
  SetLineStyle(UserBitLn, 0x0101, NormWidth);
}

void EndXorLines() {
  SetWriteMode(CopyPut);
  SetLineStyle(SolidLn, 0, NormWidth);
}

std::string IntToText(int16_t value) {
  return std::to_string(value);
}

std::string LongToText(int32_t value) {
  return std::to_string(value).substr(0, 10);
}
