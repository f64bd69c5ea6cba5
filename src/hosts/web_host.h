// The page's host, shared by its files: what it keeps between the session's calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/overlay.h"
#include "presentation/picture_geometry.h"
#include "session/replay.h"

namespace web_host {

constexpr uint64_t kRefreshMicros = 1000000 / 60;
// The page's own file system, in memory: what the recorder writes goes to the page from here,
// each game from a file of its own (the first game's is kRecordPath).
constexpr char kRecordFolder[] = "/replays";
constexpr char kRecordPath[] = "/replays/current.wbreplay";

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
  // The continue offer as the page shows it, and whether the layer's timeline takes presses.
  bool offerShown = false, offered = false;
  std::string offerPath;
  uint64_t offerReadAt = 0;
  bool playedHere = false, continuing = false;
  std::string recordPath = kRecordPath;  // the file the game recorded now is written to
  bool timelineShown = false;
  std::vector<std::string> said;  // what the layer has said, as the page was last told
  OverlayTimeline timeline;       // the layer's timeline and panel, as the page was last told
  OverlayPanel panel;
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

// web_saves.cpp: the menu's save slots in the page's storage, the kept games to continue.
bool WriteSaveSlot(int slot, const std::vector<uint8_t>& bytes, std::string& error);
bool ReadSaveSlot(int slot, std::vector<uint8_t>& bytes, std::string& error);
bool KeptGameToContinue(std::string& path, Replay& replay);
// The kept game the page was loaded to continue: false when none was asked for; true with it
// read, or with error saying why it cannot be continued.
bool TakeGivenContinue(Replay& replay, std::string& error);
// Loads the page again on the kept game; a page that cannot says why, and plays on.
void StartAgainContinuing(const std::string& path);
// A new file of the page's own for the recording of a game that goes on from another's or from
// a loaded state (the one before keeps its file, which the session may name).
std::string RecordingFromFile();
// The page's CONTINUE and the timeline's presses, kept as the session has them.
void ShowContinueOffer();
void ShowTimelineState();
// The menu's panel as text, for a reader of the screen.
void ShowPanel();

}  // namespace web_host
