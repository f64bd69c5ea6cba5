// The mouse driver: position, range, buttons, visibility and shape, kept as the real driver did.
#include "machine/mouse.h"

#include <algorithm>
#include <cstring>

#include "machine/backend.h"
#include "machine/machine.h"
#include "machine/machine_state_parts.h"
#include "machine/video.h"

namespace {

// The driver's own pointer until the game sets one: a plain arrow, white with a black rim.
constexpr uint16_t kDefaultMasks[32] = {
    // screen mask
    0x9FFF,
    0x8FFF,
    0x87FF,
    0x83FF,
    0x81FF,
    0x80FF,
    0x807F,
    0x803F,
    0x801F,
    0x800F,
    0x80FF,
    0x887F,
    0x987F,
    0xFC3F,
    0xFC3F,
    0xFE7F,
    // cursor mask
    0x0000,
    0x2000,
    0x3000,
    0x3800,
    0x3C00,
    0x3E00,
    0x3F00,
    0x3F80,
    0x3FC0,
    0x3E00,
    0x3600,
    0x2300,
    0x0300,
    0x0180,
    0x0180,
    0x0000,
};

struct MouseDriver {
  bool present = true;
  bool everReset = false;
  int level = -1;
  int xMin = 0, xMax = 639, yMin = 0, yMax = 349;
  int x = 320, y = 175;
  // The desktop pointer as the host last reported it, before clamping.
  int hostX = 320, hostY = 175;
  uint16_t held = 0;     // buttons down now
  uint16_t pressed = 0;  // buttons that went down since the last read
  int hotX = 0, hotY = 0;
  uint16_t masks[32] = {};
  bool warpPending = false;
};

MouseDriver driver;

void Clamp() {
  driver.x = std::clamp(driver.x, driver.xMin, driver.xMax);
  driver.y = std::clamp(driver.y, driver.yMin, driver.yMax);
}

// The game moved the pointer: the desktop pointer follows, and the picture changes if shown.
void MovedByGame(int oldX, int oldY) {
  if (driver.x != oldX || driver.y != oldY) {
    driver.warpPending = true;
    if (driver.level == 0) videoChanged = true;
  }
}

}  // namespace

uint16_t MouseReset() {
  if (!driver.present) return 0;
  const int oldX = driver.x, oldY = driver.y;
  driver.everReset = true;
  driver.level = -1;
  driver.xMin = 0;
  driver.yMin = 0;
  driver.xMax = std::max(VideoModeWidth(), 1) - 1;
  driver.yMax = std::max(VideoModeHeight(), 1) - 1;
  driver.x = (driver.xMax + 1) / 2;
  driver.y = (driver.yMax + 1) / 2;
  driver.hotX = 1;
  driver.hotY = 0;
  std::memcpy(driver.masks, kDefaultMasks, sizeof driver.masks);
  driver.pressed = 0;
  MovedByGame(oldX, oldY);
  videoChanged = true;
  return 0xFFFF;
}

void MouseShowCursor() {
  if (driver.level < 0 && ++driver.level == 0) videoChanged = true;
}

void MouseHideCursor() {
  if (driver.level-- == 0) videoChanged = true;
}

MouseStatus MouseGetStatus() {
  host::Pump();
  const uint16_t buttons = driver.held | driver.pressed;
  driver.pressed = 0;
  return {buttons, static_cast<int16_t>(driver.x), static_cast<int16_t>(driver.y)};
}

void MouseSetPosition(int16_t x, int16_t y) {
  const int oldX = driver.x, oldY = driver.y;
  driver.x = x;
  driver.y = y;
  Clamp();
  driver.hostX = driver.x;
  driver.hostY = driver.y;
  MovedByGame(oldX, oldY);
}

void MouseSetHorizontalRange(int16_t xMin, int16_t xMax) {
  const int oldX = driver.x, oldY = driver.y;
  driver.xMin = std::min(xMin, xMax);
  driver.xMax = std::max(xMin, xMax);
  Clamp();
  MovedByGame(oldX, oldY);
}

void MouseSetVerticalRange(int16_t yMin, int16_t yMax) {
  const int oldX = driver.x, oldY = driver.y;
  driver.yMin = std::min(yMin, yMax);
  driver.yMax = std::max(yMin, yMax);
  Clamp();
  MovedByGame(oldX, oldY);
}

MouseRangeBox MouseRange() {
  return {driver.xMin, driver.xMax, driver.yMin, driver.yMax};
}

void MouseSetGraphicsCursor(int16_t hotX, int16_t hotY, const uint16_t masks[32]) {
  driver.hotX = hotX;
  driver.hotY = hotY;
  std::memcpy(driver.masks, masks, sizeof driver.masks);
  if (driver.level == 0) videoChanged = true;
}

void MouseHostSetPresent(bool present) {
  driver.present = present;
}

void MouseHostMovedTo(int x, int y) {
  if (x == driver.hostX && y == driver.hostY) return;
  driver.hostX = x;
  driver.hostY = y;
  const int oldX = driver.x, oldY = driver.y;
  driver.x = x;
  driver.y = y;
  Clamp();
  if ((driver.x != oldX || driver.y != oldY) && driver.level == 0) videoChanged = true;
}

void MouseHostButton(int button, bool down) {
  if (button < 0 || button > 2) return;
  const uint16_t bit = static_cast<uint16_t>(1u << button);
  if (down) {
    driver.held |= bit;
    driver.pressed |= bit;
  } else {
    driver.held &= static_cast<uint16_t>(~bit);
  }
}

bool MouseHostTakeWarp(int& x, int& y) {
  if (!driver.warpPending) return false;
  driver.warpPending = false;
  x = driver.x;
  y = driver.y;
  return true;
}

MousePointerShape MousePointer() {
  MousePointerShape shape{};
  shape.visible = driver.level == 0;
  shape.x = driver.x;
  shape.y = driver.y;
  shape.hotX = driver.hotX;
  shape.hotY = driver.hotY;
  std::memcpy(shape.masks, driver.masks, sizeof shape.masks);
  return shape;
}

int MouseVisibilityLevel() {
  return driver.level;
}

void PowerOnMouse() {
  const bool present = driver.present;
  driver = MouseDriver{};
  driver.present = present;
  std::memcpy(driver.masks, kDefaultMasks, sizeof driver.masks);
}

bool MouseButtonsBusy() {
  return (driver.held | driver.pressed) != 0;
}

namespace {

// Any range the game can set lies within display memory, and the pointer within its range.
bool InDisplay(int low, int high, int size) {
  return 0 <= low && low <= high && high < size;
}

}  // namespace

// Whether a mouse is there is the host's to say, not the state's.
void SaveMouseState(StateWriter& out) {
  out.Bool(driver.everReset);
  out.I32(driver.level);
  out.I32(driver.xMin);
  out.I32(driver.xMax);
  out.I32(driver.yMin);
  out.I32(driver.yMax);
  out.I32(driver.x);
  out.I32(driver.y);
  out.I32(driver.hostX);
  out.I32(driver.hostY);
  out.U16(driver.held);
  out.U16(driver.pressed);
  out.I32(driver.hotX);
  out.I32(driver.hotY);
  for (const uint16_t mask : driver.masks) out.U16(mask);
}

void RestoreMouseState(StateReader& in, bool apply) {
  MouseDriver d;
  d.present = driver.present;
  d.everReset = in.Bool();
  d.level = in.I32();
  d.xMin = in.I32();
  d.xMax = in.I32();
  d.yMin = in.I32();
  d.yMax = in.I32();
  d.x = in.I32();
  d.y = in.I32();
  d.hostX = in.I32();
  d.hostY = in.I32();
  d.held = in.U16();
  d.pressed = in.U16();
  d.hotX = in.I32();
  d.hotY = in.I32();
  for (uint16_t& mask : d.masks) mask = in.U16();
  // Shown at 0, hidden below it; a game hides it a few times over at most.
  in.Check(d.level <= 0 && d.level >= -1000, "the pointer is shown or hidden past any count");
  in.Check(
      InDisplay(d.xMin, d.xMax, kVideoMemoryWidth) && InDisplay(d.yMin, d.yMax, kVideoMemoryHeight),
      "the pointer's range is off the screen");
  in.Check(d.xMin <= d.x && d.x <= d.xMax && d.yMin <= d.y && d.y <= d.yMax,
           "the pointer is outside its range");
  in.Check(d.held <= 7 && d.pressed <= 7, "a mouse button is none of the three");
  in.Check(d.hotX >= -32768 && d.hotX <= 32767 && d.hotY >= -32768 && d.hotY <= 32767,
           "the pointer's hot spot is out of range");
  if (!in.Ok() || !apply) return;
  driver = d;
  // The desktop pointer goes where the restored one is.
  driver.warpPending = true;
  videoChanged = true;
}
