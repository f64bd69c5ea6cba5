// libFuzzer target for the map's drawing: any bytes as a map's records, drawn by the game's two
// passes (the walk the reader's cells take) as far as they go, over the screen.
#include <cstddef>
#include <cstdint>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "map/load_map.h"
#include "shell/game_state.h"
#include "shell/program.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headless::Start();
  OpenGameScreen();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A short buffer ends the walk; a longer one draws its surplus rows below the map, as the
  // game always did with the blocks of a longer file.
  DrawMapRecords(data, size);
  return 0;
}
