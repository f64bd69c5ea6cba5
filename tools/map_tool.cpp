// The map tool: builds fmap.dat from its readable form, turns a map back into it, draws a map
// as the game does into a PNG, and checks a map against what the game expects of it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "map/load_map.h"
#include "map/map_check.h"
#include "map/map_source.h"
#include "session/output_file.h"
#include "session/png_image.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "shell/services.h"

namespace {

// Runs one of four commands and returns its exit code: 0 for success, 1 when a file or map fails,
// 2 when the command line is not understood. LoadBytes comes first in each command and brings a
// binary map or its readable form to the same byte vector, so what follows need not care which was
// given. Render and Validate then pass through DrawMap, which leaves the map on the headless
// screen, and they take their results from that screen, so drawing must succeed before they go on.
constexpr char kUsage[] =
    "usage: map_tool build SOURCE.txt MAP.dat      the map file from its readable form\n"
    "       map_tool decompile MAP.dat SOURCE.txt  the readable form of a map file\n"
    "       map_tool render MAP OUT.png [--4:3] [--seed N]\n"
    "                                              the map as the game draws it, 640 x 350,\n"
    "                                              or 640 x 480 as a monitor of the time\n"
    "                                              showed it; N seeds the forest specks\n"
    "       map_tool validate MAP                  size, crews' homes, airports, furniture\n"
    "MAP is a map file, or its readable form when the name ends in .txt.\n";

// The length test comes first because the subtraction is unsigned and would wrap for a string
// shorter than its ending.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Every output goes out whole or not at all; one that cannot be written is said in one line
// and ends the tool with 2.
constexpr int kCannotWrite = 2;

bool Write(const std::string& path, std::string_view bytes) {
  std::string error;
  if (WriteWholeFile(path, bytes, error)) return true;
  std::fprintf(stderr, "map_tool: %s\n", error.c_str());
  return false;
}

// The map's bytes from either form, or a message saying why not.
bool LoadBytes(const std::string& path, std::vector<uint8_t>& map) {
  const bool source = EndsWith(path, ".txt");
  std::string bytes, error;
  // A map file is read to one byte past a whole map, the readable form to its limit: nothing
  // larger is read to its end, and a pipe, a folder or a device is refused at once.
  if (!ReadInputFile(path, source ? kMaxMapSourceBytes : kMapFileSize, bytes, error)) {
    std::fprintf(stderr, "map_tool: %s\n", error.c_str());
    return false;
  }
  if (source) {
    if (!ParseMapSource(bytes, map, error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    return true;
  }
  if (bytes.size() != kMapFileSize) {
    std::fprintf(stderr, "%s: %zu bytes; a map file has exactly %zu (160 x 116 cells of 2)\n",
                 path.c_str(), bytes.size(), kMapFileSize);
    return false;
  }
  map.assign(bytes.begin(), bytes.end());
  return true;
}

// The screen as the game leaves it after drawing the map: a map file is read by the game's
// own reader, a readable form drawn from the bytes it builds.
bool DrawMap(const std::string& path, const std::vector<uint8_t>& map, uint64_t seed) {
  headless::Start();
  ResetGameState();
  OpenGameScreen();
  SeedRandom(seed);
  if (EndsWith(path, ".txt")) {
    HideMouse();
    ClearDevice();
    SetBkColor(0);
    DrawMapRecords(map.data(), map.size());
    return true;
  }
  if (LoadMapFile(path.c_str()) != MapLoad::Drawn) {
    std::fprintf(stderr, "%s: the game's reader refuses it\n", path.c_str());
    return false;
  }
  return true;
}

int Build(const std::string& source, const std::string& target) {
  std::vector<uint8_t> map;
  if (!LoadBytes(source, map)) return 1;
  const std::string_view bytes(reinterpret_cast<const char*>(map.data()), map.size());
  return Write(target, bytes) ? 0 : kCannotWrite;
}

int Decompile(const std::string& mapPath, const std::string& target) {
  std::vector<uint8_t> map;
  if (!LoadBytes(mapPath, map)) return 1;
  return Write(target, WriteMapSource(map)) ? 0 : kCannotWrite;
}

int Render(const std::string& mapPath, const std::string& target, bool monitor, uint64_t seed) {
  std::vector<uint8_t> map;
  if (!LoadBytes(mapPath, map) || !DrawMap(mapPath, map, seed)) return 1;
  const headless::Frame frame = headless::CaptureFrame();
  IndexedImage image;
  image.colours.assign(frame.colours, frame.colours + 16);
  image.width = kScreenWidth;
  image.height = monitor ? kScreenWidth * 3 / 4 : kScreenHeight;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const int from = y * kScreenHeight / image.height;
    for (int x = 0; x < image.width; ++x) {
      image.pixels[static_cast<size_t>(y) * image.width + x] = GetPixel(x, from);
    }
  }
  std::string error;
  if (!WriteIndexedPng(image, target, error)) {
    std::fprintf(stderr, "map_tool: %s\n", error.c_str());
    return kCannotWrite;
  }
  return 0;
}

int Validate(const std::string& mapPath) {
  std::vector<uint8_t> map;
  // The seed is fixed, so repeated checks of a map look at the same drawing.
  if (!LoadBytes(mapPath, map) || !DrawMap(mapPath, map, 1)) return 1;

  static const char* const kNames[16] = {"black",     "water",         "grass",      "cyan",
                                         "red",       "magenta",       "grass",      "light grey",
                                         "runway",    "lake",          "forest",     "light cyan",
                                         "light red", "light magenta", "structures", "grass"};
  int terrain[16] = {};
  int roadCells = 0, riverCells = 0;
  // A cell is two bytes: the first is nonzero where there are roads, the second holds the terrain
  // number and the river edges under separate masks. The terrain number indexes both the counts
  // and kNames.
  for (size_t i = 0; i < map.size(); i += 2) {
    ++terrain[map[i + 1] & kTerrainBits];
    roadCells += map[i] != 0;
    riverCells += (map[i + 1] & kRiverBits) != 0;
  }
  std::printf("%s: 160 x 116 cells\n ", mapPath.c_str());
  const char* separator = " ";
  for (int t = 0; t < 16; ++t) {
    if (terrain[t] == 0) continue;
    std::printf("%s%s (%d) %d", separator, kNames[t], t, terrain[t]);
    separator = ", ";
  }
  std::printf("\n  roads in %d cells, river edges on %d cells\n", roadCells, riverCells);

  bool valid = true;
  // A fault does not stop the loop, so one run lists all the findings, and a single fault is
  // enough to make the exit code 1.
  for (const MapFinding& finding : CheckDrawnMap()) {
    std::printf("%s %s\n", finding.ok ? "  ok   " : "  FAULT", finding.text.c_str());
    valid = valid && finding.ok;
  }
  std::printf("%s: %s\n", mapPath.c_str(), valid ? "valid" : "NOT valid");
  return valid ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string command = args.empty() ? "" : args[0];
  if (command == "build" && args.size() == 3) return Build(args[1], args[2]);
  if (command == "decompile" && args.size() == 3) return Decompile(args[1], args[2]);
  if (command == "validate" && args.size() == 2) return Validate(args[1]);
  if (command == "render" && args.size() >= 3) {
    bool monitor = false;
    uint64_t seed = 1;
    for (size_t i = 3; i < args.size(); ++i) {
      if (args[i] == "--4:3") {
        monitor = true;
      } else if (args[i] == "--seed" && i + 1 < args.size()) {
        // The increment steps over the value, so the loop does not take it for an option. Text
        // that does not start with a number gives seed 0.
        seed = std::strtoull(args[++i].c_str(), nullptr, 10);
      } else {
        std::fputs(kUsage, stderr);
        return 2;
      }
    }
    return Render(args[1], args[2], monitor, seed);
  }
  std::fputs(kUsage, stderr);
  return 2;
}
