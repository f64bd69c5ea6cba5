// What the main loop costs: presenting a frame, pixel reads and writes, an idle pass.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/video.h"
#include "shell/game_state.h"
#include "shell/program.h"

namespace {

constexpr int kPixelOps = 1000000;

void StartGraphics() {
  headless::Start();
  ResetGameState();
  int16_t driver = EGA, mode = EGAHi;
  InitGraph(driver, mode, "");
}

void BM_PresentFrame(benchmark::State& state) {
  StartGraphics();
  auto frame = std::make_unique<ComposedFrame>();
  std::vector<uint32_t> argb(640 * 480);
  for (auto _ : state) {
    ComposeFrame(*frame);
    FrameToArgb(*frame, argb.data(), 640);
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresentFrame);

void BM_GetPixelMillion(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    unsigned sum = 0;
    for (int i = 0; i < kPixelOps; ++i)
      sum += GetPixel(i % kScreenWidth, i / kScreenWidth % kScreenHeight);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_GetPixelMillion);

void BM_PutPixelMillion(benchmark::State& state) {
  StartGraphics();
  for (auto _ : state) {
    for (int i = 0; i < kPixelOps; ++i) {
      PutPixel(i % kScreenWidth, i / kScreenWidth % kScreenHeight, static_cast<uint8_t>(i));
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PutPixelMillion);

// With running set the pass never sleeps, so this is the pass's own cost with nothing to do.
// A pass of the set-up screen while the player only moves the pointer. Each move comes one
// virtual microsecond after the pass, so the pass's wait for input ends at once.
void BM_IdleMainLoopPass(benchmark::State& state) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(__FILE__).parent_path().parent_path() /
                                "data");
  headless::Start();
  ResetGameState();
  headless::TypeKey(500000, ' ');  // ends the title once it has faded in
  StartUp();
  std::filesystem::current_path(previous);
  int x = 20;
  for (auto _ : state) {
    x = x == 20 ? 21 : 20;
    headless::MoveMouse(headless::Now() + 1, x, 200);
    MainLoopPass();
  }
}
BENCHMARK(BM_IdleMainLoopPass);

}  // namespace
