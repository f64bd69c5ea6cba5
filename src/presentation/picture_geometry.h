// Where the picture lands in a host's output, how sharp it is scaled, and pointer positions
// across it: the window's and the page's business, never the emulated video card's.
#pragma once

#include <cstdint>
#include <string_view>

// Where the picture lands in a host's output of outputWidth x outputHeight pixels: 4:3 (as
// the monitors of the time showed every mode), centred, a whole multiple of 640 x 480 where
// the output allows.
struct PictureRect {
  int x, y, width, height;
};
PictureRect FitPicture(int outputWidth, int outputHeight);
// The largest 4:3 box of the output, centred: the picture at any size, shown sharp by whole
// multiples and then filtered to the box (SharpScale).
PictureRect FillPicture(int outputWidth, int outputHeight);
// The whole multiples of the first, nearest-neighbour step that brings a modeWidth x modeHeight
// picture closest to the box without passing it (1 when the box is smaller).
struct SharpScale {
  int x, y;
};
SharpScale SharpScaleFor(const PictureRect& picture, int modeWidth, int modeHeight);
// How the player likes the picture scaled: sharp (whole multiples, then filtered to fill the
// output), whole multiples only (bars round it where the output is not a multiple), or smooth
// (filtered all the way, to fill the output).
enum class PictureMode : uint8_t { Sharp, Whole, Smooth };
constexpr int kPictureModeCount = 3;
// Where the picture lands in that mode: FillPicture, or FitPicture for whole multiples.
PictureRect PlacePicture(PictureMode mode, int outputWidth, int outputHeight);
// "sharp", "whole", "smooth", and back (false for any other name, mode left alone).
std::string_view PictureModeName(PictureMode mode);
bool PictureModeNamed(std::string_view name, PictureMode& mode);
// Output pixel to screen pixel of a modeWidth x modeHeight mode (outside the picture gives
// values outside the screen), and a screen pixel to the output pixel at its centre.
void ScreenFromPicture(const PictureRect& picture, int modeWidth, int modeHeight, int outputX,
                       int outputY, int& x, int& y);
void PictureFromScreen(const PictureRect& picture, int modeWidth, int modeHeight, int x, int y,
                       int& outputX, int& outputY);
