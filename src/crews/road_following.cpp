// Crews walking a road pixel by pixel until a side road, a dead end or a stop order.
#include "crews/road_following.h"

#include "crews/crew_movement.h"
#include "crews/sprites.h"
#include "machine/graphics.h"
#include "map/colours.h"
#include "shell/game_state.h"
#include "shell/units.h"

uint8_t roadCandidateCount;
int16_t roadCandidateX[kMaxRoadCandidates + 1];
int16_t roadCandidateY[kMaxRoadCandidates + 1];

namespace {

bool OnScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

}  // namespace

void FindRoadPixels(int unit) {
  roadCandidateCount = 0;
  if (!IsCrew(unit)) return;
  const int u = unit;
  EraseSprite(u);
  const int x = game.unitX[u], y = game.unitY[u];
  for (int px = x - 1; px <= x + 1; ++px) {
    for (int py = y - 1; py <= y + 1; ++py) {
      if (px == x && py == y) continue;
      if (px == game.unitPrevX[u] && py == game.unitPrevY[u]) continue;
      // A road that runs off the screen ends at its edge.
      if (!OnScreen(px, py)) continue;
      const uint8_t colour = GetPixel(px, py);
      if (colour != Road && colour != BurntRoad) continue;
      ++roadCandidateCount;
      roadCandidateX[roadCandidateCount] = static_cast<int16_t>(px);
      roadCandidateY[roadCandidateCount] = static_cast<int16_t>(py);
    }
  }
}

void StopOnRoad(int unit) {
  if (!IsCrew(unit)) return;
  const int u = unit;
  FindRoadPixels(u);
  PlaceSprite(u, game.unitX[u], game.unitY[u]);
  ClearRoadDirections(u);
  const int x = game.unitX[u], y = game.unitY[u];
  const int prevX = game.unitPrevX[u], prevY = game.unitPrevY[u];
  bool* open = game.roadOpen[u];
  // The way back is always offered again, as long as any road is found at all.
  for (int i = 1; i <= roadCandidateCount; ++i) {
    const int cx = roadCandidateX[i], cy = roadCandidateY[i];
    if (cx > x || prevX > x) open[RoadE] = true;
    if (cx < x || prevX < x) open[RoadW] = true;
    if (cy > y || prevY > y) open[RoadS] = true;
    if (cy < y || prevY < y) open[RoadN] = true;
  }
  game.roadHeading[u] = 0;
  game.panelRefresh[u] = true;
}

void FollowRoad(int unit) {
  if (!IsCrew(unit)) return;
  const int u = unit;
  FindRoadPixels(u);
  const int x = game.unitX[u], y = game.unitY[u];
  const int prevX = game.unitPrevX[u], prevY = game.unitPrevY[u];

  if (game.roadFirstStep[u]) {
    // The chosen direction is taken on trust, road or not; a stop asked for earlier is void.
    static constexpr int kDx[5] = {0, 1, -1, 0, 0};
    static constexpr int kDy[5] = {0, 0, 0, 1, -1};
    const int d = game.roadHeading[u] <= RoadN ? game.roadHeading[u] : 0;
    game.stopRequested[u] = false;
    MoveUnit(u, static_cast<int16_t>(x + kDx[d]), static_cast<int16_t>(y + kDy[d]));
    game.roadFirstStep[u] = false;
    return;
  }

  int found = roadCandidateCount;
  if (found == 1) {
    if (!game.stopRequested[u]) {
      MoveUnit(u, roadCandidateX[1], roadCandidateY[1]);
      return;
    }
    found = 0;
  }
  if (found >= 2) {
    bool sideRoad = false;
    for (int i = 1; i <= found; ++i) {
      if ((x == prevX && roadCandidateY[i] == y) || (y == prevY && roadCandidateX[i] == x)) {
        sideRoad = true;
      }
    }
    if (!sideRoad) {
      // A wide stretch of road: keep the heading, whatever lies there and whatever was asked.
      MoveUnit(u, static_cast<int16_t>(x + Sign(x - prevX)),
               static_cast<int16_t>(y + Sign(y - prevY)));
      return;
    }
  }
  // Nothing ahead: forget where the crew came from, so that the way back is found again.
  if (found == 0) {
    game.unitPrevX[u] = game.unitX[u];
    game.unitPrevY[u] = game.unitY[u];
  }
  if (!game.unitLost[u]) StopOnRoad(u);
}

void ClearRoadDirections(int unit) {
  if (!IsCrew(unit)) return;
  for (int d = RoadE; d <= RoadN; ++d) game.roadOpen[unit][d] = false;
}
