// Spot fires: embers thrown downwind of a wind-driven ignition.
#include "fire/spot_fire.h"

#include "fire/spread.h"
#include "machine/graphics.h"
#include "shell/game_state.h"
#include "shell/random.h"

namespace {

struct Downwind {
  int8_t x, y;  // -1, 0 or +1 times the throw along each axis
};

// Where an ember lands, per direction the wind comes from.
constexpr Downwind kDownwind[8] = {
    {-1, -1},  // 0 from SE
    {0, -1},   // 1 from S
    {+1, -1},  // 2 from SW
    {+1, 0},   // 3 from W
    {+1, +1},  // 4 from NW
    {0, +1},   // 5 from N
    {-1, +1},  // 6 from NE
    {-1, 0},   // 7 from E
};

int ThrowBand(int knots) {
  if (knots >= 50) return 3;
  if (knots >= 40) return 2;
  if (knots >= 20) return 1;
  return 0;
}

}  // namespace

void TrySpotFire(int16_t x, int16_t y, int16_t colour) {
  if (colour != 14) return;
  const int knots = game.windSpeed;
  // A calm carries no embers (and 300 div 0 has no chance to give).
  if (knots < 1) return;
  if (Random(static_cast<uint16_t>(300 / knots)) != 1) return;
  const int band = ThrowBand(knots);
  const int dx = Random(2) + band;
  const int dy = Random(2) + band;
  const Downwind& way = kDownwind[game.windDirection & 7];
  const int sx = x + way.x * dx;
  const int sy = y + way.y * dy;
  if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) return;
  const uint8_t ground = GetPixel(sx, sy);
  if (ground != 2 && ground != 10) return;
  IgniteCell(static_cast<int16_t>(sx), static_cast<int16_t>(sy), FindFreeBurningSlot(), colour);
}
