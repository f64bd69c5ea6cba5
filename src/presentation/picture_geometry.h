// Where the picture lands in a host's output, how sharp it is scaled, and pointer positions
// across it: the window's and the page's business, never the emulated video card's.
#pragma once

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
// Output pixel to screen pixel of a modeWidth x modeHeight mode (outside the picture gives
// values outside the screen), and a screen pixel to the output pixel at its centre.
void ScreenFromPicture(const PictureRect& picture, int modeWidth, int modeHeight, int outputX,
                       int outputY, int& x, int& y);
void PictureFromScreen(const PictureRect& picture, int modeWidth, int modeHeight, int x, int y,
                       int& outputX, int& outputY);
