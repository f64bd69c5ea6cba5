// Headless fire runner: the game's own fire on a map in virtual time, with pictures and figures.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "map/load_map.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "shell/game_state.h"
#include "shell/random.h"

namespace {

constexpr const char* kUsage = R"(usage: fire_runner [options] MAP

Burns the map file MAP (in the format of fmap.dat) with the game's own fire code, on virtual
time: every read of the simulation clock costs --micros-per-read microseconds, so the clock
moves as the main loop would move it on a machine of that speed.

  --fire X,Y            start a fire at pixel (X, Y); may be given many times
  --fires N             N fires (1..5) placed at random as the game does: x 83..609,
                        y 11..329, on green or light green (default: 1 when no --fire)
  --wind-speed K        knots, 1..60 (default 30)
  --wind-from D         SE, S, SW, W, NW, N, NE, E or 0..7 (default W)
  --humidity H          HIGH, NORMAL or LOW (default NORMAL)
  --pro                 PRO MODE: roads and rivers stop the fire, embers fly
  --seed S              seed of the random generator (default 1)
  --minutes M           stop after M simulated minutes (default: when the fire is out)
  --micros-per-read U   virtual microseconds per clock read, at least 1 (default 10)
  --png FILE            write the final picture to FILE
  --png-every N         also a picture every N minutes, FILE with -MINUTES before .png
  --help                this text

The figures go to standard output: minutes, acres on fire, acres burned, structures lost,
the most cells burning at once, the passes at which every list entry was live, passes, virtual
and wall time.

Sounds take their time, as in the game, when BLASTER is set and the WAV files are in the
current directory; otherwise none is played.

What does not exist yet: the status bar and the automatic wind. The runner counts a minute for
each new clock value the spread has seen, as the status bar will, and never changes the wind.
The screen's furniture (status bar, control column, compass rose) is not drawn either, so the
fire burns the map under it too.
)";

struct Settings {
  std::string mapPath;
  std::vector<ScreenPoint> fires;
  int randomFires = 0;
  int knots = 30;
  int direction = 3;
  uint8_t humidity = 7;
  bool pro = false;
  uint64_t seed = 1;
  long minutes = -1;
  uint64_t microsPerRead = 10;
  std::string png;
  long pngEvery = 0;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fire_runner: %s\n", message.c_str());
  std::exit(2);
}

long ParseNumber(std::string_view text, long low, long high, const char* what) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    Fail(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
         std::to_string(high) + ", not '" + std::string(text) + "'");
  }
  return value;
}

int ParseDirection(std::string_view text) {
  constexpr const char* names[8] = {"SE", "S", "SW", "W", "NW", "N", "NE", "E"};
  for (int d = 0; d < 8; ++d) {
    if (text == names[d]) return d;
  }
  return static_cast<int>(ParseNumber(text, 0, 7, "--wind-from"));
}

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (option == "--pro") {
      settings.pro = true;
      continue;
    }
    if (!option.starts_with("--")) {
      if (!settings.mapPath.empty()) Fail("only one map, please");
      settings.mapPath = option;
      continue;
    }
    if (i + 1 >= argc) Fail(std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    if (option == "--fire") {
      const size_t comma = value.find(',');
      if (comma == std::string_view::npos) Fail("--fire takes X,Y");
      settings.fires.push_back(
          {static_cast<int16_t>(ParseNumber(value.substr(0, comma), 0, kScreenWidth - 1, "X")),
           static_cast<int16_t>(ParseNumber(value.substr(comma + 1), 1, kScreenHeight - 1, "Y"))});
    } else if (option == "--fires") {
      settings.randomFires = static_cast<int>(ParseNumber(value, 1, kMaxFires, "--fires"));
    } else if (option == "--wind-speed") {
      settings.knots = static_cast<int>(ParseNumber(value, 1, 60, "--wind-speed"));
    } else if (option == "--wind-from") {
      settings.direction = ParseDirection(value);
    } else if (option == "--humidity") {
      if (value == "HIGH") {
        settings.humidity = 8;
      } else if (value == "NORMAL") {
        settings.humidity = 7;
      } else if (value == "LOW") {
        settings.humidity = 6;
      } else {
        Fail("--humidity is HIGH, NORMAL or LOW");
      }
    } else if (option == "--seed") {
      settings.seed = static_cast<uint64_t>(ParseNumber(value, 0, 2147483647, "--seed"));
    } else if (option == "--minutes") {
      settings.minutes = ParseNumber(value, 0, 100'000'000, "--minutes");
    } else if (option == "--micros-per-read") {
      settings.microsPerRead =
          static_cast<uint64_t>(ParseNumber(value, 1, 1'000'000, "--micros-per-read"));
    } else if (option == "--png") {
      settings.png = value;
    } else if (option == "--png-every") {
      settings.pngEvery = ParseNumber(value, 1, 100'000'000, "--png-every");
    } else {
      Fail("unknown option " + std::string(option) + " (see --help)");
    }
  }
  if (settings.mapPath.empty()) Fail("no map file (see --help)");
  if (settings.pngEvery > 0 && settings.png.empty()) Fail("--png-every needs --png");
  if (settings.fires.empty() && settings.randomFires == 0) settings.randomFires = 1;
  return settings;
}

// The state of a fresh simulation, as far as the fire reads it.
void NewFire(const Settings& settings) {
  game.windDirection = static_cast<uint8_t>(settings.direction);
  game.windSpeed = static_cast<int8_t>(settings.knots);
  game.pendingBurnOutColour = 8;
  game.crewSpeed = 8;
  game.airSpeed = 2;
  StartClock();
  ResetBurningList();
  game.scanCursor = 1;
  game.burningHighWater = 1;
  game.fireOut = true;
  BuildSpreadDelays(settings.humidity);
  game.proMode = settings.pro;
}

void StartFires(const Settings& settings) {
  for (const ScreenPoint& at : settings.fires) {
    IgniteCell(at.x, at.y, FindFreeBurningSlot(), 12);
  }
  for (int k = settings.randomFires; k >= 1; --k) {
    int16_t x = 0;
    int16_t y = 0;
    long tries = 0;
    do {
      // A map with no grass in the start area would keep the game searching for ever.
      if (++tries > 10'000'000) Fail("no green or light green in the start area of the map");
      x = static_cast<int16_t>(83 + Random(527));
      y = static_cast<int16_t>(11 + Random(319));
    } while (GetPixel(x, y) != 2 && GetPixel(x, y) != 10);
    IgniteCell(x, y, FindFreeBurningSlot(), 12);
    std::printf("fire %d at %d,%d\n", k, x, y);
  }
}

std::string PicturePath(const std::string& png, long minute) {
  std::string stem = png;
  if (stem.ends_with(".png")) stem.resize(stem.size() - 4);
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "-%06ld.png", minute);
  return stem + suffix;
}

void WritePicture(const std::string& path) {
  if (!headless::WriteFramePng(headless::CaptureFrame(), path)) Fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ParseArguments(argc, argv);
  headless::Start({.mousePresent = false});
  SeedRandom(settings.seed);
  int16_t driver = EGA;
  int16_t mode = EGAHi;
  InitGraph(driver, mode, "");
  ResetGameState();
  game.cellWidth = 4;
  game.cellHeight = 3;
  game.mapOrigin = 0;
  switch (LoadMapFile(settings.mapPath.c_str())) {
    case MapLoad::Drawn:
      break;
    case MapLoad::Missing:
      Fail("cannot open the map " + settings.mapPath);
    case MapLoad::Damaged:
      Fail("the map " + settings.mapPath + " is not a whole map");
  }
  NewFire(settings);
  StartFires(settings);
  headless::SetMicrosPerClockRead(settings.microsPerRead);

  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t virtualStart = headless::Now();
  long minutes = 0;
  uint16_t lastMinuteClock = 0;
  int peakBurning = game.acresOnFire;
  uint64_t passes = 0;
  uint64_t fullListPasses = 0;
  while (game.acresOnFire > 0 && minutes != settings.minutes) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
    ++passes;
    if (game.acresOnFire > peakBurning) peakBurning = game.acresOnFire;
    if (game.acresOnFire >= kBurningListSize) ++fullListPasses;
    if (game.spreadClock == lastMinuteClock) continue;
    lastMinuteClock = game.spreadClock;
    ++minutes;
    if (settings.pngEvery > 0 && minutes % settings.pngEvery == 0) {
      WritePicture(PicturePath(settings.png, minutes));
    }
  }
  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

  if (!settings.png.empty()) WritePicture(settings.png);
  std::printf("minutes: %ld\n", minutes);
  std::printf("acres on fire: %d\n", game.acresOnFire);
  std::printf("acres burned: %ld\n", static_cast<long>(game.acresBurned));
  std::printf("structures lost: %d\n", game.structuresLost);
  std::printf("most burning at once: %d\n", peakBurning);
  std::printf("passes with the list full: %llu\n", static_cast<unsigned long long>(fullListPasses));
  std::printf("passes: %llu\n", static_cast<unsigned long long>(passes));
  std::printf("virtual seconds: %.1f\n", static_cast<double>(headless::Now() - virtualStart) / 1e6);
  std::printf("wall seconds: %.3f\n", wallSeconds);
  return 0;
}
