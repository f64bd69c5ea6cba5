// The page's host, shared by its files: what it keeps between the session's calls.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/picture_geometry.h"

namespace web_host {

constexpr uint64_t kRefreshMicros = 1000000 / 60;

struct WebHost {
  // The frame being composed, and the one the page shows now.
  std::unique_ptr<ComposedFrame> frame, shown;
  std::vector<uint32_t> rgba;  // what the page shows, as canvas pixels
  PictureRect picture{};
  int pageWidth = 0, pageHeight = 0;
  uint64_t lastPresentAt = 0;
  uint64_t lastYieldAt = 0;
  uint64_t lastKeptAt = 0;
  bool exposed = true;
  bool started = false;
  bool countPasses = false;
  uint64_t pumps = 0;
  uint64_t countFrom = 0;
  int events[4 * 64];  // taken from the page, not all handled yet
  int eventCount = 0, nextEvent = 0;
  unsigned pumpsSinceLook = 0;
  // The mouse's motion not yet a whole screen pixel, in 1/256 device pixels times the mode's
  // width (or height).
  int64_t restX = 0, restY = 0;
  int arrowHeld = 0;  // repeats of the arrow key held, for its pace
  MousePointerShape shownPointer{};
  MouseRangeBox shownRange{};
  bool pointerShown = false;
  // The port's layer as the page shows it, as canvas pixels; whether the page knows the menu
  // is open.
  std::vector<uint8_t> layerRgba;
  bool layerExposed = true;
  bool menuShown = false;
};

extern WebHost web;

// Real microseconds since the page opened.
uint64_t Now();

// The game has ended here: the page shows what became of it, and the program never resumes.
[[noreturn]] void Halt();
// Ctrl-Q on a replay: the page says it was left, and offers a live game.
[[noreturn]] void LeaveReplay();

// web_input.cpp: the page's queued events, to the game or to the port's own keys.
void PollEvents();
// Where the driver has the pointer, for the page's tests.
void ShowPointer();
// web_gamepad.cpp: the page's gamepads, read at every poll.
void PollGamepads();

// The page knows whether the port's menu is open: its pointer and keys go to the menu then.
void ShowMenuState();

// web_picture.cpp: the canvas's place, the frames, the port's layer over them, and F12.
void PlaceCanvas();
bool PresentDue(uint64_t now);
void Present(uint64_t now);
// The layer over the picture, drawn anew when it changed (or the page asked for all of it).
void PresentLayer(uint64_t now);
// True while the layer has messages showing or fading: frames are due for them.
bool LayerMoving(uint64_t now);
void OfferScreenshot();

}  // namespace web_host
