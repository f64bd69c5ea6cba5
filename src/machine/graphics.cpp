// The BGI-style graphics surface: drawing state, lines, fills, text and image blocks.
#include "machine/graphics.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/font8x8.h"
#include "machine/machine.h"
#include "machine/machine_state_parts.h"
#include "machine/video.h"

namespace {

struct DrawingState {
  uint8_t colour = 15;
  uint16_t fillPattern = SolidFill;
  uint8_t fillColour = 15;
  uint16_t lineStyle = SolidLn;
  uint16_t userPattern = 0xFFFF;
  uint16_t thickness = NormWidth;
  uint16_t writeMode = CopyPut;
  uint8_t bkColour = 0;
};

DrawingState state;
bool graphicsOpen = false;
uint8_t modeBeforeGraphics = VideoModeText80;
int refuseRegistrationAt = 0;
int registrationCalls = 0;

// How a line is laid down: the outlines of filled shapes override the current style.
struct Pen {
  uint8_t colour;
  bool xorMode;
  bool patterned;
  uint16_t pattern;
  bool thick;
};

Pen CurrentPen() {
  return Pen{state.colour, state.writeMode == XORPut, state.lineStyle == UserBitLn,
             state.userPattern, state.thickness == ThickWidth};
}

Pen OutlinePen(bool thick) {
  return Pen{state.colour, false, false, 0xFFFF, thick};
}

// Pixels as y * kScreenWidth + x: sorting them finds the ones two strokes share.
using PixelIndex = uint32_t;
std::vector<PixelIndex> tracedPixels;

void ApplyTraced(const Pen& pen) {
  if (tracedPixels.empty()) return;
  uint8_t* surface = &videoMemory[0][0];
  for (PixelIndex p : tracedPixels) {
    uint8_t& pixel = surface[p / kScreenWidth * kVideoMemoryWidth + p % kScreenWidth];
    pixel = pen.xorMode ? static_cast<uint8_t>((pixel ^ pen.colour) & 0x0F) : pen.colour;
  }
  videoChanged = true;
}

void TracePixel(int64_t x, int64_t y) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  tracedPixels.push_back(static_cast<PixelIndex>(y * kScreenWidth + x));
}

// Appends the on-screen pixels of one line, each once. Only the part of the major axis that
// lies on the screen is walked, so a line of any length costs at most a screen's width; the
// minor coordinate at the first visible step is computed directly with the same rounding the
// step-by-step walk uses (exact midpoints round back towards the start point).
void TraceLine(int x1, int y1, int x2, int y2, const Pen& pen) {
  const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1);
  const int64_t dy = std::llabs(static_cast<int64_t>(y2) - y1);
  const bool xMajor = dx >= dy;
  const uint64_t major = static_cast<uint64_t>(xMajor ? dx : dy);
  const uint64_t minor = static_cast<uint64_t>(xMajor ? dy : dx);
  const int64_t majorStart = xMajor ? x1 : y1;
  const int64_t minorStart = xMajor ? y1 : x1;
  const int64_t majorStep = (xMajor ? x2 >= x1 : y2 >= y1) ? 1 : -1;
  const int64_t minorStep = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
  const int64_t majorLimit = xMajor ? kScreenWidth - 1 : kScreenHeight - 1;

  int64_t first = majorStep > 0 ? -majorStart : majorStart - majorLimit;
  int64_t last = majorStep > 0 ? majorLimit - majorStart : majorStart;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(major));
  if (first > last) return;

  // Minor offset at step i is floor((2 * minor * i + major - 1) / (2 * major)); the remainder
  // of that division decides each following step.
  uint64_t minorOffset = 0;
  uint64_t remainder = 0;
  const uint64_t twiceMajor = 2 * major;
  if (major > 0) {
    const uint64_t product = minor * static_cast<uint64_t>(first);  // < 2^64: both < 2^32
    const uint64_t whole = product / major;
    const uint64_t rest = 2 * (product % major) + major - 1;
    minorOffset = whole + rest / twiceMajor;
    remainder = rest % twiceMajor;
  }

  for (int64_t i = first; i <= last; ++i) {
    if (!pen.patterned || (pen.pattern >> (15 - i % 16)) & 1) {
      const int64_t a = majorStart + majorStep * i;
      const int64_t b = minorStart + minorStep * static_cast<int64_t>(minorOffset);
      for (int64_t side = pen.thick ? -1 : 0; side <= (pen.thick ? 1 : 0); ++side) {
        if (xMajor) {
          TracePixel(a, b + side);
        } else {
          TracePixel(b + side, a);
        }
      }
    }
    remainder += 2 * minor;
    if (major > 0 && remainder >= twiceMajor) {
      remainder -= twiceMajor;
      ++minorOffset;
    }
  }
}

void DrawLine(int x1, int y1, int x2, int y2, const Pen& pen) {
  tracedPixels.clear();
  TraceLine(x1, y1, x2, y2, pen);
  ApplyTraced(pen);
}

// The four sides as lines (each starting its pattern at its own first corner); a pixel that
// two sides share is drawn once, so an XOR outline drawn twice gives back every pixel.
void DrawRectangle(int x1, int y1, int x2, int y2, const Pen& pen) {
  tracedPixels.clear();
  TraceLine(x1, y1, x2, y1, pen);
  TraceLine(x2, y1, x2, y2, pen);
  TraceLine(x2, y2, x1, y2, pen);
  TraceLine(x1, y2, x1, y1, pen);
  // Thick sides leave the outermost pixel of each corner uncovered; it belongs to the corner,
  // which is the first pixel of a side.
  if (pen.thick && (!pen.patterned || pen.pattern & 0x8000)) {
    const int64_t left = std::min(x1, x2) - int64_t{1}, right = std::max(x1, x2) + int64_t{1};
    const int64_t top = std::min(y1, y2) - int64_t{1}, bottom = std::max(y1, y2) + int64_t{1};
    TracePixel(left, top);
    TracePixel(right, top);
    TracePixel(right, bottom);
    TracePixel(left, bottom);
  }
  std::sort(tracedPixels.begin(), tracedPixels.end());
  tracedPixels.erase(std::unique(tracedPixels.begin(), tracedPixels.end()), tracedPixels.end());
  ApplyTraced(pen);
}

uint8_t FillColourNow() {
  return state.fillPattern == EmptyFill ? 0 : state.fillColour;
}

// One row from x1 to x2 inclusive, clipped.
void FillSpan(int64_t y, int64_t x1, int64_t x2, uint8_t colour) {
  if (y < 0 || y >= kScreenHeight) return;
  x1 = std::max<int64_t>(x1, 0);
  x2 = std::min<int64_t>(x2, kScreenWidth - 1);
  if (x1 > x2) return;
  std::fill(&videoMemory[y][x1], &videoMemory[y][x2] + 1, colour);
  videoChanged = true;
}

// floor and ceiling of num / den for den > 0.
int64_t FloorDiv(int64_t num, int64_t den) {
  return num >= 0 ? num / den : -((-num + den - 1) / den);
}
int64_t CeilDiv(int64_t num, int64_t den) {
  return -FloorDiv(-num, den);
}

// Where an edge crosses a scanline: x = num / den, den > 0.
struct Crossing {
  int64_t num, den;
};
std::vector<Crossing> crossings;

void PlotInColour(int64_t x, int64_t y) {
  if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight) return;
  videoMemory[y][x] = state.colour;
  videoChanged = true;
}

// The quarter outline of an ellipse by the midpoint rule: for each row offset 0..ry the
// first and last column offset the outline takes in that row.
struct EllipseRows {
  std::vector<int64_t> first, last;
};

EllipseRows TraceQuarterEllipse(int64_t rx, int64_t ry) {
  EllipseRows rows;
  rows.first.assign(ry + 1, rx);
  rows.last.assign(ry + 1, 0);
  auto mark = [&rows](int64_t x, int64_t y) {
    rows.first[y] = std::min(rows.first[y], x);
    rows.last[y] = std::max(rows.last[y], x);
  };
  const int64_t rx2 = rx * rx;
  const int64_t ry2 = ry * ry;
  int64_t x = 0;
  int64_t y = ry;
  mark(x, y);
  // Flat part: step along x while the outline falls less than one row per column; the sign
  // of the ellipse function at the midpoint (scaled by 4) chooses between the two pixels.
  while (y > 0 && ry2 * x < rx2 * y) {
    const int64_t mid =
        4 * ry2 * (x + 1) * (x + 1) + rx2 * (2 * y - 1) * (2 * y - 1) - 4 * rx2 * ry2;
    ++x;
    if (mid >= 0) --y;
    mark(x, y);
  }
  // Steep part: step along y.
  while (y > 0) {
    const int64_t mid =
        ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
    --y;
    if (mid < 0) ++x;
    mark(x, y);
  }
  // A flat ellipse can leave the flat part on row 0 short of its end.
  rows.last[0] = rx;
  return rows;
}

// Radii beyond this keep the ellipse arithmetic inside 64 bits; such an ellipse is far larger
// than the screen anyway.
constexpr int64_t kLargestRadius = 16383;

}  // namespace

void PowerOnGraphics() {
  state = DrawingState{};
  graphicsOpen = false;
  modeBeforeGraphics = VideoModeText80;
  refuseRegistrationAt = 0;
  registrationCalls = 0;
}

namespace {
int16_t Register() {
  ++registrationCalls;
  return refuseRegistrationAt > 0 && registrationCalls == refuseRegistrationAt ? -1 : 0;
}
}  // namespace

int16_t RegisterBGIDriver(BgiBuiltin) {
  return Register();
}
int16_t RegisterBGIFont(BgiBuiltin) {
  return Register();
}

void RefuseRegistrationForTesting(int nthCall) {
  refuseRegistrationAt = nthCall;
  registrationCalls = 0;
}

void InitGraph(int16_t& driver, int16_t& mode, std::string_view) {
  if (driver == DetectDriver) {
    driver = EGA;
    mode = EGAHi;
  }
  // Opening again keeps the mode to return to: the one from before graphics, not graphics.
  if (!graphicsOpen) modeBeforeGraphics = CurrentVideoMode();
  SetVideoMode(VideoModeEga16);
  state = DrawingState{};
  graphicsOpen = true;
}

void CloseGraph() {
  if (!graphicsOpen) return;
  graphicsOpen = false;
  SetVideoMode(modeBeforeGraphics);
}

void SetColor(uint8_t colour) {
  state.colour = colour & 0x0F;
}
uint8_t GetColor() {
  return state.colour;
}
void SetBkColor(uint8_t colour) {
  state.bkColour = colour & 0x0F;
}

void SetFillStyle(uint16_t pattern, uint8_t colour) {
  state.fillPattern = pattern;
  state.fillColour = colour & 0x0F;
}

void SetLineStyle(uint16_t style, uint16_t pattern, uint16_t thickness) {
  state.lineStyle = style;
  if (style == UserBitLn) state.userPattern = pattern;
  state.thickness = thickness;
}

void SetWriteMode(uint16_t mode) {
  state.writeMode = mode == XORPut ? XORPut : CopyPut;
}

void ClearDevice() {
  for (int y = 0; y < kScreenHeight; ++y) std::fill_n(videoMemory[y], kScreenWidth, 0);
  videoChanged = true;
}

void Bar(int x1, int y1, int x2, int y2) {
  const uint8_t colour = FillColourNow();
  const int64_t top = std::max(std::min(y1, y2), 0);
  const int64_t bottom = std::min(std::max(y1, y2), kScreenHeight - 1);
  for (int64_t y = top; y <= bottom; ++y) FillSpan(y, std::min(x1, x2), std::max(x1, x2), colour);
}

void Bar3D(int x1, int y1, int x2, int y2, int depth, bool top) {
  Bar(x1, y1, x2, y2);
  const Pen pen = OutlinePen(false);
  DrawRectangle(x1, y1, x2, y2, pen);
  if (depth <= 0) return;
  // The right side and, with top, the top face, receding up and to the right at 45 degrees.
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int upper = std::min(y1, y2);
  const int lower = std::max(y1, y2);
  DrawLine(right, lower, right + depth, lower - depth, pen);
  DrawLine(right + depth, lower - depth, right + depth, upper - depth, pen);
  if (top) {
    DrawLine(right, upper, right + depth, upper - depth, pen);
    DrawLine(left, upper, left + depth, upper - depth, pen);
    DrawLine(left + depth, upper - depth, right + depth, upper - depth, pen);
  }
}

// Fills the pixels whose centres lie inside the polygon by the even-odd crossings of each
// scanline (an edge counts from its upper end to just above its lower end, so a vertex is
// crossed once where the outline passes through it and twice or never at a peak); pixels on
// the outline itself are then drawn over by the edges.
void FillPoly(int n, const PointType* points) {
  if (n <= 0 || points == nullptr) return;
  const uint8_t colour = FillColourNow();
  int top = points[0].y;
  int bottom = points[0].y;
  for (int i = 1; i < n; ++i) {
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  top = std::max(top, 0);
  bottom = std::min(bottom, kScreenHeight - 1);
  for (int y = top; y <= bottom; ++y) {
    crossings.clear();
    for (int i = 0; i < n; ++i) {
      const PointType& a = points[i];
      const PointType& b = points[i + 1 < n ? i + 1 : 0];
      if (a.y == b.y) continue;
      const PointType& upper = a.y < b.y ? a : b;
      const PointType& lower = a.y < b.y ? b : a;
      if (y < upper.y || y >= lower.y) continue;
      const int64_t den = lower.y - upper.y;
      crossings.push_back(
          {int64_t{upper.x} * den + int64_t{y - upper.y} * (lower.x - upper.x), den});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& p, const Crossing& q) { return p.num * q.den < q.num * p.den; });
    for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
      FillSpan(y, CeilDiv(crossings[k].num, crossings[k].den),
               FloorDiv(crossings[k + 1].num, crossings[k + 1].den), colour);
    }
  }
  const Pen pen = OutlinePen(state.thickness == ThickWidth);
  for (int i = 0; i + 1 < n; ++i) {
    DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, pen);
  }
  const PointType& first = points[0];
  const PointType& last = points[n - 1];
  if (n == 1 || first.x != last.x || first.y != last.y) {
    DrawLine(last.x, last.y, first.x, first.y, pen);
  }
}

void FillEllipse(int x, int y, int rx, int ry) {
  const int64_t cx = x;
  const int64_t cy = y;
  const int64_t a = std::min<int64_t>(std::llabs(rx), kLargestRadius);
  const int64_t b = std::min<int64_t>(std::llabs(ry), kLargestRadius);
  const uint8_t colour = FillColourNow();
  const EllipseRows rows = TraceQuarterEllipse(a, b);
  for (int64_t dy = 0; dy <= b; ++dy) {
    const bool belowVisible = cy + dy >= 0 && cy + dy < kScreenHeight;
    const bool aboveVisible = dy > 0 && cy - dy >= 0 && cy - dy < kScreenHeight;
    if (!belowVisible && !aboveVisible) continue;
    const int64_t inner = rows.first[dy] - 1;
    if (belowVisible) FillSpan(cy + dy, cx - inner, cx + inner, colour);
    if (aboveVisible) FillSpan(cy - dy, cx - inner, cx + inner, colour);
    // The axis columns and rows exist once, not mirrored onto themselves.
    for (int64_t dx = rows.first[dy]; dx <= rows.last[dy]; ++dx) {
      PlotInColour(cx + dx, cy + dy);
      if (dx > 0) PlotInColour(cx - dx, cy + dy);
      if (dy > 0) {
        PlotInColour(cx + dx, cy - dy);
        if (dx > 0) PlotInColour(cx - dx, cy - dy);
      }
    }
  }
}

void Line(int x1, int y1, int x2, int y2) {
  DrawLine(x1, y1, x2, y2, CurrentPen());
}

void Rectangle(int x1, int y1, int x2, int y2) {
  DrawRectangle(x1, y1, x2, y2, CurrentPen());
}

void OutTextXY(int x, int y, std::string_view text) {
  int64_t cellX = x;
  for (unsigned char c : text) {
    if (cellX >= kScreenWidth) break;
    const uint8_t* rows = GlyphRows(c);
    if (rows != nullptr && cellX > -8) {
      for (int r = 0; r < 8; ++r) {
        for (int bit = 0; bit < 8; ++bit) {
          if ((rows[r] << bit) & 0x80) {
            PlotInColour(cellX + bit, int64_t{y} + r);
          }
        }
      }
    }
    cellX += 8;
  }
}

namespace {
// Block sides as stored in the 16-bit header.
int64_t BlockSide(int from, int to) {
  return std::min<int64_t>(std::llabs(static_cast<int64_t>(to) - from) + 1, 0xFFFF);
}
}  // namespace

unsigned ImageSize(int x1, int y1, int x2, int y2) {
  return static_cast<unsigned>(4 + BlockSide(x1, x2) * BlockSide(y1, y2));
}

void GetImage(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  if (buffer == nullptr) return;
  const int64_t width = BlockSide(x1, x2);
  const int64_t height = BlockSide(y1, y2);
  const int64_t left = std::min(x1, x2);
  const int64_t top = std::min(y1, y2);
  buffer[0] = static_cast<uint8_t>(width & 0xFF);
  buffer[1] = static_cast<uint8_t>(width >> 8);
  buffer[2] = static_cast<uint8_t>(height & 0xFF);
  buffer[3] = static_cast<uint8_t>(height >> 8);
  uint8_t* out = buffer + 4;
  for (int64_t r = 0; r < height; ++r) {
    const int64_t py = top + r;
    for (int64_t c = 0; c < width; ++c) {
      const int64_t px = left + c;
      const bool inside = px >= 0 && px < kScreenWidth && py >= 0 && py < kScreenHeight;
      *out++ = inside ? videoMemory[py][px] : 0;
    }
  }
}

void PutImage(int x, int y, const uint8_t* buffer, uint16_t writeMode) {
  if (buffer == nullptr) return;
  const int64_t width = buffer[0] | buffer[1] << 8;
  const int64_t height = buffer[2] | buffer[3] << 8;
  if (x < 0 || y < 0 || x + width > kScreenWidth) return;
  const int64_t rows = std::min<int64_t>(height, kScreenHeight - int64_t{y});
  const uint8_t* in = buffer + 4;
  for (int64_t r = 0; r < rows; ++r) {
    uint8_t* pixel = &videoMemory[y + r][x];
    for (int64_t c = 0; c < width; ++c, ++pixel, ++in) {
      const uint8_t value = *in & 0x0F;
      *pixel = writeMode == XORPut ? static_cast<uint8_t>(*pixel ^ value) : value;
    }
  }
  if (rows > 0 && width > 0) videoChanged = true;
}

void SaveGraphicsState(StateWriter& out) {
  out.U8(state.colour);
  out.U16(state.fillPattern);
  out.U8(state.fillColour);
  out.U16(state.lineStyle);
  out.U16(state.userPattern);
  out.U16(state.thickness);
  out.U16(state.writeMode);
  out.U8(state.bkColour);
  out.Bool(graphicsOpen);
  out.U8(modeBeforeGraphics);
}

void RestoreGraphicsState(StateReader& in, bool apply) {
  DrawingState s;
  s.colour = in.U8();
  s.fillPattern = in.U16();
  s.fillColour = in.U8();
  s.lineStyle = in.U16();
  s.userPattern = in.U16();
  s.thickness = in.U16();
  s.writeMode = in.U16();
  s.bkColour = in.U8();
  in.Check(s.colour <= 15 && s.fillColour <= 15 && s.bkColour <= 15,
           "a drawing colour is none of the 16");
  in.Check(s.writeMode == CopyPut || s.writeMode == XORPut, "the write mode is none of the two");
  // The styles the surface draws: any other would be drawn as one of these, but no game sets it.
  in.Check(s.fillPattern == EmptyFill || s.fillPattern == SolidFill,
           "the fill pattern is none the surface draws");
  in.Check((s.lineStyle == SolidLn || s.lineStyle == UserBitLn) &&
               (s.thickness == NormWidth || s.thickness == ThickWidth),
           "the line style is none the surface draws");
  const bool open = in.Bool();
  const uint8_t before = in.U8();
  // The mode graphics go back to is one the adapter has: the video part checks its own.
  in.Check(before == VideoModeText80 || before == VideoModeCga4 || before == VideoModeCga2 ||
               before == VideoModeEga16 || before == VideoModeVga16 || before == VideoModeVga256,
           "the mode before graphics is none the adapter has");
  if (!in.Ok() || !apply) return;
  state = s;
  graphicsOpen = open;
  modeBeforeGraphics = before;
}
