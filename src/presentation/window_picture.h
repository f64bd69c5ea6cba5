// The picture drawn straight into a window's own pixels: what changed since the last frame, and
// the sharp scaling of only the part a change touched.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video.h"
#include "presentation/picture_geometry.h"

// A rectangle of pixels, in whatever space its user says; empty when width or height is 0.
struct PixelBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// The boxes of an indexed picture (rows of pitch bytes, width x height) whose pixels differ
// from the previous one's, found row by row: a few boxes for what a frame of the game changes
// (the clock, the fire's front, the pointer), never more than kMostChangedBoxes.
constexpr int kMostChangedBoxes = 16;
std::vector<PixelBox> ChangedBoxes(const uint8_t* before, const uint8_t* after, int pitch,
                                   int width, int height);

// What a host must draw to turn the picture it shows into frame: the whole frame when asked
// (a window exposed or resized) or when the size or the colours differ, else the changed boxes;
// none when the two are alike, and then nothing need be presented.
struct FrameChange {
  std::vector<PixelBox> boxes;
  bool whole = false;
};
FrameChange ChangeToShow(const ComposedFrame& shown, const ComposedFrame& frame, bool wholeAsked);

// The picture scaled the sharp way (nearest neighbour to the whole multiples that come
// closest, then filtered the rest of the way), in one pass, into 32-bit output pixels. A
// filtered output pixel mixes at most two screen pixels each way, so redrawing the output
// under a changed box gives exactly the output of drawing everything again.
class SharpPicture {
 public:
  // The picture of a modeWidth x modeHeight screen, to be shown at `picture` in the output.
  void Lay(const PictureRect& picture, int modeWidth, int modeHeight);
  // The same in the way the player chose: Sharp as above, Whole by nearest neighbour all the
  // way, Smooth filtered all the way (the whole-multiple step is 1).
  void Lay(const PictureRect& picture, int modeWidth, int modeHeight, PictureMode mode);
  const PictureRect& Place() const { return place_; }

  // The output pixels that show any of the screen's pixels in `changed`, clipped to the
  // picture's place.
  PixelBox OutputOf(const PixelBox& changed) const;

  // Draws the output under `changed` from screen pixels (rows of pitch bytes) through
  // colours, which holds each pixel value's output pixel with 8 bits a channel; returns the
  // output box it drew.
  PixelBox Draw(const uint8_t* pixels, int pitch, const uint32_t colours[256],
                const PixelBox& changed, uint32_t* output, int outputPitch) const;

 private:
  // For each output column (or row): the two screen columns it mixes and the second one's
  // share out of 256 (0: the first alone).
  struct Tap {
    int first, second, share;
  };
  static std::vector<Tap> Taps(int outputSize, int screenSize, int multiple);
  static std::vector<Tap> NearestTaps(int outputSize, int screenSize);
  static int FirstTouching(const std::vector<Tap>& taps, int screenFirst);
  static int EndTouching(const std::vector<Tap>& taps, int screenEnd);

  PictureRect place_{};
  int modeWidth_ = 0, modeHeight_ = 0;
  std::vector<Tap> columns_, rows_;
};
