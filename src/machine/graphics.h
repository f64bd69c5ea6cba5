// The BGI-style graphics surface: 640 x 350 in 16 colours, drawing, text, pixels and images.
//
// Coordinates are absolute screen pixels (no viewport). Everything drawn is clipped to the
// screen. GetPixel returns exactly the index last written: the mouse pointer never enters the
// surface (the host composes it over the picture).
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/video.h"

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;

// Drivers, modes, fonts and styles keep the names the game was written against.
enum BgiDriver : int16_t { DetectDriver = 0, EGA = 3 };
enum BgiMode : int16_t { EGAHi = 1 };
enum BgiBuiltin : int16_t { EGAVGADriver = 0, TriplexFont = 1, SmallFont = 2, DefaultFont = 0 };
enum FillStyle : uint16_t { EmptyFill = 0, SolidFill = 1 };
enum LineStyle : uint16_t { SolidLn = 0, UserBitLn = 4 };
enum LineThickness : uint16_t { NormWidth = 1, ThickWidth = 3 };
enum WriteMode : uint16_t { CopyPut = 0, XORPut = 1 };

// Start-up registration of the linked-in driver and fonts: a result below 0 is a refusal.
int16_t RegisterBGIDriver(BgiBuiltin driver);
int16_t RegisterBGIFont(BgiBuiltin font);
// Tests make the n-th registration call (1-based, counted from now) refuse; 0 refuses none.
void RefuseRegistrationForTesting(int nthCall);

// Enters 640 x 350 16-colour graphics (video mode 10h) and resets the drawing state to the
// BGI defaults: colour 15, solid fill in colour 15, solid thin lines, CopyPut, background 0.
void InitGraph(int16_t& driver, int16_t& mode, std::string_view driverPath);
// Leaves graphics: back to the video mode that was current when InitGraph was called.
void CloseGraph();

void SetColor(uint8_t colour);
uint8_t GetColor();
void SetBkColor(uint8_t colour);
void SetFillStyle(uint16_t pattern, uint8_t colour);
void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness);
void SetWriteMode(uint16_t mode);

void ClearDevice();

// Filled rectangle in the fill colour, corners included, no outline.
void Bar(int x1, int y1, int x2, int y2);
// Filled rectangle with a one-pixel outline in the current colour; depth 0 draws no side.
void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top);

struct PointType {
  int16_t x, y;
};
// Filled polygon of n points (the caller repeats the first as the last), outlined in the
// current colour.
void FillPoly(int n, const PointType* points);
// Filled ellipse around (x, y) with radii rx, ry, outlined in the current colour.
void FillEllipse(int x, int y, int rx, int ry);

// Lines and rectangles use the current colour, line style and write mode.
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);

// Text in the 8 x 8 font, (x, y) the top-left corner of the first character cell. Only the
// set pixels of each glyph are written, in the current colour.
void OutTextXY(int x, int y, std::string_view text);

inline uint8_t GetPixel(int x, int y) {
  if (static_cast<unsigned>(x) >= kScreenWidth || static_cast<unsigned>(y) >= kScreenHeight) {
    return 0;
  }
  return videoMemory[y][x];
}

inline void PutPixel(int x, int y, uint8_t colour) {
  if (static_cast<unsigned>(x) >= kScreenWidth || static_cast<unsigned>(y) >= kScreenHeight) {
    return;
  }
  videoMemory[y][x] = colour & 0x0F;
  videoChanged = true;
}

// Images: a 4-byte header (width and height, 16 bits each, little-endian) and then one byte
// per pixel, row by row.
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer);
// A block that would cross the left, right or top edge is not drawn at all; at the bottom
// edge it is cut.
void PutImage(int x, int y, const uint8_t* buffer, uint16_t writeMode);
