// How long the map takes to read and draw: the whole of our map, at every new simulation.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "map/load_map.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"

namespace {

const std::string kOurMap =
    (std::filesystem::path(__FILE__).parent_path().parent_path() / "data" / "fmap.dat").string();

void StartScreen() {
  headless::Start();
  ResetGameState();
  OpenGameScreen();
  SeedRandom(1);
}

// Reading the file, checking it, and both drawing passes: what a new simulation waits for.
void LoadOurMap(benchmark::State& state) {
  StartScreen();
  for (auto _ : state) {
    if (LoadMapFile(kOurMap.c_str()) != MapLoad::Drawn) {
      state.SkipWithError("data/fmap.dat cannot be loaded");
      break;
    }
  }
}
BENCHMARK(LoadOurMap)->Unit(benchmark::kMillisecond);

// The two passes alone, from the bytes in memory.
void DrawOurMap(benchmark::State& state) {
  StartScreen();
  std::ifstream in(kOurMap, std::ios::binary);
  const std::vector<uint8_t> map((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  for (auto _ : state) {
    DrawMapRecords(map.data(), map.size());
    benchmark::DoNotOptimize(videoMemory[348][639]);
  }
}
BENCHMARK(DrawOurMap)->Unit(benchmark::kMillisecond);

// The reader's check and decoding from memory, with no drawing: what the map's fuzz target runs.
void DecodeOurMap(benchmark::State& state) {
  std::ifstream in(kOurMap, std::ios::binary);
  const std::vector<uint8_t> map((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  static MapCells cells;
  for (auto _ : state) {
    if (!DecodeMap(map, cells)) {
      state.SkipWithError("data/fmap.dat is not a whole map");
      break;
    }
    benchmark::DoNotOptimize(cells.words[0]);
  }
}
BENCHMARK(DecodeOurMap)->Unit(benchmark::kMicrosecond);

// Both passes over the decoded cells, as a new simulation draws them.
void DrawOurMapCells(benchmark::State& state) {
  StartScreen();
  std::ifstream in(kOurMap, std::ios::binary);
  const std::vector<uint8_t> map((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
  static MapCells cells;
  if (!DecodeMap(map, cells)) state.SkipWithError("data/fmap.dat is not a whole map");
  for (auto _ : state) {
    DrawMapCells(cells);
    benchmark::DoNotOptimize(videoMemory[348][639]);
  }
}
BENCHMARK(DrawOurMapCells)->Unit(benchmark::kMillisecond);

}  // namespace
