// The changed boxes of a picture, and its sharp scaling into a window's own pixels.
#include "presentation/window_picture.h"

#include <algorithm>
#include <cstring>

// Both pictures share one pitch, and only the first width bytes of a row count. The boxes come out
// from top to bottom with no row in common, which the joining at the end relies on.
std::vector<PixelBox> ChangedBoxes(const uint8_t* before, const uint8_t* after, int pitch,
                                   int width, int height) {
  std::vector<PixelBox> boxes;
  // Rows changed close together go into one box: a box's update costs more than a few rows.
  constexpr int kJoinedGap = 8;
  int lastChangedRow = -1;
  for (int y = 0; y < height; ++y) {
    const uint8_t* old = before + static_cast<std::ptrdiff_t>(y) * pitch;
    const uint8_t* now = after + static_cast<std::ptrdiff_t>(y) * pitch;
    // Skipping equal rows is also what ends the two scans below: they have no bounds of their own
    // and stop at a byte that differs.
    if (std::memcmp(old, now, static_cast<size_t>(width)) == 0) continue;
    int left = 0, right = width;
    while (old[left] == now[left]) ++left;
    while (old[right - 1] == now[right - 1]) --right;
    // With the last change on row 10, row 18 still joins its box and row 19 starts a new one. The
    // empty test comes first, so the starting -1 is not used as a row.
    if (boxes.empty() || y - lastChangedRow > kJoinedGap) {
      boxes.push_back({left, y, right - left, 1});
    } else {
      PixelBox& box = boxes.back();
      const int boxRight = std::max(box.x + box.width, right);
      box.x = std::min(box.x, left);
      box.width = boxRight - box.x;
      // The box reaches down to this row, so unchanged rows in between are redrawn with it.
      box.height = y + 1 - box.y;
    }
    lastChangedRow = y;
  }
  // Too many boxes: the closest neighbours go together until few enough are left.
  while (static_cast<int>(boxes.size()) > kMostChangedBoxes) {
    size_t closest = 0;
    // Two boxes inside the picture are less than height rows apart, so the first pair already
    // beats this.
    int smallestGap = height;
    for (size_t i = 0; i + 1 < boxes.size(); ++i) {
      const int gap = boxes[i + 1].y - (boxes[i].y + boxes[i].height);
      if (gap < smallestGap) {
        smallestGap = gap;
        closest = i;
      }
    }
    PixelBox& box = boxes[closest];
    const PixelBox& next = boxes[closest + 1];
    const int right = std::max(box.x + box.width, next.x + next.width);
    box.x = std::min(box.x, next.x);
    box.width = right - box.x;
    box.height = next.y + next.height - box.y;
    // The erase comes last because next refers to the element it removes. The joined box keeps its
    // place, so the order from top to bottom holds.
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(closest) + 1);
  }
  return boxes;
}

// Works out, for one axis, which screen pixels each output pixel shows. Take 2 screen pixels, a
// multiple of 2 and 5 output pixels: the picture between is 4 wide, output pixels 0 and 1 show
// screen pixel 0 alone, pixel 2 mixes 0 and 1 at share 128, and pixels 3 and 4 show 1 alone. So
// only output pixels over a seam are blended.
std::vector<SharpPicture::Tap> SharpPicture::Taps(int outputSize, int screenSize, int multiple) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outputSize, 0)));
  // The whole-multiple picture between: `between` pixels, each `multiple` of one screen pixel.
  const int64_t between = int64_t{screenSize} * multiple;
  for (int i = 0; i < outputSize; ++i) {
    // The output pixel's centre on the picture between, in halves of an output pixel there:
    // (i + 1/2) * between / outputSize - 1/2 between-pixels, as a filter samples it.
    const int64_t numerator = (2 * int64_t{i} + 1) * between - outputSize;
    const int64_t denominator = 2 * int64_t{outputSize};
    Tap& tap = taps[static_cast<size_t>(i)];
    if (numerator <= 0) {
      tap = {0, 0, 0};  // before the first pixel's centre: the edge repeats
      continue;
    }
    const int64_t left = numerator / denominator;
    // Rounded to the nearest 256th, so a remainder close to the denominator can give 256, which is
    // handled below.
    int share = static_cast<int>(((numerator % denominator) * 256 + denominator / 2) / denominator);
    int64_t right = left + 1;
    // Past the last pixel's centre the edge repeats, as it does before the first.
    if (right >= between) right = left;
    int64_t first = left;
    // A full share means the second pixel alone; it is stored as a first pixel with share 0, the
    // one form Draw takes as unmixed.
    if (share == 256) {
      first = right;
      share = 0;
    }
    const int firstScreen = static_cast<int>(first / multiple);
    const int secondScreen = static_cast<int>(right / multiple);
    // Two between-pixels cut from the same screen pixel have one colour, so nothing needs mixing.
    // Naming that pixel twice also keeps OutputOf from redrawing this output for a neighbour it
    // does not show.
    if (share == 0 || firstScreen == secondScreen) {
      tap = {firstScreen, firstScreen, 0};
    } else {
      tap = {firstScreen, secondScreen, share};
    }
  }
  return taps;
}

// Lay comes before OutputOf and Draw; until then the taps are empty and both return an empty box.
// The taps depend on sizes alone, so they serve frame after frame until the place, mode size or
// scaling changes.
void SharpPicture::Lay(const PictureRect& picture, int modeWidth, int modeHeight) {
  place_ = picture;
  modeWidth_ = modeWidth;
  modeHeight_ = modeHeight;
  const SharpScale scale = SharpScaleFor(picture, modeWidth, modeHeight);
  columns_ = Taps(picture.width, modeWidth, scale.x);
  rows_ = Taps(picture.height, modeHeight, scale.y);
}

// Each tap has share 0, so Draw looks up one colour and mixes nothing. 2 screen pixels over 5
// outputs give 0, 0, 1, 1, 1.
std::vector<SharpPicture::Tap> SharpPicture::NearestTaps(int outputSize, int screenSize) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(outputSize, 0)));
  for (int i = 0; i < outputSize; ++i) {
    // The screen pixel under the output pixel's centre.
    const int screen =
        static_cast<int>((2 * int64_t{i} + 1) * screenSize / (2 * int64_t{outputSize}));
    taps[static_cast<size_t>(i)] = {screen, screen, 0};
  }
  return taps;
}

void SharpPicture::Lay(const PictureRect& picture, int modeWidth, int modeHeight,
                       PictureMode mode) {
  if (mode == PictureMode::Sharp) {
    Lay(picture, modeWidth, modeHeight);
    return;
  }
  place_ = picture;
  modeWidth_ = modeWidth;
  modeHeight_ = modeHeight;
  if (mode == PictureMode::Whole) {
    columns_ = NearestTaps(picture.width, modeWidth);
    rows_ = NearestTaps(picture.height, modeHeight);
  } else {
    // With a multiple of 1 the picture between is the screen itself, so the blend runs from one
    // screen pixel's centre to the next.
    columns_ = Taps(picture.width, modeWidth, 1);
    rows_ = Taps(picture.height, modeHeight, 1);
  }
}

int SharpPicture::FirstTouching(const std::vector<Tap>& taps, int screenFirst) {
  // Taps only ever move right: the first whose second pixel reaches the box.
  const auto it = std::partition_point(taps.begin(), taps.end(),
                                       [&](const Tap& tap) { return tap.second < screenFirst; });
  return static_cast<int>(it - taps.begin());
}

// The end is exclusive and goes by the first pixel, where FirstTouching goes by the second, so a
// mixed output pixel belongs to both its sources. With the taps (0,0) (0,0) (0,1) (1,1) (1,1), a
// change in screen pixel 0 gives outputs 0 to 2 and one in pixel 1 gives outputs 2 to 4.
int SharpPicture::EndTouching(const std::vector<Tap>& taps, int screenEnd) {
  const auto it = std::partition_point(taps.begin(), taps.end(),
                                       [&](const Tap& tap) { return tap.first < screenEnd; });
  return static_cast<int>(it - taps.begin());
}

PixelBox SharpPicture::OutputOf(const PixelBox& changed) const {
  if (changed.Empty() || columns_.empty() || rows_.empty()) return {};
  const int left = FirstTouching(columns_, changed.x);
  const int right = EndTouching(columns_, changed.x + changed.width);
  const int top = FirstTouching(rows_, changed.y);
  const int bottom = EndTouching(rows_, changed.y + changed.height);
  // A shrunk picture can skip screen pixels altogether: 640 columns laid by nearest neighbour into
  // 320 show only the odd ones, so a change in column 0 alone touches no output.
  if (left >= right || top >= bottom) return {};
  return {place_.x + left, place_.y + top, right - left, bottom - top};
}

namespace {

// Two pixels of 8 bits a channel mixed, the second's share out of 256.
inline uint32_t Mix(uint32_t a, uint32_t b, int share) {
  const uint32_t keep = static_cast<uint32_t>(256 - share), take = static_cast<uint32_t>(share);
  // Each channel's product stays in its own 16 bits; the halves added round to the nearest.
  const uint32_t evens = ((a & 0x00FF00FFu) * keep + (b & 0x00FF00FFu) * take + 0x00800080u) >> 8;
  // Here the channels are shifted down before multiplying, so the results already lie in the upper
  // bytes and need no shift back, unlike the even ones. For one channel, 0 and 255 at share 128
  // give (255 * 128 + 128) >> 8 = 128.
  const uint32_t odds =
      ((a >> 8) & 0x00FF00FFu) * keep + ((b >> 8) & 0x00FF00FFu) * take + 0x00800080u;
  return (evens & 0x00FF00FFu) | (odds & 0xFF00FF00u);
}

}  // namespace

// output is the corner of the whole output, not of the picture, and outputPitch counts 32-bit
// pixels while pitch counts bytes. Indices are turned into colours before any mixing, since a
// blend of two indices would mean nothing.
PixelBox SharpPicture::Draw(const uint8_t* pixels, int pitch, const uint32_t colours[256],
                            const PixelBox& changed, uint32_t* output, int outputPitch) const {
  const PixelBox box = OutputOf(changed);
  if (box.Empty()) return box;
  const int left = box.x - place_.x, right = left + box.width;
  const Tap* previous = nullptr;
  const uint32_t* previousRow = nullptr;
  for (int j = box.y - place_.y; j < box.y - place_.y + box.height; ++j) {
    const Tap& row = rows_[static_cast<size_t>(j)];
    uint32_t* target = output + static_cast<std::ptrdiff_t>(place_.y + j) * outputPitch + place_.x;
    // Most output rows repeat the one above: the same screen rows, mixed the same way.
    if (previous != nullptr && previous->first == row.first && previous->second == row.second &&
        previous->share == row.share) {
      // Only the columns from left on, box.width of them, were drawn in that row by this call, so
      // only those are copied.
      std::memcpy(target + left, previousRow + left, static_cast<size_t>(box.width) * 4);
      continue;
    }
    const uint8_t* upper = pixels + static_cast<std::ptrdiff_t>(row.first) * pitch;
    const uint8_t* lower = pixels + static_cast<std::ptrdiff_t>(row.second) * pitch;
    for (int i = left; i < right; ++i) {
      const Tap& column = columns_[static_cast<size_t>(i)];
      uint32_t top = colours[upper[column.first]];
      if (column.share != 0) top = Mix(top, colours[upper[column.second]], column.share);
      // The lower row is read only when it has a share; the two rows, each already mixed across,
      // are then mixed down.
      if (row.share != 0) {
        uint32_t bottom = colours[lower[column.first]];
        if (column.share != 0) bottom = Mix(bottom, colours[lower[column.second]], column.share);
        top = Mix(top, bottom, row.share);
      }
      target[i] = top;
    }
    // Remembers the last row worked out, not the last one copied; the copies are equal to it, so
    // it stays a good source.
    previous = &row;
    previousRow = target;
  }
  return box;
}

FrameChange ChangeToShow(const ComposedFrame& shown, const ComposedFrame& frame, bool wholeAsked) {
  FrameChange change;
  // The size is compared before anything else is read, so ChangedBoxes runs only on pictures of
  // one size. New colours force a whole redraw because equal indices then look different.
  change.whole = wholeAsked || frame.width != shown.width || frame.height != shown.height ||
                 std::memcmp(frame.colours, shown.colours, sizeof frame.colours) != 0;
  change.boxes = change.whole ? std::vector<PixelBox>{{0, 0, frame.width, frame.height}}
                              : ChangedBoxes(&shown.pixels[0][0], &frame.pixels[0][0],
                                             kVideoMemoryWidth, frame.width, frame.height);
  return change;
}
