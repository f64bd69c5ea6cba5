// The fire's cost: one main-loop step over lists of 1 to 6000 live entries, and a full list.
#include <benchmark/benchmark.h>

#include "fire/fresh_fire.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/random.h"

namespace {

void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) PutPixel(x, y, colour);
  }
}

// live burning cells 3 pixels apart on ground of colour ground, all lit now: with the clock
// standing still (no time per read) no threshold is ever reached and nothing changes, so every
// step costs what a visit of a cell that is not yet due costs.
void BurningField(int live, uint8_t ground) {
  headless::Start();
  SetVideoMode(VideoModeEga16);
  ResetGameState();
  SeedRandom(1);
  PrepareFreshFire(7);
  game.windDirection = 3;
  game.windSpeed = 30;
  Fill(0, 0, kScreenWidth - 1, kScreenHeight - 1, ground);
  int placed = 0;
  for (int y = 12; y < kScreenHeight - 2 && placed < live; y += 3) {
    for (int x = 2; x < kScreenWidth - 6 && placed < live; x += 3) {
      IgniteCell(static_cast<int16_t>(x), static_cast<int16_t>(y), FindFreeBurningSlot(), 12);
      ++placed;
    }
  }
}

void Steps(benchmark::State& state, uint8_t ground) {
  BurningField(static_cast<int>(state.range(0)), ground);
  for (auto _ : state) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
  }
  benchmark::DoNotOptimize(game.spreadClock);
  state.counters["live"] = game.acresOnFire;
}

// Cells deep inside the fire: every neighbour burnt or burning, no random draw.
void BM_StepInsideTheFire(benchmark::State& state) {
  Steps(state, 7);
}
// Cells on the front: eight grass neighbours each, with their random draws.
void BM_StepOnTheFront(benchmark::State& state) {
  Steps(state, 2);
}
BENCHMARK(BM_StepInsideTheFire)->Arg(1)->Arg(100)->Arg(1000)->Arg(6000);
BENCHMARK(BM_StepOnTheFront)->Arg(1)->Arg(100)->Arg(1000)->Arg(6000);

// Free entries spread over the list: the cursor skips over them.
void BM_StepOverAHalfEmptyList(benchmark::State& state) {
  BurningField(kBurningListSize, 7);
  for (int i = 2; i <= kBurningListSize; i += 2) game.burningCells[i].y = 0;
  for (auto _ : state) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
  }
}
BENCHMARK(BM_StepOverAHalfEmptyList);

// An ignition that finds no free entry searches the whole list, then lights nothing.
void BM_IgnitionIntoAFullList(benchmark::State& state) {
  BurningField(kBurningListSize, 7);
  for (auto _ : state) IgniteCell(300, 300, FindFreeBurningSlot(), 12);
  benchmark::DoNotOptimize(game.acresBurned);
}
BENCHMARK(BM_IgnitionIntoAFullList);

// A full list of cells lit 8 units ago on grass: the downwind neighbour and its two flanks are
// due at every visit, and each of them searches the list in vain.
void BM_DueStepOnAFullList(benchmark::State& state) {
  BurningField(kBurningListSize, 2);
  const uint16_t now = ReadClock();
  for (int i = 1; i <= kBurningListSize; ++i) {
    game.burningCells[i].ignitedAt = static_cast<uint16_t>(now - 8);
  }
  for (auto _ : state) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
  }
  state.counters["live"] = game.acresOnFire;
}
BENCHMARK(BM_DueStepOnAFullList);

}  // namespace
