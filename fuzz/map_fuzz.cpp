// libFuzzer target for the map reader: any bytes as a map file, read and drawn as the game does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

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

namespace {
// A file of this process's own: the corpus paths libFuzzer was given stay relative to the folder
// it was started in.
struct TemporaryFile {
  std::string path;
  ~TemporaryFile() { std::remove(path.c_str()); }
};
const TemporaryFile mapFile{(std::filesystem::temp_directory_path() /
                             ("wildblaze_map_fuzz_" + std::to_string(getpid()) + ".dat"))
                                .string()};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(mapFile.path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;
  const MapLoad result = LoadMapFile(mapFile.path.c_str());
  if ((result == MapLoad::Drawn) != (size == kMapFileSize)) __builtin_trap();
  // The drawing walk on its own, over buffers of every length, as a file of any length would be
  // drawn were its length not checked first.
  if (size != kMapFileSize) DrawMapRecords(data, size);
  return 0;
}
