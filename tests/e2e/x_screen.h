// What the real-window tests read straight from the X server: a window's place, the pixels
// under it, the desktop pointer. Kept apart because X's headers define words the game uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct WindowPlace {
  int left = 0, top = 0, width = 0, height = 0;
};

// Where the window lies on the display's screen; false when it is not there (or gone).
bool PlaceOfWindow(const std::string& display, const std::string& window, WindowPlace& place);

// The screen's pixels inside place as 0xRRGGBB, row by row, clipped to the screen (place then
// holds what was read); false when they could not be read.
bool ScreenPixels(const std::string& display, WindowPlace& place, std::vector<uint32_t>& pixels);

// Keys held by the test never repeat: on a loaded machine the release of a tap can come late
// enough for the server to repeat the key, and a tap of an arrow would move the pointer on.
void KeysNeverRepeat(const std::string& display);

// Where the desktop pointer is on the screen; false when the display cannot say.
bool DesktopPointer(const std::string& display, int& x, int& y);

}  // namespace e2e
