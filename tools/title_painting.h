// The painting steps of the title picture: noise, dithered colour blends, sky, hills, trees,
// flames, smoke, the air tanker, the crew and the lettering, all on the graphics surface.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "machine/graphics.h"

namespace painting {

// ---- Deterministic noise: the same scene paints the same picture on every machine.

inline uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(y) * 0xD8163841u ^
               seed * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

inline double Lattice(int32_t x, int32_t y, uint32_t seed) {
  return (Hash(x, y, seed) & 0xFFFF) / 65535.0;
}

inline double Smooth(double t) {
  return t * t * (3 - 2 * t);
}

// Value noise in 0..1 with a smooth fall between lattice points.
inline double Noise(double x, double y, uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
  const double tx = Smooth(x - fx), ty = Smooth(y - fy);
  const double top = Lattice(ix, iy, seed) * (1 - tx) + Lattice(ix + 1, iy, seed) * tx;
  const double bottom = Lattice(ix, iy + 1, seed) * (1 - tx) + Lattice(ix + 1, iy + 1, seed) * tx;
  return top * (1 - ty) + bottom * ty;
}

// Four octaves, each half the size and half the weight of the one before.
inline double Fractal(double x, double y, uint32_t seed) {
  double sum = 0, weight = 0.5, total = 0;
  for (int octave = 0; octave < 4; ++octave) {
    sum += weight * Noise(x, y, seed + static_cast<uint32_t>(octave) * 101);
    total += weight;
    x *= 2;
    y *= 2;
    weight /= 2;
  }
  return sum / total;
}

// ---- The canvas: the graphics surface's own memory, mixed colours by ordered dithering.

constexpr int kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

inline double Threshold(int x, int y) {
  return (kBayer[y & 7][x & 7] + 0.5) / 64.0;
}

inline void Plot(int x, int y, int colour) {
  if (colour >= 0) PutPixel(x, y, static_cast<uint8_t>(colour));
}

// Paints colour over what is there on the given share of the pixels (0 none, 1 all).
inline void Cover(int x, int y, int colour, double share) {
  if (share > Threshold(x, y)) Plot(x, y, colour);
}

// A blend along a list of colours, t from 0 (the first) to 1 (the last).
inline int Ramp(const std::vector<int>& colours, double t, int x, int y) {
  if (colours.size() == 1) return colours[0];
  t = std::clamp(t, 0.0, 1.0) * static_cast<double>(colours.size() - 1);
  const auto band = std::min(static_cast<size_t>(t), colours.size() - 2);
  return t - static_cast<double>(band) > Threshold(x, y) ? colours[band + 1] : colours[band];
}

// ---- The painting steps.

// Sky or ground: horizontal bands blending down through the colours.
inline void Gradient(int y0, int y1, const std::vector<int>& colours) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      Plot(x, y, Ramp(colours, static_cast<double>(y - y0) / std::max(1, y1 - y0), x, y));
    }
  }
}

// A soft light: the colour thins out from the centre to the ellipse's edge.
inline void Glow(int cx, int cy, int rx, int ry, int colour, double strength) {
  for (int y = cy - ry; y <= cy + ry; ++y) {
    for (int x = cx - rx; x <= cx + rx; ++x) {
      const double dx = static_cast<double>(x - cx) / rx, dy = static_cast<double>(y - cy) / ry;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < 1) Cover(x, y, colour, strength * (1 - d) * (1 - d));
    }
  }
}

// A skyline of hills: everything below a wandering line, down to the given depth.
inline void Ridge(int colour, int baseY, int amplitude, double roughness, uint32_t seed,
                  int depth) {
  for (int x = 0; x < kScreenWidth; ++x) {
    const double n = Fractal(x * roughness / 100.0, 0.5, seed);
    const int top = baseY - static_cast<int>(amplitude * n);
    for (int y = top; y <= baseY + depth; ++y) Plot(x, y, colour);
  }
}

// One conifer: tiers of ragged triangles on a short trunk, lit from the right by the fire.
inline void Conifer(int x, int baseY, int height, int dark, int light, int trunk, uint32_t seed) {
  const int width = height * 2 / 5;
  for (int y = baseY - height; y <= baseY; ++y) {
    const double t = static_cast<double>(y - (baseY - height)) / height;  // 0 top, 1 base
    if (t > 0.88) {
      for (int dx = -std::max(1, height / 30); dx <= std::max(1, height / 30); ++dx) {
        Plot(x + dx, y, trunk);
      }
      continue;
    }
    // Three tiers, each flaring out at its bottom.
    const double tier = std::fmod(t * 3.2, 1.0);
    const double reach = (0.25 + 0.75 * t) * (0.55 + 0.45 * tier) * width / 2.0;
    const double ragged = (Noise(y * 0.7, x * 0.1, seed) - 0.5) * 3;
    const int half = static_cast<int>(reach + ragged);
    for (int dx = -half; dx <= half; ++dx) {
      const double side = static_cast<double>(dx) / std::max(1, half);
      Plot(x + dx, y, side > 0.35 && light >= 0 ? Ramp({dark, light}, side, x + dx, y) : dark);
    }
  }
}

inline void Forest(int x0, int x1, int baseY, int height, int spacing, uint32_t seed, int dark,
                   int light, int trunk) {
  for (int x = x0, i = 0; x <= x1; x += spacing, ++i) {
    const uint32_t h = Hash(i, 7, seed);
    const int jitter = static_cast<int>(h % static_cast<uint32_t>(spacing)) - spacing / 2;
    const int size = height * (70 + static_cast<int>((h >> 8) % 50)) / 100;
    const int drop = static_cast<int>((h >> 16) % 6);
    Conifer(x + jitter, baseY + drop, size, dark, light, trunk, seed + static_cast<uint32_t>(i));
  }
}

// Flames: tongues rising from the base line, hottest at their core, waving as they rise.
inline void Flames(int x0, int x1, int baseY, int height, uint32_t seed,
                   const std::vector<int>& heat) {
  for (int y = baseY - 2 * height; y <= baseY + 6; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double up = baseY + 6 * Noise(x * 0.05, 8.5, seed) - y;
      // The air pulls each tongue sideways more the higher it reaches.
      const double sway = (Fractal(x * 0.01, y * 0.03, seed + 5) - 0.5) * up * 0.9;
      const double wx = x + sway;
      const double edge = std::clamp(std::min(wx - x0, x1 - wx) / 50.0, 0.0, 1.0);
      const double body = 0.35 + 0.65 * Fractal(wx * 0.008, 0.3, seed);
      const double tongue = std::pow(Noise(wx * 0.07, 2.3, seed + 1), 2.0);
      const double tall = height * edge * body * (0.45 + 1.1 * tongue);
      if (tall < 1) continue;
      const double rise = up / tall;  // 0 at the base, 1 at the tip
      const double flicker = Fractal(wx * 0.04, y * 0.06 - up * 0.01, seed + 9) - 0.5;
      const double h = 1.05 - rise + flicker * 0.8;
      if (h > 0 && up >= 0) Plot(x, y, Ramp(heat, h, x, y));
    }
  }
}

// A smoke column: a chain of billows, each larger than the one below, bending with the wind.
// The upper ones are painted first, so that the nearer, lower billows stand in front.
inline void Smoke(int x, int baseY, int width, int height, int lean, uint32_t seed,
                  const std::vector<int>& shades, double thickness) {
  constexpr int kBillows = 16;
  for (int i = kBillows - 1; i >= 0; --i) {
    const double t = i / (kBillows - 1.0);
    const double cy = baseY - height * t;
    const double cx = x + lean * t * t + (Noise(t * 4, 0.5, seed) - 0.5) * width * 0.8;
    const double r = width * (0.3 + 0.8 * t) * (0.75 + 0.5 * Lattice(i, 3, seed));
    for (int py = static_cast<int>(cy - r); py <= cy + r; ++py) {
      for (int px = static_cast<int>(cx - r); px <= cx + r; ++px) {
        const double dx = (px - cx) / r, dy = (py - cy) / r;
        const double d = dx * dx + dy * dy;
        if (d >= 1) continue;
        const double n = Fractal(px * 0.035, py * 0.035, seed + static_cast<uint32_t>(i));
        const double density = (1 - d) * (0.3 + 1.4 * n) * thickness * (1.1 - 0.5 * t);
        // Lit from the upper left by the last of the day; the fire reddens the lowest.
        const double light = 0.45 - 0.35 * dx - 0.35 * dy + (n - 0.5) * 0.8 + 0.25 * t;
        Cover(px, py, Ramp(shades, light, px, py), density * 1.8);
      }
    }
  }
}

// A filled polygon of the graphics surface, points in units of scale around (x, y).
inline void Shape(int x, int y, double scale,
                  std::initializer_list<std::pair<double, double>> points, int fill, int outline) {
  std::vector<PointType> corners;
  for (const auto& [px, py] : points) {
    corners.push_back({static_cast<int16_t>(std::lround(x + px * scale)),
                       static_cast<int16_t>(std::lround(y + py * scale))});
  }
  corners.push_back(corners.front());
  SetFillStyle(SolidFill, static_cast<uint8_t>(fill));
  SetColor(static_cast<uint8_t>(outline));
  FillPoly(static_cast<int>(corners.size()), corners.data());
}

// The air tanker, flying left and seen a little from below: the far wing above the fuselage,
// the near wing and its engine in front of it.
inline void Tanker(int x, int y, double s, int body, int stripe, int dark) {
  Shape(x, y, s, {{22, -3}, {30, -3}, {40, -10}, {35, -10}}, dark, dark);  // far wing
  Shape(x, y, s, {{53, -3}, {59, -17}, {64, -17}, {65, -5}}, body, dark);  // fin
  Shape(x, y, s, {{58, -16}, {64, -16}, {64.5, -12}, {56.5, -12}}, stripe, stripe);
  Shape(x, y, s,
        {{0, 0.5}, {1.5, -2.5}, {5, -4}, {48, -4}, {65, -6}, {65, -3}, {46, 3.5}, {5, 3.5}, {1, 2}},
        body, dark);
  Shape(x, y, s, {{4, -0.3}, {50, -0.3}, {50, 1}, {4, 1}}, stripe, stripe);
  Shape(x, y, s, {{2.5, -2.2}, {7, -3.3}, {7.5, -1.5}, {3, -1}}, dark, dark);  // cockpit
  for (double window = 11; window < 42; window += 4) {
    Shape(x, y, s, {{window, -2.6}, {window + 1.2, -2.6}, {window + 1.2, -1.6}, {window, -1.6}},
          dark, dark);
  }
  Shape(x, y, s, {{56, -5}, {68, -6.5}, {69, -4.8}, {57, -3.6}}, dark, dark);          // tailplane
  Shape(x, y, s, {{19, -1}, {33, -1}, {30, 5}, {16, 5}}, body, dark);                  // near wing
  Shape(x, y, s, {{12, 0.5}, {23, 0.5}, {24, 3.5}, {12, 3.8}}, body, dark);            // engine
  Shape(x, y, s, {{10.8, -3.5}, {11.6, -3.5}, {11.6, 7.8}, {10.8, 7.8}}, dark, dark);  // propeller
  Shape(x, y, s, {{30, 3.5}, {42, 3.5}, {41, 5}, {31, 5}}, dark, dark);  // the tank doors
}

// The drop: a veil of retardant hanging behind the tanker, fallen the further the longer ago
// it left the tanks.
inline void Drop(int x, int y, int trail, int fall, uint32_t seed, const std::vector<int>& shades) {
  for (int px = x; px <= x + trail; ++px) {
    const double age = static_cast<double>(px - x) / trail;  // 0 at the tanks
    const double top = y + age * fall * 0.25;
    const double bottom = top + 6 + age * fall;
    for (int py = static_cast<int>(top); py <= bottom + 10; ++py) {
      const double depth = (py - top) / (bottom - top);
      const double mist = Fractal(px * 0.06, py * 0.05, seed);
      const double density = (1.2 - age) * (1.1 - depth) * (0.4 + mist * 1.2);
      if (density > 0) Cover(px, py, Ramp(shades, depth * 0.7 + age * 0.4, px, py), density);
    }
  }
}

// A thick stroke of the given radius.
inline void Stroke(double x0, double y0, double x1, double y1, double radius, int colour) {
  const int steps = static_cast<int>(std::hypot(x1 - x0, y1 - y0) * 2) + 1;
  for (int i = 0; i <= steps; ++i) {
    const double cx = x0 + (x1 - x0) * i / steps, cy = y0 + (y1 - y0) * i / steps;
    for (int py = static_cast<int>(cy - radius - 1); py <= cy + radius + 1; ++py) {
      for (int px = static_cast<int>(cx - radius - 1); px <= cx + radius + 1; ++px) {
        if (std::hypot(px - cx, py - cy) <= radius) Plot(px, py, colour);
      }
    }
  }
}

// A firefighter with a line pack and a hand tool, feet at (x, y); facing 1 is right, -1 left;
// pose 0 digs, pose 1 swings the tool up.
inline void Crew(int x, int y, int facing, int pose, double s, const std::vector<int>& kit) {
  const int shirt = kit[0], trousers = kit[1], skin = kit[2], helmet = kit[3], tool = kit[4],
            pack = kit[5];
  auto X = [&](double u) { return x + u * s * facing; };
  auto Y = [&](double v) { return y + v * s; };
  Stroke(X(-1.5), Y(-9), X(-2.5), Y(-1), 1.4 * s, trousers);  // the back leg
  Stroke(X(1.5), Y(-9), X(4.5), Y(-1), 1.4 * s, trousers);    // the front leg, stepping out
  Stroke(X(-3.5), Y(-0.5), X(-1), Y(-0.5), 0.9 * s, pack);    // boots
  Stroke(X(4), Y(-0.5), X(6.5), Y(-0.5), 0.9 * s, pack);
  Stroke(X(-3.5), Y(-19), X(-4.5), Y(-11), 2 * s, pack);  // the line pack
  Stroke(X(0), Y(-18), X(0.5), Y(-10), 2.6 * s, shirt);
  Stroke(X(0.5), Y(-22), X(0.5), Y(-21), 1.7 * s, skin);     // the head
  Stroke(X(-1.5), Y(-25), X(2.5), Y(-25), 1.5 * s, helmet);  // the hard hat and its brim
  Stroke(X(-3), Y(-23.5), X(4), Y(-23.5), 0.6 * s, helmet);
  if (pose == 0) {
    Stroke(X(1.5), Y(-17), X(7), Y(-12), 1 * s, shirt);  // arms down to the handle
    Stroke(X(6), Y(-14), X(15), Y(-1.5), 0.6 * s, tool);
    Stroke(X(13), Y(-0.5), X(18), Y(-2), 0.8 * s, tool);  // the blade biting the ground
  } else {
    Stroke(X(1.5), Y(-17), X(4), Y(-25), 1 * s, shirt);  // arms raised with the tool
    Stroke(X(8), Y(-22), X(-2), Y(-33), 0.6 * s, tool);
    Stroke(X(-4.5), Y(-31), X(0.5), Y(-36), 0.9 * s, tool);  // the axe head up behind
  }
}

// Bold letters drawn as thick strokes on a grid 4 wide and 6 tall, leaning forward.
const std::map<char, std::vector<std::vector<std::pair<double, double>>>> kLetters = {
    {'W', {{{0, 0}, {1, 6}, {2, 2}, {3, 6}, {4, 0}}}},
    {'I', {{{1, 0}, {1, 6}}}},
    {'L', {{{0, 0}, {0, 6}, {3.6, 6}}}},
    {'D', {{{0, 0}, {0, 6}, {2.4, 6}, {4, 4.4}, {4, 1.6}, {2.4, 0}, {0, 0}}}},
    {'B',
     {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 3.9}, {3, 3}, {0, 3}},
      {{0, 0}, {2.8, 0}, {3.7, 0.8}, {3.7, 2.2}, {2.9, 3}}}},
    {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{0.8, 4}, {3.2, 4}}}},
    {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
    {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
    {'2', {{{0, 1.2}, {1, 0}, {3, 0}, {4, 1}, {4, 2.3}, {0, 6}, {4, 6}}}},
    {'0',
     {{{1.2, 0}, {2.8, 0}, {4, 1.2}, {4, 4.8}, {2.8, 6}, {1.2, 6}, {0, 4.8}, {0, 1.2}, {1.2, 0}}}},
    {'.', {{{0, 5.9}, {0, 6}}}},
};

inline double LetterWidth(char c) {
  return c == 'I' ? 2 : c == '.' ? 1 : 4;
}

inline double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length = dx * dx + dy * dy;
  const double t =
      length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

// The text in its outline and shadow colours, then filled top to bottom along the ramp.
inline void Letters(int x, int y, int height, const std::string& text, const std::vector<int>& fill,
                    int outline, int shadow) {
  const double unit = height / 6.5;
  const double stroke = unit * 0.55, edge = stroke + std::max(1.5, unit * 0.22), lean = 0.18;
  double width = 0;
  for (char c : text) width += (LetterWidth(c) + 1.6) * unit;
  auto distance = [&](int px, int py) {
    double best = 1e9, cursor = x;
    for (char c : text) {
      const auto found = kLetters.find(c);
      if (found != kLetters.end()) {
        for (const auto& path : found->second) {
          for (size_t i = 0; i + 1 < path.size(); ++i) {
            auto at = [&](const std::pair<double, double>& p, double& gx, double& gy) {
              gy = y + unit * 0.25 + p.second * unit;
              gx = cursor + unit * 0.4 + p.first * unit + (y + height - gy) * lean;
            };
            double ax, ay, bx, by;
            at(path[i], ax, ay);
            at(path[i + 1], bx, by);
            best = std::min(best, SegmentDistance(px, py, ax, ay, bx, by));
          }
        }
      }
      cursor += (LetterWidth(c) + 1.6) * unit;
    }
    return best;
  };
  const int left = x - 8, top = y - 8, bottom = y + height + 8;
  const int right = x + static_cast<int>(width + height * lean) + 8;
  const int span = right - left + 1;
  std::vector<double> field(static_cast<size_t>(span * (bottom - top + 1)));
  for (int py = top; py <= bottom; ++py) {
    for (int px = left; px <= right; ++px) {
      field[static_cast<size_t>((py - top) * span + px - left)] = distance(px, py);
    }
  }
  auto at = [&](int px, int py) {
    if (py < top || py > bottom || px < left || px > right) return 1e9;
    return field[static_cast<size_t>((py - top) * span + px - left)];
  };
  constexpr int kShadowOffset = 4;
  for (int py = top; py <= bottom + kShadowOffset; ++py) {
    for (int px = left; px <= right + kShadowOffset; ++px) {
      if (at(px - kShadowOffset, py - kShadowOffset) <= edge) Plot(px, py, shadow);
    }
  }
  for (int py = top; py <= bottom; ++py) {
    for (int px = left; px <= right; ++px) {
      const double d = at(px, py);
      if (d <= stroke) {
        Plot(px, py, Ramp(fill, static_cast<double>(py - y) / height, px, py));
      } else if (d <= edge) {
        Plot(px, py, outline);
      }
    }
  }
}

}  // namespace painting
