// Where the 640 x 480 picture lands in a window or a page, and pointer positions across it.
#include "presentation/picture_geometry.h"

#include <algorithm>
#include <cstdint>

// Integer division drops the remainder on each side, and the smaller quotient wins: 1920 x 1080
// gives min(3, 2) = 2, so a picture of 1280 x 960 at (320, 60).
PictureRect FitPicture(int outputWidth, int outputHeight) {
  PictureRect picture{};
  const int scale = std::min(outputWidth / 640, outputHeight / 480);
  if (scale >= 1) {
    picture.width = 640 * scale;
    picture.height = 480 * scale;
  } else {
    // Below 640 x 480 no whole multiple fits, so the box is the largest near 4:3: 600 x 400 gives
    // a width of min(600, 533) = 533 and a height of 399.
    picture.width = std::min(outputWidth, outputHeight * 4 / 3);
    picture.height = picture.width * 3 / 4;
  }
  picture.x = (outputWidth - picture.width) / 2;
  picture.y = (outputHeight - picture.height) / 2;
  return picture;
}

PictureRect FillPicture(int outputWidth, int outputHeight) {
  PictureRect picture{};
  if (outputWidth <= 0 || outputHeight <= 0) return picture;
  // The shapes are compared by cross-multiplying, which needs no rounding, and in 64 bits, which
  // cannot overflow. 1920 x 1080 gives 5760 against 4320, so the height decides: 1440 x 1080 at x
  // = 240.
  if (int64_t{outputWidth} * 3 <= int64_t{outputHeight} * 4) {
    picture.width = outputWidth;
    picture.height = static_cast<int>(int64_t{outputWidth} * 3 / 4);
  } else {
    picture.height = outputHeight;
    picture.width = static_cast<int>(int64_t{outputHeight} * 4 / 3);
  }
  picture.x = (outputWidth - picture.width) / 2;
  picture.y = (outputHeight - picture.height) / 2;
  return picture;
}

PictureRect PlacePicture(PictureMode mode, int outputWidth, int outputHeight) {
  return mode == PictureMode::Whole ? FitPicture(outputWidth, outputHeight)
                                    : FillPicture(outputWidth, outputHeight);
}

namespace {
// In the order of PictureMode's values, since both lookups below cast between the enum and an
// index here.
constexpr std::string_view kPictureModeNames[kPictureModeCount] = {"sharp", "whole", "smooth"};
}  // namespace

std::string_view PictureModeName(PictureMode mode) {
  return kPictureModeNames[static_cast<int>(mode)];
}

bool PictureModeNamed(std::string_view name, PictureMode& mode) {
  for (int i = 0; i < kPictureModeCount; ++i) {
    if (kPictureModeNames[i] == name) {
      mode = static_cast<PictureMode>(i);
      return true;
    }
  }
  return false;
}

SharpScale SharpScaleFor(const PictureRect& picture, int modeWidth, int modeHeight) {
  if (modeWidth <= 0 || modeHeight <= 0) return {1, 1};
  // Each axis gets its own multiple: a 640 x 350 mode in a 1440 x 1080 box gives 2 across and 3
  // down.
  return {std::max(1, picture.width / modeWidth), std::max(1, picture.height / modeHeight)};
}

namespace {
// Rounds down where plain division would go toward zero, so a pointer just left of or above the
// picture gives -1 and not 0: -1 over 4 is -((1 + 3) / 4) = -1. b must be positive.
int FloorDiv(int64_t a, int64_t b) {
  return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b));
}
}  // namespace

void ScreenFromPicture(const PictureRect& picture, int modeWidth, int modeHeight, int outputX,
                       int outputY, int& x, int& y) {
  if (picture.width <= 0 || picture.height <= 0) {
    x = y = 0;
    return;
  }
  // The screen pixel under the centre of the output pixel, as nearest-neighbour scaling shows it.
  x = FloorDiv(int64_t{2 * (outputX - picture.x) + 1} * modeWidth, 2 * int64_t{picture.width});
  y = FloorDiv(int64_t{2 * (outputY - picture.y) + 1} * modeHeight, 2 * int64_t{picture.height});
}

void PictureFromScreen(const PictureRect& picture, int modeWidth, int modeHeight, int x, int y,
                       int& outputX, int& outputY) {
  // Twice x plus one is the screen pixel's centre in half pixels. The mode's sides are divisors
  // here and must not be zero.
  outputX = picture.x + static_cast<int>((int64_t{2 * x + 1} * picture.width) / (2 * modeWidth));
  outputY = picture.y + static_cast<int>((int64_t{2 * y + 1} * picture.height) / (2 * modeHeight));
}
