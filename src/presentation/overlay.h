// The port's layer over the picture: short messages that fade, and a panel of lines (the port's
// menu), drawn at the output's own size over the scaled picture and never into the game's screen.
//
// The same layer, drawn by the same code, is shown by the window (either way it draws) and by
// the page. Its letters are the game's own 8 x 8 shapes, scaled by whole multiples with the
// output so that they stay readable and crisp at any size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "presentation/picture_geometry.h"
#include "presentation/window_picture.h"

// A line of a panel: its text, a value shown at its right ("4x", "on", "F10"), whether the
// player can choose it (a heading or a line of help text cannot), and whether it is shown
// greyed, as a choice there is nothing behind (an empty save slot to load).
struct PanelLine {
  std::string text;
  std::string value;
  bool choosable = true;
  bool grey = false;
  bool operator==(const PanelLine&) const = default;
};

// A panel in the middle of the picture: a title, its lines, the one the player is on, and a
// hint along its foot ("Enter: choose   Esc: back"). No lines: no panel.
struct OverlayPanel {
  std::string title;
  std::vector<PanelLine> lines;
  int chosen = -1;
  std::string footer;
  bool operator==(const OverlayPanel&) const = default;
};

// The bar along the picture's foot while a replay is watched: the recording from its first
// simulated minute to its last, the minute now, the minutes it can be gone back to quickly,
// and a word of text at each end ("paused 0:47", "1:12"). Not shown: no bar.
struct OverlayTimeline {
  bool shown = false;
  uint32_t minute = 0;
  uint32_t lastMinute = 0;
  std::vector<uint32_t> marks;
  std::string left, right;
  bool operator==(const OverlayTimeline&) const = default;
};

// The layer's pixels: one box of the output, 0xAARRGGBB with straight alpha, row after row of
// box.width. An empty box: nothing is over the picture.
struct OverlayImage {
  PixelBox box;
  std::vector<uint32_t> argb;
};

// How long a message stays before it fades, and how long the fade takes (real time).
constexpr uint64_t kMessageMicros = 2500000;
constexpr uint64_t kMessageFadeMicros = 500000;
// A fading message is drawn again this many times, once for each step down.
constexpr int kFadeSteps = 8;

class Overlay {
 public:
  // A message, shown at once for kMessageMicros, then fading; a newer one goes below the older
  // ones still showing, and the oldest go first when there are more than a few.
  void Say(const std::string& text, uint64_t nowMicros);
  void ClearMessages();
  // The panel from now on; one with no lines takes the panel away.
  void SetPanel(const OverlayPanel& panel);
  const OverlayPanel& Panel() const { return panel_; }
  // A line that stands at the foot of the picture, never fading, until it is taken away with
  // "" (a question the player can answer from the menu).
  void SetNotice(const std::string& text);
  const std::string& Notice() const { return notice_; }
  void SetTimeline(const OverlayTimeline& timeline);
  const OverlayTimeline& Timeline() const { return timeline_; }
  // The colours the layer is drawn in, 0xRRGGBB: letters and the box behind them (kept apart
  // by a wide margin, as the palette shown asks).
  void SetColours(uint32_t ink, uint32_t paper);

  // True when the layer drawn for that output at now would differ from the last Draw: a message
  // came, faded a step or went, the panel or the colours changed, or the output did. Cheap
  // enough for every pass of a host's loop.
  bool Changed(int outputWidth, int outputHeight, const PictureRect& picture,
               uint64_t nowMicros) const;
  // Draws the layer for an output of that size with the picture at `picture`.
  const OverlayImage& Draw(int outputWidth, int outputHeight, const PictureRect& picture,
                           uint64_t nowMicros);
  const OverlayImage& Image() const { return image_; }
  // The panel line under output pixel x, y as last drawn; -1 over no line that can be chosen.
  int PanelLineAt(int x, int y) const;
  // The minute of the timeline under output pixel x, y as last drawn (anywhere on its bar,
  // its ends the recording's first and last minutes); -1 off the bar or with none drawn.
  int64_t TimelineMinuteAt(int x, int y) const;
  // True while a message shows or fades at now: its host presents frames until it has gone.
  bool Showing(uint64_t nowMicros) const;
  // When, after now, a message showing next changes a step (fades or goes): a host asleep
  // wakes for it. The largest value when no message shows.
  uint64_t NextStepAt(uint64_t nowMicros) const;

 private:
  struct Message {
    std::string text;
    uint64_t since = 0;
  };
  std::vector<Message> messages_;
  OverlayPanel panel_;
  std::string notice_;
  OverlayTimeline timeline_;
  uint32_t ink_ = 0xFFFFFF, paper_ = 0x000000;
  uint64_t panelVersion_ = 0;
  uint64_t messagesVersion_ = 0;  // a message said or cleared, or the notice changed
  uint64_t timelineVersion_ = 0;
  // What the last Draw was drawn for, for Changed.
  struct Drawn {
    int outputWidth = -1, outputHeight = -1;
    PictureRect picture{};
    uint64_t panelVersion = ~uint64_t{0};
    uint64_t messagesVersion = ~uint64_t{0};
    uint64_t timelineVersion = ~uint64_t{0};
    uint32_t ink = 0, paper = 0;
    std::vector<int> levels;  // each message's opacity in kFadeSteps
  } drawn_;
  struct LineBox {
    PixelBox box;
    int line;
  };
  std::vector<LineBox> lineBoxes_;  // each choosable panel line's box, as last drawn
  // The timeline's bar as last drawn, and the track along it that its minutes map onto.
  PixelBox timelineBox_;
  int trackLeft_ = 0, trackWidth_ = 0;
  uint32_t drawnLastMinute_ = 0;
  OverlayImage image_;
};

// Blends image over 32-bit output pixels 0x..RRGGBB (rows of outputPitch pixels), only within
// clip (output pixels); the output's top byte is left as it is.
void BlendOverlay(const OverlayImage& image, uint32_t* output, int outputPitch,
                  const PixelBox& clip);
