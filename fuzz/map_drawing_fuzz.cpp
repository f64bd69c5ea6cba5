// libFuzzer target for the map's drawing: any bytes as the cells of a map (repeated to fill it),
// drawn by the game's two passes into the screen. Slow beside the reader's target: a whole
// screen of cells each run.
#include <cstddef>
#include <cstdint>

#include "map/load_map.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "shell/game_state.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headless::Start();
  int16_t driver = EGA, mode = EGAHi;
  InitGraph(driver, mode, "");
  game.cellWidth = 4;
  game.cellHeight = 3;
  game.mapOrigin = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static MapCells cells;
  const size_t words = size / 2;
  for (size_t i = 0; i < kMapRows * kMapColumns; ++i) {
    const size_t at = 2 * (i % words);
    cells.words[i] = static_cast<uint16_t>(data[at] << 8 | data[at + 1]);
  }
  ClearDevice();
  DrawMapCells(cells);
  return 0;
}
