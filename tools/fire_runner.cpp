// Headless fire runner: the game's own fire on a map in virtual time, with pictures and figures.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fire/fire_status.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "map/load_map.h"
#include "platform/graphics.h"
#include "platform/host_headless.h"
#include "platform/machine_time.h"
#include "shell/dispatch.h"
#include "shell/game_state.h"
#include "shell/random.h"

namespace {

constexpr const char* kUsage = R"(usage: fire_runner [options] MAP

Burns the map file MAP (in the format of fmap.dat) with the game's own fire code, on virtual
time: every read of the simulation clock costs --micros-per-read microseconds, so the clock
moves as the main loop would move it on a machine of that speed.

  --fire X,Y            start a fire at pixel (X, Y); may be given many times
  --fires N             N fires (1..5) placed at random by the game's own RANDOM, with its
                        markers, pauses and panel (default: 1 when no --fire)
  --wind-speed K        knots, 1..60 (default 30)
  --wind-from D         SE, S, SW, W, NW, N, NE, E or 0..7 (default W)
  --auto-wind           the wind changes by itself every third minute, as AUTO in the game
                        (default: it stays as given, as MANUAL)
  --humidity H          HIGH, NORMAL or LOW (default NORMAL)
  --pro                 PRO MODE: roads and rivers stop the fire, embers fly
  --seed S              seed of the random generator (default 1)
  --minutes M           stop after M simulated minutes (default: when the fire is out)
  --micros-per-read U   virtual microseconds per clock read, at least 1 (default 10)
  --reads-per-second R  the machine's speed as clock reads a second instead (the game's
                        window runs at 20000, a PC of about 1990)
  --png FILE            write the final picture to FILE
  --png-every N         also a picture every N minutes, FILE with -MINUTES before .png
  --help                this text

Each pass is the simulation step of the game's main loop: one burning cell spreads, then the
status bar is brought up to date, which counts a simulated minute per new clock value the
spread has seen, changes the wind when it is automatic and finds the fire out. The status bar
is drawn over the top of the map as in the game; the control column, compass rose and status
box are not drawn, so the fire burns the map under them.

The figures go to standard output: where the random fires started, minutes, acres on fire,
acres burned, structures lost, the wind at the end, the most cells burning at once, the passes
at which every list entry was live, passes, virtual and wall time.

Sounds take their time, as in the game, when BLASTER is set and the WAV files are in the
current directory; otherwise none is played.
)";

struct Settings {
  std::string mapPath;
  std::vector<ScreenPoint> fires;
  int randomFires = 0;
  int knots = 30;
  int direction = 3;
  uint8_t humidity = 7;
  bool pro = false;
  bool autoWind = false;
  uint64_t seed = 1;
  long minutes = -1;
  uint64_t microsPerRead = 10;
  uint32_t readsPerSecond = 0;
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

// Where the wind comes from, by windDirection.
constexpr const char* kWindFrom[8] = {"SE", "S", "SW", "W", "NW", "N", "NE", "E"};

int ParseDirection(std::string_view text) {
  for (int d = 0; d < 8; ++d) {
    if (text == kWindFrom[d]) return d;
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
    if (option == "--auto-wind") {
      settings.autoWind = true;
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
    } else if (option == "--reads-per-second") {
      settings.readsPerSecond =
          static_cast<uint32_t>(ParseNumber(value, 1, 1'000'000'000, "--reads-per-second"));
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
  game.autoWind = settings.autoWind;
  game.pendingBurnOutColour = 8;
  game.crewSpeed = 8;
  game.airSpeed = 2;
  StartClock();
  ResetBurningList();
  game.scanCursor = 1;
  game.burningHighWater = 1;
  game.lastStatusClock = 0;
  game.windChangeCounter = 0;
  game.fireOut = true;
  BuildSpreadDelays(settings.humidity);
  game.proMode = settings.pro;
}

// Presses on the fire-start panel, through the game's own dispatch.
void Press(int16_t x, int16_t y) {
  game.clickX = x;
  game.clickY = y;
  DispatchClick();
}

void StartFires(const Settings& settings) {
  for (const ScreenPoint& at : settings.fires) IgniteCell(at.x, at.y, FindFreeBurningSlot(), 12);
  if (settings.randomFires == 0) {
    game.running = true;
    return;
  }
  game.selectedPanel = 9;
  game.fireCount = static_cast<uint8_t>(settings.randomFires);
  Press(40, 291);  // RANDOM
  if (game.markerCount == 0) Fail("no green or light green in the start area of the map");
  for (int k = game.markerCount; k >= 1; --k) {
    std::printf("fire %d at %d,%d\n", k, game.fireStarts[k].x, game.fireStarts[k].y);
  }
  Press(40, 279);  // GO: the markers come off and the simulation runs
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
  if (settings.readsPerSecond != 0) SetClockReadsPerSecond(settings.readsPerSecond);

  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t virtualStart = headless::Now();
  long minutes = 0;
  int peakBurning = game.acresOnFire;
  uint64_t passes = 0;
  uint64_t fullListPasses = 0;
  while (!game.fireOut && minutes != settings.minutes) {
    NextBurningEntry();
    SpreadFire(game.scanCursor);
    UpdateFireStatus();
    ++passes;
    if (game.acresOnFire > peakBurning) peakBurning = game.acresOnFire;
    if (game.acresOnFire >= kBurningListSize) ++fullListPasses;
    const long minute = (game.simDay - 1) * 1440L + game.simHour * 60L + game.simMinute;
    if (minute == minutes) continue;
    minutes = minute;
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
  std::printf("wind at the end: %d knots from %s\n", game.windSpeed,
              kWindFrom[game.windDirection & 7]);
  std::printf("most burning at once: %d\n", peakBurning);
  std::printf("passes with the list full: %llu\n", static_cast<unsigned long long>(fullListPasses));
  std::printf("passes: %llu\n", static_cast<unsigned long long>(passes));
  std::printf("virtual seconds: %.1f\n", static_cast<double>(headless::Now() - virtualStart) / 1e6);
  std::printf("wall seconds: %.3f\n", wallSeconds);
  return 0;
}
