// Headless fire runner: the game's own fire on a map in virtual time, with pictures and figures.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "fire/fire_status.h"
#include "fire/fresh_fire.h"
#include "fire/simulation_clock.h"
#include "fire/spread.h"
#include "hosts/headless.h"
#include "machine/data_files.h"
#include "machine/graphics.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "map/colours.h"
#include "map/load_map.h"
#include "report/burn_probability.h"
#include "report/what_if.h"
#include "session/output_file.h"
#include "session/png_image.h"
#include "session/png_writer.h"
#include "session/replay.h"
#include "shell/controls.h"
#include "shell/dispatch.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/harness/harness.h"

namespace {

// Burns a map with the game's fire code on a headless machine, once, many times over, or not at
// all when it only sums earlier masks. main parses the arguments and picks one of the three. A run
// goes through Prepare, which draws the map, resets the fire and lights the starts in that order,
// and then BurnPrepared, which repeats the main loop's step. The fire's state sits in the global
// game record, so an ensemble forks a process for each seed and gets the results back as mask
// files.
constexpr const char* kUsage = R"(usage: fire_runner [options] MAP
       fire_runner [options] MAP --ensemble N [--jobs J] [--png FILE] [--csv FILE]
       fire_runner MAP --combine MASK... [--png FILE] [--csv FILE]

Burns the map file MAP (in the format of fmap.dat) with the game's own fire code, on virtual
time: every read of the simulation clock costs --micros-per-read microseconds, so the clock
moves as the main loop would move it on a machine of that speed.

  --fire X,Y[,AGE]      start a fire at pixel (X, Y); may be given many times. AGE: the
                        clock units (0..4094) it has burned when the fire starts to spread,
                        as a fire placed some time before GO has (a report gives each start's)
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
  --running-micros U    stop at the first pass U microseconds of machine time after the
                        first, as a game left burning ended (its report gives it)
  --micros-per-read U   virtual microseconds per clock read, at least 1 (default 10)
  --reads-per-second R  the machine's speed as clock reads a second instead (the game's
                        window runs at 20000, a PC of about 1990)
  --png FILE            write the final picture to FILE (with --ensemble or --combine: the
                        burn-probability map)
  --png-every N         also a picture every N minutes, FILE with -MINUTES before .png
  --burned-mask FILE    write which pixels this run lit, with its figures, to FILE
  --ensemble N          burn the map N times (1..100000), seeds S, S+1, ... S+N-1 where S is
                        --seed, and sum where each pixel burned into a burn-probability map
  --jobs J              runs burning at once (default: the number of cores)
  --csv FILE            one row a run: seed, minutes, acres burned, structures lost, the most
                        burning at once
  --wind-schedule FILE  the wind minute by minute, as a game had it (a report writes this
                        file): in place of --wind-speed, --wind-from and --auto-wind
  --what-if REPORT      with --ensemble: fill in the report of a game (an HTML file written
                        by the game) with what the runs burned against what the game lost
  --played A,S          with --what-if: the acres burned and structures lost in the game
  --screen FILE         the game's screen at GO (a 640 x 350 PNG of colour indices, as a
                        report keeps it): its control column, panels and parked units are
                        drawn over the map, so the fire burns only where the game's could
  --combine             the arguments after MAP are mask files from --burned-mask: sum them
                        as --ensemble would have summed those runs
  --same-fire REPLAY    one more run: the same fire without the player's orders. The game's
                        own replay is played on the game's own code up to GO and the release
                        of its button, then the game goes on with no input at all (no crew or
                        tanker order, no click, no key) and stops where the game stopped: at
                        --minutes, when the fire is out, or after the last pass that ended
                        within --running-micros of GO being taken. Its wind is the game's
                        as --wind-schedule has it: at each minute the game's speed and
                        direction, whatever AUTO drew, and the AUTO or MANUAL the player
                        set, as the wind panel showed them. With --what-if its figures,
                        acres by minute and burn scar fill the report's same-fire part;
                        alone, its figures go to standard output (and its picture to --png)
  --same-fire-go U      the GO of REPLAY to start from, by the machine time in microseconds
                        at which the game took it, as its report keeps it (a replay holds a
                        game after every NEW); default: the first GO
  --data FOLDER         the folder the game read its title picture and sounds from, for
                        --same-fire (default: the folder MAP is in)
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

A start given by --fire must be on grass or forest, as the game takes a click of MANUAL; a map
with no green in the start area has nowhere for --fires. Both end with exit code 2.

Burn probability: the game keeps its fire in program-wide state, so every run of an ensemble
is a process of its own. --ensemble starts J of them at a time, each burning one seed into a
mask file, and sums the masks as they end; the map shows, for each pixel, the share of runs in
which it was ever lit, over the map drawn faintly, with its scale and the number of runs.
Spread over many machines the same way, with nothing else to change: a job array runs

  fire_runner MAP [options] --seed S --burned-mask run-S.mask       for each S of its own

and, when all are done, one machine sums them:

  fire_runner MAP --combine run-*.mask --png burn.png --csv runs.csv

Masks of another set-up than the first, or a seed twice, are refused, so runs that do not
belong together are never summed. A set-up is every option but the seed and the output files,
with each input file (the map, the wind schedule, the screen) known by a digest of its bytes:
the same files under other names belong together, another map or schedule at the same name
does not.

Files that are not regular files (a pipe, a folder, a device) and files larger than their
format can be are refused without being read. Every output is written whole or not at all.
Bad input and an output that cannot be written end with one line and exit code 2. A runner
ended by SIGTERM, SIGINT or SIGHUP ends its runs and removes their files first.
)";

constexpr long kLargestSeed = 2147483647;
// Beyond these a number is a slip of the keyboard, not a wish: a hundred thousand burns of a
// whole map take about an hour on sixteen cores.
constexpr long kMostRuns = 100'000;
constexpr long kMostJobs = 1024;
// The clock counts 16 bits and the game compares two of its readings as a span of at most this
// many units: a fire placed more than an hour before GO is as old as it can be told.
constexpr long kOldestStart = 4094;
// A screen is 640 x 350 pixels of at most 16 colours: 113 kB packed, stored uncompressed, with
// its chunks; nothing larger is one.
constexpr size_t kMostScreenBytes = 1u << 20;

struct Settings {
  std::string mapPath;
  std::vector<ScreenPoint> fires;
  std::vector<int> fireAges;  // one a fire
  int randomFires = 0;
  int knots = 30;
  int direction = 3;
  uint8_t humidity = 7;
  bool pro = false;
  bool autoWind = false;
  uint64_t seed = 1;
  long minutes = -1;
  int64_t runningMicros = -1;
  uint64_t microsPerRead = 10;
  uint32_t readsPerSecond = 0;
  std::string png;
  long pngEvery = 0;
  std::string burnedMask;
  long ensemble = 0;
  long jobs = 0;
  std::string csv;
  bool combine = false;
  std::vector<std::string> masks;
  std::string windSchedulePath;
  WindSchedule windSchedule;
  std::string whatIf;
  int32_t playedAcres = -1;
  int32_t playedStructures = -1;
  std::string screenPath;
  IndexedImage screen;
  // The same fire without the player's orders: the game's replay, which of its GOs (by the
  // machine time it was taken at; -1 the first), and the folder of the game's own files.
  std::string sameFire;
  int64_t sameFireGo = -1;
  std::string dataFolder;
  // Digests of the bytes of the inputs, for the set-up line.
  uint64_t mapDigest = 0, scheduleDigest = 0, screenDigest = 0;
};

// The report the runs fill in, once it is known: every failure from then on is said in it too,
// so that its page never waits for runs that will not come.
std::string reportToTell;

void TellReport(const std::string& why);

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "fire_runner: %s\n", message.c_str());
  TellReport("The runs without you could not be made: " + message + ".");
  std::exit(2);
}

// Writes bytes as path, whole or not at all; a failure ends the runner with its cause.
void WriteOutput(const std::string& path, std::string_view bytes) {
  std::string error;
  if (!WriteWholeFile(path, bytes, error)) Fail(error);
}

std::string_view AsText(const std::vector<uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The whole of an input file of at most most bytes, or the end of the runner with why.
std::string ReadInput(const std::string& path, size_t most) {
  std::string bytes, error;
  if (!ReadInputFile(path, most, bytes, error)) Fail(error);
  return bytes;
}

// An output named on the command line that cannot be begun (a folder that is not there, one
// that may not be written) is said before anything burns.
void CheckOutput(const std::string& path) {
  if (path.empty()) return;
  OutputFile file;
  std::string error;
  if (!file.Create(path, error)) Fail(error);
  file.Abandon();
}

// The report's what-if part rewritten; the rest of the page as the game wrote it. False, and
// why, when it cannot be.
bool FillIn(const std::string& report, const std::string& section, std::string& error) {
  std::string html;
  if (!ReadInputFile(report, kMostReportBytes, html, error)) return false;
  if (!ReplaceWhatIfSection(html, section)) {
    error = report + " has no part to fill in";
    return false;
  }
  return WriteWholeFile(report, html, error);
}

void TellReport(const std::string& why) {
  if (reportToTell.empty()) return;
  const std::string report = std::exchange(reportToTell, "");
  // Best done: the failure itself has been said, and a report that cannot be read or written
  // has nothing more to tell.
  std::string error;
  FillIn(report, MissingWhatIfSection(why), error);
}

// The screen at path, checked as any input and decoded from a copy of its bytes that is ours,
// so that what is decoded is what was checked.
bool ReadScreen(const std::string& path, IndexedImage& screen) {
  const std::string bytes = ReadInput(path, kMostScreenBytes);
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  std::string copy = folder + "/.fire_runner-screen-XXXXXX";
  const int fd = mkostemp(copy.data(), O_CLOEXEC);
  if (fd < 0)
    Fail("cannot read " + path + ": no copy of it in " + folder + ": " + SystemCause(errno));
  bool written = true;
  for (size_t at = 0; written && at < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + at, bytes.size() - at);
    written = put > 0;
    at += written ? static_cast<size_t>(put) : 0;
  }
  ::close(fd);
  const bool read = written && ReadIndexedPng(copy, screen);
  ::unlink(copy.c_str());
  return read;
}

// Returns only for a whole number within the limits. from_chars stops at the first character that
// doesn't fit, so '10x' leaves end short of the text's end and fails, as do an empty text and a
// value too large for a long.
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

// Names must match in capitals; anything else has to be a number from 0 to 7, so 'W' and '3' give
// the same direction.
int ParseDirection(std::string_view text) {
  for (int d = 0; d < 8; ++d) {
    if (text == kWindFrom[d]) return d;
  }
  return static_cast<int>(ParseNumber(text, 0, 7, "--wind-from"));
}

Settings ParseArguments(int argc, char** argv) {
  Settings settings;
  // The report first, so that even a bad option before it is said in the report.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--what-if") reportToTell = argv[i + 1];
  }
  std::vector<std::string> positional;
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
    if (option == "--combine") {
      settings.combine = true;
      continue;
    }
    if (!option.starts_with("--")) {
      positional.emplace_back(option);
      continue;
    }
    if (i + 1 >= argc) Fail(std::string(option) + " needs a value");
    const std::string_view value = argv[++i];
    if (option == "--fire") {
      const size_t comma = value.find(',');
      if (comma == std::string_view::npos) Fail("--fire takes X,Y or X,Y,AGE");
      const size_t second = value.find(',', comma + 1);
      const std::string_view y = value.substr(comma + 1, second - comma - 1);
      settings.fires.push_back(
          {static_cast<int16_t>(ParseNumber(value.substr(0, comma), 0, kScreenWidth - 1, "X")),
           static_cast<int16_t>(ParseNumber(y, 1, kScreenHeight - 1, "Y"))});
      settings.fireAges.push_back(
          second == std::string_view::npos
              ? 0
              : static_cast<int>(ParseNumber(value.substr(second + 1), 0, kOldestStart, "AGE")));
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
      settings.seed = static_cast<uint64_t>(ParseNumber(value, 0, kLargestSeed, "--seed"));
    } else if (option == "--minutes") {
      settings.minutes = ParseNumber(value, 0, 100'000'000, "--minutes");
    } else if (option == "--running-micros") {
      settings.runningMicros = ParseNumber(value, 0, 1'000'000'000'000'000, "--running-micros");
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
    } else if (option == "--burned-mask") {
      settings.burnedMask = value;
    } else if (option == "--ensemble") {
      settings.ensemble = ParseNumber(value, 1, kMostRuns, "--ensemble");
    } else if (option == "--jobs") {
      settings.jobs = ParseNumber(value, 1, kMostJobs, "--jobs");
    } else if (option == "--csv") {
      settings.csv = value;
    } else if (option == "--wind-schedule") {
      settings.windSchedulePath = value;
    } else if (option == "--screen") {
      settings.screenPath = value;
    } else if (option == "--what-if") {
      settings.whatIf = value;
    } else if (option == "--same-fire") {
      settings.sameFire = value;
    } else if (option == "--same-fire-go") {
      settings.sameFireGo = ParseNumber(value, 0, 1'000'000'000'000'000, "--same-fire-go");
    } else if (option == "--data") {
      settings.dataFolder = value;
    } else if (option == "--played") {
      const size_t comma = value.find(',');
      if (comma == std::string_view::npos) Fail("--played takes ACRES,STRUCTURES");
      settings.playedAcres =
          static_cast<int32_t>(ParseNumber(value.substr(0, comma), 0, 1'000'000'000, "ACRES"));
      settings.playedStructures = static_cast<int32_t>(
          ParseNumber(value.substr(comma + 1), 0, 1'000'000'000, "STRUCTURES"));
    } else {
      Fail("unknown option " + std::string(option) + " (see --help)");
    }
  }
  if (positional.empty()) Fail("no map file (see --help)");
  settings.mapPath = positional.front();
  settings.masks.assign(positional.begin() + 1, positional.end());
  if (settings.combine) {
    if (settings.masks.empty()) Fail("--combine needs mask files after the map");
    if (settings.ensemble != 0) Fail("--combine sums masks; it burns nothing, so no --ensemble");
  } else if (!settings.masks.empty()) {
    Fail("only one map, please");
  }
  const bool summing = settings.combine || settings.ensemble != 0;
  if (summing && settings.pngEvery > 0) Fail("--png-every is for a single run");
  if (summing && !settings.burnedMask.empty()) Fail("--burned-mask is for a single run");
  if (!summing && !settings.csv.empty()) Fail("--csv needs --ensemble or --combine");
  if (!summing && settings.jobs != 0) Fail("--jobs needs --ensemble");
  if (settings.ensemble != 0 &&
      settings.seed + static_cast<uint64_t>(settings.ensemble) - 1 > kLargestSeed) {
    Fail("the seeds of the ensemble would run past " + std::to_string(kLargestSeed));
  }
  if (settings.pngEvery > 0 && settings.png.empty()) Fail("--png-every needs --png");
  if (!settings.whatIf.empty() && (settings.ensemble == 0 || settings.playedAcres < 0)) {
    Fail("--what-if needs --ensemble and --played");
  }
  if (settings.sameFire.empty() && (settings.sameFireGo >= 0 || !settings.dataFolder.empty())) {
    Fail("--same-fire-go and --data are for --same-fire");
  }
  if (!settings.sameFire.empty() && settings.combine)
    Fail("--combine burns nothing, so no --same-fire");
  for (const std::string* output : {&settings.png, &settings.csv, &settings.burnedMask}) {
    CheckOutput(*output);
  }
  settings.mapDigest = Fnv1a(ReadInput(settings.mapPath, kMapFileSize).data(), kMapFileSize);
  if (!settings.screenPath.empty()) {
    if (!ReadScreen(settings.screenPath, settings.screen) ||
        settings.screen.width != kScreenWidth || settings.screen.height != kScreenHeight ||
        settings.screen.colours.size() > 16) {
      Fail(settings.screenPath + " is not a 640 x 350 picture of the game's 16 colours");
    }
    settings.screenDigest = Fnv1a(settings.screen.pixels.data(), settings.screen.pixels.size());
    for (const uint32_t colour : settings.screen.colours) {
      settings.screenDigest = Fnv1a(&colour, sizeof colour, settings.screenDigest);
    }
  }
  if (!settings.windSchedulePath.empty()) {
    const std::string text = ReadInput(settings.windSchedulePath, kMostWindScheduleBytes);
    std::string error;
    settings.scheduleDigest = Fnv1a(text.data(), text.size());
    if (!ReadWindSchedule(text, settings.windSchedule, error)) {
      Fail(settings.windSchedulePath + ": " + error);
    }
    settings.knots = settings.windSchedule.changes.front().speed;
    settings.direction = settings.windSchedule.changes.front().direction;
    settings.autoWind = false;
  }
  if (settings.fires.empty() && settings.randomFires == 0) settings.randomFires = 1;
  if (!settings.sameFire.empty() && settings.dataFolder.empty()) {
    settings.dataFolder = std::filesystem::path(settings.mapPath).parent_path().string();
  }
  return settings;
}

// The state of a fresh simulation, as far as the fire reads it: the game's own, with the run's
// wind, humidity and mode.
void NewFire(const Settings& settings) {
  game.windDirection = static_cast<uint8_t>(settings.direction);
  game.windSpeed = static_cast<int8_t>(settings.knots);
  game.autoWind = settings.autoWind;
  PrepareFreshFire(settings.humidity);
  game.proMode = settings.pro;
}

// Presses on the fire-start panel, through the game's own dispatch.
void Press(int16_t x, int16_t y) {
  // The dispatch takes the place of the press from the game record, so both coordinates must be
  // set before the call.
  game.clickX = x;
  game.clickY = y;
  DispatchClick();
}

// Lights the given starts first and the random ones after, and leaves the simulation running. Both
// kinds can be used in one run. With tell set, the places of the random fires are printed; the
// ensemble passes false.
void StartFires(const Settings& settings, bool tell) {
  // Each start is checked before the first is lit, so the colour read is that of the map and not
  // of a fire just placed.
  for (const ScreenPoint& at : settings.fires) {
    const uint8_t ground = GetPixel(at.x, at.y);
    // The game's MANUAL takes a click only on grass or forest; anywhere else nothing burns.
    if (ground != Grass && ground != ForestSpeck) {
      Fail("the start " + std::to_string(at.x) + "," + std::to_string(at.y) + " is on colour " +
           std::to_string(ground) + ", not on grass or forest, so no fire can start there");
    }
  }
  // The clock runs on until the oldest start has its age, as it ran while the player placed
  // the fires and pressed GO; each start is then as old as it was in the game.
  const int oldest = settings.fireAges.empty()
                         ? 0
                         : *std::max_element(settings.fireAges.begin(), settings.fireAges.end());
  uint16_t now = ReadClock();
  // With all ages 0 the loop does nothing. Otherwise virtual time moves on in steps of a tenth of
  // a second, until the clock has reached the oldest age.
  while (now < oldest) {
    headless::Advance(100'000);
    now = ReadClock();
  }
  for (size_t k = 0; k < settings.fires.size(); ++k) {
    const int16_t slot = FindFreeBurningSlot();
    // The age is written only when IgniteCell reports a lit cell; otherwise the slot is left
    // alone.
    if (IgniteCell(settings.fires[k].x, settings.fires[k].y, slot, 12)) {
      // With ages 30 and 10 and the clock at 31, the starts are dated 1 and 21. The loop above
      // brought now up to the oldest age, so the difference never falls below zero.
      game.burningCells[slot].ignitedAt = static_cast<uint16_t>(now - settings.fireAges[k]);
    }
  }
  // Without random fires there is no press on GO, so the flag is set by hand.
  if (settings.randomFires == 0) {
    game.running = true;
    return;
  }
  // The panel and the number of fires must be in place before the presses, since the dispatch
  // works from the game record.
  game.selectedPanel = 9;
  game.fireCount = static_cast<uint8_t>(settings.randomFires);
  Press(40, 291);  // RANDOM
  if (game.markerCount == 0) Fail("no green or light green in the start area of the map");
  // The markers are numbered from 1 and printed from the last down. This has to come before GO
  // takes them off.
  for (int k = game.markerCount; tell && k >= 1; --k) {
    std::printf("fire %d at %d,%d\n", k, game.fireStarts[k].x, game.fireStarts[k].y);
  }
  Press(40, 279);  // GO: the markers come off and the simulation runs
}

std::string PicturePath(const std::string& png, long minute) {
  std::string stem = png;
  if (stem.ends_with(".png")) stem.resize(stem.size() - 4);
  char suffix[32];
  // Minute 30 of out.png becomes out-000030.png; the zeros keep the files in order of time when
  // sorted by name. A name without .png simply gets the suffix added.
  std::snprintf(suffix, sizeof suffix, "-%06ld.png", minute);
  return stem + suffix;
}

void WritePicture(const std::string& path) {
  WriteOutput(path, AsText(EncodeIndexedPng(headless::CapturePicture())));
}

// A fresh machine with the map drawn on it, as the game shows it before the fires; the map as
// drawn, for a picture under the figures.
IndexedImage LoadMapOn(const Settings& settings, uint64_t seed) {
  headless::Start({.mousePresent = false});
  // The game record's reset starts the random generator afresh too, so the seed comes after it.
  ResetGameState();
  OpenGameScreen();
  SeedRandom(seed);
  switch (LoadMapFile(settings.mapPath.c_str())) {
    case MapLoad::Drawn:
      break;
    case MapLoad::Missing:
      Fail("cannot open the map " + settings.mapPath);
    case MapLoad::Damaged:
      Fail("the map " + settings.mapPath + " is not a whole map");
  }
  return headless::CapturePicture();
}

// Everything up to the first pass of the main loop: the map, the fire's state, the starts.
// The game's own screen over the map, but where it burned: the starts are lit afresh.
void DrawScreen(const IndexedImage& screen) {
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const uint8_t colour = screen.pixels[static_cast<size_t>(y) * screen.width + x];
      // A pixel that burned keeps the map's colour. With the fire's colour on it, a start at that
      // place would fail the check for grass or forest in StartFires.
      if (colour != Burning && colour != WindBurning) PutPixel(x, y, colour);
    }
  }
}

// The order matters: the screen goes over the map, the fire's state is reset before the starts are
// lit, and the starts check the ground as it is drawn by then. The image returned is the map
// alone, from before the screen was added.
IndexedImage Prepare(const Settings& settings, uint64_t seed, bool tell) {
  IndexedImage map = LoadMapOn(settings, seed);
  if (!settings.screen.pixels.empty()) DrawScreen(settings.screen);
  NewFire(settings);
  StartFires(settings, tell);
  // The price of a clock read is set only after the starts are lit; StartFires moves the time on
  // by itself.
  headless::SetMicrosPerClockRead(settings.microsPerRead);
  if (settings.readsPerSecond != 0) SetClockReadsPerSecond(settings.readsPerSecond);
  return map;
}

// Which pixels were ever lit. The fire lights a cell only by taking the lowest free entry of
// the burning list, so the cells lit in a pass are the lowest entries free before it; that is
// checked, and should it ever not hold, every live entry is read again.
class LitPixels {
 public:
  // Reads the list at once, so the starts count as lit. The object must therefore be made after
  // Prepare; made earlier it would miss them.
  LitPixels() : lit_(static_cast<size_t>(kScreenWidth) * kScreenHeight, 0) { ReadWholeList(); }

  // To be called after the cursor has moved and before the spread: it notes the entry about to be
  // visited, which may burn out during the pass, and the acres burned so far.
  void BeforePass() {
    visited_ = game.scanCursor;
    visitedLive_ =
        visited_ >= 1 && visited_ <= kBurningListSize && game.burningCells[visited_].y != 0;
    burnedBefore_ = game.acresBurned;
  }

  // The growth of acresBurned is the number of cells lit in the pass. With entries 4, 7 and 9 free
  // and two acres more, entries 4 and 7 are marked and leave the set. Had the visited entry 2
  // burned out, the set would end as 2 and 9.
  void AfterPass() {
    for (int32_t n = game.acresBurned - burnedBefore_; n > 0; --n) {
      const auto lowest = free_.begin();
      // An entry thought to be taken but still at y 0, or no free entry at all, means the count
      // and the list disagree.
      if (lowest == free_.end() || game.burningCells[*lowest].y == 0) {
        ReadWholeList();
        break;
      }
      Mark(game.burningCells[*lowest]);
      free_.erase(lowest);
    }
    // Added last because the entry was live when the pass began, so it wasn't among the free ones
    // the new cells could take.
    if (visitedLive_ && game.burningCells[visited_].y == 0) free_.insert(visited_);
  }

  const std::vector<uint8_t>& Lit() const { return lit_; }

 private:
  void Mark(const BurningCell& cell) {
    // Cells off the screen are passed over, which keeps the index inside lit_; row 0 is left out
    // because y 0 marks a free entry.
    if (cell.x >= 0 && cell.x < kScreenWidth && cell.y > 0 && cell.y < kScreenHeight) {
      lit_[static_cast<size_t>(cell.y) * kScreenWidth + cell.x] = 1;
    }
  }

  // Every live entry is lit now, so it was lit; the free ones are free.
  void ReadWholeList() {
    free_.clear();
    for (int16_t i = 1; i <= kBurningListSize; ++i) {
      if (game.burningCells[i].y != 0) {
        Mark(game.burningCells[i]);
      } else {
        // The entries come in rising order, so the end is the right hint and each insertion is
        // cheap.
        free_.insert(free_.end(), i);
      }
    }
  }

  std::vector<uint8_t> lit_;
  // Kept sorted, so that begin() is the lowest free entry.
  std::set<int16_t> free_;
  int16_t visited_ = 0;
  bool visitedLive_ = false;
  int32_t burnedBefore_ = 0;
};

// The acres at minute, and at every minute before it not yet kept (none is, as the status bar
// counts one a new clock value, but a row is never shifted by a minute left out).
void KeepMinute(std::vector<int32_t>& byMinute, long minute, int32_t acres) {
  while (minute >= 0 && byMinute.size() <= static_cast<size_t>(minute) &&
         byMinute.size() <= kMostMinutesKept) {
    byMinute.push_back(acres);
  }
}

// What a run yields: the figures go into its mask file, and the rest is printed by a single run
// only.
struct Burn {
  RunFigures figures;
  uint64_t passes = 0;
  uint64_t fullListPasses = 0;
  double wallSeconds = 0;
  uint64_t virtualMicros = 0;
};

// The simulation step of the main loop until the fire is out or the minutes are up; every
// picture --png-every asks for on the way; the lit pixels into lit when it is given.
Burn BurnPrepared(const Settings& settings, uint64_t seed, LitPixels* lit) {
  Burn burn;
  burn.figures.seed = static_cast<uint32_t>(seed);
  const auto wallStart = std::chrono::steady_clock::now();
  const uint64_t virtualStart = headless::Now();
  long minutes = 0;
  int peakBurning = game.acresOnFire;
  const std::vector<WindChange>& wind = settings.windSchedule.changes;
  size_t nextWind = 1;
  const auto timeUp = [&] {
    return settings.runningMicros >= 0 &&
           headless::Now() - virtualStart >= static_cast<uint64_t>(settings.runningMicros);
  };
  std::vector<int32_t>& byMinute = burn.figures.acresByMinute;
  byMinute.push_back(game.acresBurned);
  while (!game.fireOut && minutes != settings.minutes && !timeUp()) {
    NextBurningEntry();
    if (lit != nullptr) lit->BeforePass();
    SpreadFire(game.scanCursor);
    if (lit != nullptr) lit->AfterPass();
    UpdateFireStatus();
    ++burn.passes;
    if (game.acresOnFire > peakBurning) peakBurning = game.acresOnFire;
    if (game.acresOnFire >= kBurningListSize) ++burn.fullListPasses;
    const long minute = (game.simDay - 1) * 1440L + game.simHour * 60L + game.simMinute;
    if (minute == minutes) continue;
    minutes = minute;
    KeepMinute(byMinute, minutes, game.acresBurned);
    // The game's wind of each minute, then the wind as the game left it.
    for (; nextWind < wind.size() && wind[nextWind].minute <= static_cast<uint32_t>(minutes);
         ++nextWind) {
      game.windSpeed = static_cast<int8_t>(wind[nextWind].speed);
      game.windDirection = wind[nextWind].direction;
    }
    if (!wind.empty() && nextWind == wind.size()) game.autoWind = settings.windSchedule.thenAuto;
    if (settings.pngEvery > 0 && minutes % settings.pngEvery == 0) {
      WritePicture(PicturePath(settings.png, minutes));
    }
  }
  burn.wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  burn.virtualMicros = headless::Now() - virtualStart;
  burn.figures.minutes = minutes;
  burn.figures.acresBurned = game.acresBurned;
  burn.figures.structuresLost = game.structuresLost;
  burn.figures.peakBurning = peakBurning;
  return burn;
}

// The options a run was burned with, but its seed and its outputs, and its inputs by their
// bytes: runs whose lines differ do not belong in one sum.
std::string SetupLine(const Settings& settings) {
  static constexpr const char* kHumidity[] = {"LOW", "NORMAL", "HIGH"};
  std::string line;
  for (size_t k = 0; k < settings.fires.size(); ++k) {
    line += "--fire " + std::to_string(settings.fires[k].x) + "," +
            std::to_string(settings.fires[k].y) + "," + std::to_string(settings.fireAges[k]) + " ";
  }
  if (settings.randomFires != 0) line += "--fires " + std::to_string(settings.randomFires) + " ";
  line += "--wind-speed " + std::to_string(settings.knots) + " --wind-from " +
          kWindFrom[settings.direction & 7] + " --humidity " + kHumidity[settings.humidity - 6];
  if (settings.autoWind) line += " --auto-wind";
  char digest[40];
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(settings.mapDigest));
  line += std::string(" --map ") + digest;
  if (!settings.windSchedulePath.empty()) {
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(settings.scheduleDigest));
    line += std::string(" --wind-schedule ") + digest;
  }
  if (!settings.screenPath.empty()) {
    std::snprintf(digest, sizeof digest, "%016llx",
                  static_cast<unsigned long long>(settings.screenDigest));
    line += std::string(" --screen ") + digest;
  }
  if (settings.pro) line += " --pro";
  if (settings.minutes >= 0) line += " --minutes " + std::to_string(settings.minutes);
  if (settings.runningMicros >= 0) {
    line += " --running-micros " + std::to_string(settings.runningMicros);
  }
  if (settings.readsPerSecond != 0) {
    line += " --reads-per-second " + std::to_string(settings.readsPerSecond);
  } else {
    line += " --micros-per-read " + std::to_string(settings.microsPerRead);
  }
  return line;
}

// One seed, burned from a fresh machine to the end, its lit pixels written to maskPath.
Burn BurnOne(const Settings& settings, uint64_t seed, const std::string& maskPath, bool tell) {
  Prepare(settings, seed, tell);
  LitPixels lit;
  const Burn burn = BurnPrepared(settings, seed, maskPath.empty() ? nullptr : &lit);
  if (!maskPath.empty()) {
    const BurnedMask mask{.width = kScreenWidth,
                          .height = kScreenHeight,
                          .setup = SetupLine(settings),
                          .figures = burn.figures,
                          .burned = lit.Lit()};
    WriteOutput(maskPath, WriteBurnedMask(mask));
  }
  return burn;
}

// --- The same fire without the player's orders ---
//
// The runs above burn the fire on its own, pass after pass, which is fast but is not the
// game: they blow the game's wind with AUTO off, so they miss its draws of the generator; they
// start from a clock of their own, not at the game's moment within its tick; and their crews
// are not on the map to be caught. The same fire is burned by the game itself instead: its
// replay is played on the game's own code up to the first rest after GO, where the game stands
// exactly as it stood then, and from there the main loop goes on with no input at all.

struct SameFire {
  bool ran = false;
  std::string why;
  RunFigures figures;
  IndexedImage atGo;                      // the screen at the rest after GO
  IndexedImage scar;                      // and at the end
  uint64_t runningMicros = 0;             // machine time from GO's press to the end
  int windSpeed = 0, windFrom = 0;        // the wind there
  std::vector<std::string> windByMinute;  // "12 SW AUTO" at GO and at each minute counted
};

// Heard from the game as the report hears it: which GO, and when.
class GoWatcher final : public GameListener {
 public:
  // Thrown out of the game at GO when only where it comes is wanted.
  struct Found {};

  GoWatcher(int64_t wanted, bool stopAtGo) : wanted_(wanted), stopAtGo_(stopAtGo) {}
  void ClickComing(int) override {}
  void ClickTaken(int row) override {
    if (row != ControlRow(Control::Go) || !game.simulationStarted || !game.running || taken_) {
      return;
    }
    const uint64_t now = MachineMicros();
    if (wanted_ >= 0 && now != static_cast<uint64_t>(wanted_)) return;
    taken_ = true;
    goMicros_ = now;
    goPoint_ = InputPoint();
    // A quick click may have come up before the pass that took it: then nothing of it is owed.
    releaseOwed_ = MouseButtonsBusy();
    acresAtGo_ = game.acresBurned;
    if (stopAtGo_) throw Found{};
  }
  void GroundMarked(int, bool) override {}
  void MinutePassed() override {
    if (onMinute_) onMinute_();
  }
  std::string ProgramEnding() override { return ""; }

  // Heard at each minute the status bar counts, after the game's own wind for it was drawn.
  void OnMinute(std::function<void()> heard) { onMinute_ = std::move(heard); }
  bool Taken() const { return taken_; }
  uint64_t GoMicros() const { return goMicros_; }
  uint64_t GoPoint() const { return goPoint_; }
  bool ReleaseOwed() const { return releaseOwed_; }
  int32_t AcresAtGo() const { return acresAtGo_; }

 private:
  int64_t wanted_;
  bool stopAtGo_;
  bool taken_ = false;
  uint64_t goMicros_ = 0;
  uint64_t goPoint_ = 0;
  bool releaseOwed_ = false;
  int32_t acresAtGo_ = 0;
  std::function<void()> onMinute_;
};

long SimulatedMinutes() {
  return (game.simDay - 1) * 1440L + game.simHour * 60L + game.simMinute;
}

// The wind of a game blown into the same fire: at each minute the status bar counts, the wind
// the game had in that minute and the panel's mode as its player set it, whatever AUTO drew.
// Set just after the count's own draw and before the panel is brought up to date, so that the
// panel shows it as the game did and AUTO draws from the generator as often as the game's did.
class GamesWind {
 public:
  explicit GamesWind(const WindSchedule& schedule) : schedule_(schedule) {}

  void Follow(long minute) {
    const std::vector<WindChange>& changes = schedule_.changes;
    while (next_ < changes.size() && changes[next_].minute <= minute) ++next_;
    // Every minute, not only at a change: AUTO draws in between, where the game's did not.
    if (next_ > 0) {
      game.windSpeed = static_cast<int8_t>(changes[next_ - 1].speed);
      game.windDirection = changes[next_ - 1].direction;
    }
    const std::vector<WindMode>& modes = schedule_.modes;
    for (; nextMode_ < modes.size() && modes[nextMode_].minute <= minute; ++nextMode_) {
      if (game.autoWind == modes[nextMode_].autoWind) continue;
      game.autoWind = modes[nextMode_].autoWind;
      // The switch draws the whole panel anew, its arrows and labels with it.
      game.shownWindDirection = 8;
      game.shownWindSpeed = 0;
    }
  }

 private:
  const WindSchedule& schedule_;
  size_t next_ = 0;
  size_t nextMode_ = 0;
};

std::string WindNow() {
  return std::to_string(game.windSpeed) + " " + kWindFrom[game.windDirection & 7] +
         (game.autoWind ? " AUTO" : " MANUAL");
}

constexpr uint64_t kDayMicros = 24ull * 3600 * 1000000;

// A replay that plays no further than its GO, taken at point: the release of GO's button
// when it was still owed, and nothing else after (no other press, key or motion). Nothing of
// it is checked or counted.
Replay UpToGo(const Replay& replay, uint64_t point, bool releaseOwed) {
  Replay upTo = replay;
  upTo.inputs.clear();
  for (const RecordedInput& input : replay.inputs) {
    if (input.point <= point) {
      upTo.inputs.push_back(input);
    } else if (releaseOwed && input.event.kind == InputKind::Button && input.event.a == 0) {
      if (input.event.b == 0) upTo.inputs.push_back(input);
      break;
    }
  }
  upTo.minutesRecorded = false;
  upTo.minutes.clear();
  upTo.cut = false;
  upTo.endPoint = UINT64_MAX;
  return upTo;
}

// The machine as the replay's, its program started; the passes until the first rest after the
// chosen GO was taken, or until GO itself when the watcher stops there. False when the replay
// never gets there.
bool PlayToGo(const Replay& replay, GoWatcher& watcher) {
  // Past its last input a replay has nothing more to give: a GO that has not come a minute of
  // machine time after it never will, and no fire burns on for more than a day after it.
  const uint64_t last = replay.inputs.empty() ? 0 : replay.inputs.back().machineMicros;
  harness::PowerOn({.mousePresent = true, .virtualTimeLimitMicros = last + kDayMicros});
  gameListener = &watcher;
  headless::PlayReplay(replay);
  try {
    StartUp();
    while (!watcher.Taken()) {
      if (game.exitRequested || game.mapMissing || MachineMicros() > last + 60'000'000) {
        return false;
      }
      MainLoopPass();
    }
  } catch (const GoWatcher::Found&) {
  }
  return true;
}

// The fire burned on by the game with no input from the first rest after GO, to the moment the
// runs stop at: the minute, the fire out, or the last rest at or before the running time (a
// game left burning was stopped by a press taken at a rest; the passes after it never ran).
SameFire BurnSameFireFrom(const Settings& settings, const Replay& whole) {
  SameFire same;
  std::string error;
  if (!whole.startState.empty()) {
    same.why = "the game went on from a saved state, which the runner cannot put in place";
    return same;
  }
  SetDataFolder(settings.dataFolder);
  std::error_code failed;
  if (!std::filesystem::equivalent(settings.mapPath, DataFilePath(kMapFileName), failed)) {
    SetDataFileInPlace(kMapFileName, settings.mapPath);
  }
  if (!CheckReplayData(whole, error)) {
    same.why = "the game's files have changed since: " + error;
    return same;
  }
  // First to find the point of the rest after GO; then again, the replay cut there.
  uint64_t point = 0;
  bool releaseOwed = false;
  {
    GoWatcher watcher(settings.sameFireGo, true);
    const bool reached = PlayToGo(UpToGo(whole, UINT64_MAX, false), watcher);
    point = watcher.GoPoint();
    releaseOwed = watcher.ReleaseOwed();
    if (!reached) {
      same.why = settings.sameFireGo >= 0
                     ? "the game's replay has no GO at " + std::to_string(settings.sameFireGo) +
                           " microseconds of machine time"
                     : "the game's replay does not reach GO";
      return same;
    }
  }
  const Replay upToGo = UpToGo(whole, point, releaseOwed);
  if (releaseOwed && upToGo.inputs.back().event != InputEvent{InputKind::Button, 0, 0}) {
    same.why = "the game's replay ends before GO's button came up";
    return same;
  }
  GoWatcher watcher(settings.sameFireGo, false);
  if (!PlayToGo(upToGo, watcher)) {
    same.why = "the game's replay does not reach GO a second time";
    return same;
  }
  // The game's screen alone, as the game's own scar is: the pointer is not the fire's.
  same.atGo = CaptureScreen(PaletteId::Ega);
  std::vector<int32_t>& byMinute = same.figures.acresByMinute;
  byMinute.push_back(watcher.AcresAtGo());
  std::vector<std::string>& windByMinute = same.windByMinute;
  GamesWind gamesWind(settings.windSchedule);
  if (!settings.windSchedulePath.empty()) {
    // What the player set before the first minute was counted is blown from GO on.
    gamesWind.Follow(0);
    watcher.OnMinute([&] { gamesWind.Follow(SimulatedMinutes()); });
  }
  windByMinute.push_back(WindNow());
  // The game at a rest, kept while the next pass may be the one past the running time.
  struct Moment {
    int32_t acres = 0, structures = 0;
    long minutes = 0;
    size_t byMinute = 0;
    IndexedImage screen;
    uint64_t running = 0;
    int windSpeed = 0, windFrom = 0;
  };
  constexpr uint64_t kKeepWithin = 50'000;
  Moment kept;
  bool keptLastRest = false;
  const auto now = [&](long minutes) {
    return Moment{
        game.acresBurned, game.structuresLost,           minutes,
        byMinute.size(),  CaptureScreen(PaletteId::Ega), MachineMicros() - watcher.GoMicros(),
        game.windSpeed,   game.windDirection & 7};
  };
  std::optional<Moment> end;
  for (;;) {
    const long minutes = SimulatedMinutes();
    KeepMinute(byMinute, minutes, game.acresBurned);
    while (windByMinute.size() < byMinute.size()) windByMinute.push_back(WindNow());
    const uint64_t running = MachineMicros() - watcher.GoMicros();
    if (settings.runningMicros >= 0) {
      const auto until = static_cast<uint64_t>(settings.runningMicros);
      if (running > until && keptLastRest) {
        end = std::move(kept);
        break;
      }
      if (running >= until) {
        end = now(minutes);
        break;
      }
      keptLastRest = until - running < kKeepWithin;
      if (keptLastRest) kept = now(minutes);
    }
    if (game.fireOut || minutes == settings.minutes || game.exitRequested || game.mapMissing) {
      end = now(minutes);
      break;
    }
    MainLoopPass();
  }
  byMinute.resize(end->byMinute);
  windByMinute.resize(end->byMinute);
  watcher.OnMinute(nullptr);
  same.scar = std::move(end->screen);
  gameListener = nullptr;
  same.ran = true;
  same.figures.minutes = end->minutes;
  same.figures.acresBurned = end->acres;
  same.figures.structuresLost = end->structures;
  same.runningMicros = end->running;
  same.windSpeed = end->windSpeed;
  same.windFrom = end->windFrom;
  return same;
}

SameFire BurnSameFire(const Settings& settings) {
  Replay replay;
  std::string error;
  SameFire same;
  if (!ReadReplayFile(settings.sameFire, replay, error)) {
    same.why = "the game's replay cannot be read: " + error;
    return same;
  }
  try {
    return BurnSameFireFrom(settings, replay);
  } catch (const headless::ScriptExhausted&) {
    same.why = "the same fire still burned a day of machine time after the game's last input";
  } catch (const headless::ProgramEnded& ended) {
    same.why = "the game's replay ended the program before the moment: " + ended.output;
  }
  gameListener = nullptr;
  return same;
}

// The same fire's file, for the runner that waits for it: its figures as a mask of the pixels
// its burn changed, or why there are none.
constexpr std::string_view kNoSameFire = "wildblaze no same fire\n";

std::string SameFireFile(const SameFire& same) {
  const IndexedImage& atGo = same.atGo;
  if (!same.ran) return std::string(kNoSameFire) + same.why;
  BurnedMask mask{.width = same.scar.width,
                  .height = same.scar.height,
                  .setup = "same fire",
                  .figures = same.figures,
                  .burned = {}};
  mask.burned.resize(same.scar.pixels.size());
  for (size_t i = 0; i < mask.burned.size(); ++i) {
    mask.burned[i] = i < atGo.pixels.size() && atGo.pixels[i] != same.scar.pixels[i];
  }
  return WriteBurnedMask(mask);
}

// Its scar beside it, written first: the figures say it is all there.
void WriteSameFire(const std::string& path, const SameFire& same) {
  if (same.ran) WriteOutput(path + ".png", AsText(EncodeIndexedPng(same.scar)));
  WriteOutput(path, SameFireFile(same));
}

IndexedImage ReadScar(const std::string& path) {
  IndexedImage scar;
  if (!ReadIndexedPng(path, scar) || scar.width != kScreenWidth || scar.height != kScreenHeight) {
    return {};
  }
  return scar;
}

// What the same fire's run left in path, or why there is none (its run ended as `ended` says
// when it failed outright).
SameFire ReadSameFire(const std::string& path, const std::string& ended) {
  SameFire same;
  if (!ended.empty()) {
    same.why = "its run ended with " + ended;
    return same;
  }
  std::string bytes, error;
  BurnedMask mask;
  if (!ReadInputFile(path, kMostMaskFileBytes, bytes, error)) {
    same.why = error;
  } else if (bytes.starts_with(kNoSameFire)) {
    same.why = bytes.substr(kNoSameFire.size());
  } else if (!ReadBurnedMask(bytes, mask, error)) {
    same.why = path + ": " + error;
  } else {
    same.ran = true;
    same.figures = mask.figures;
    same.scar = ReadScar(path + ".png");
    if (same.scar.pixels.empty()) same.why = "its burn scar cannot be read";
  }
  return same;
}

int SameFireRun(const Settings& settings) {
  const SameFire same = BurnSameFire(settings);
  if (!same.ran) Fail("no same fire: " + same.why);
  if (!settings.png.empty()) WriteOutput(settings.png, AsText(EncodeIndexedPng(same.scar)));
  std::printf("same fire minutes: %ld\n", same.figures.minutes);
  std::printf("same fire acres burned: %d\n", same.figures.acresBurned);
  std::printf("same fire structures lost: %d\n", same.figures.structuresLost);
  std::printf("same fire running micros: %llu\n",
              static_cast<unsigned long long>(same.runningMicros));
  std::printf("same fire wind at the end: %d knots from %s\n", same.windSpeed,
              kWindFrom[same.windFrom]);
  std::printf("same fire acres by minute:");
  for (const int32_t acres : same.figures.acresByMinute) std::printf(" %d", acres);
  std::printf("\nsame fire wind by minute:");
  for (const std::string& wind : same.windByMinute) std::printf(" %s,", wind.c_str());
  std::printf("\n");
  return 0;
}

int SingleRun(const Settings& settings) {
  // The machine and the game record keep their final state after the run; the picture and several
  // of the lines below are read from there.
  const Burn burn = BurnOne(settings, settings.seed, settings.burnedMask, true);
  if (!settings.png.empty()) WritePicture(settings.png);
  std::printf("minutes: %ld\n", burn.figures.minutes);
  std::printf("acres on fire: %d\n", game.acresOnFire);
  std::printf("acres burned: %ld\n", static_cast<long>(game.acresBurned));
  std::printf("structures lost: %d\n", game.structuresLost);
  std::printf("wind at the end: %d knots from %s\n", game.windSpeed,
              kWindFrom[game.windDirection & 7]);
  std::printf("most burning at once: %d\n", burn.figures.peakBurning);
  std::printf("passes with the list full: %llu\n",
              static_cast<unsigned long long>(burn.fullListPasses));
  std::printf("passes: %llu\n", static_cast<unsigned long long>(burn.passes));
  std::printf("virtual seconds: %.1f\n", static_cast<double>(burn.virtualMicros) / 1e6);
  std::printf("wall seconds: %.3f\n", burn.wallSeconds);
  return 0;
}

// False, with a one-line reason, when the mask at path cannot be read or does not belong.
bool AddMask(BurnProbability& sum, const std::string& path, std::string& error) {
  std::string bytes;
  if (!ReadInputFile(path, kMostMaskFileBytes, bytes, error)) return false;
  BurnedMask mask;
  if (!ReadBurnedMask(bytes, mask, error) || !sum.Add(mask, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

void Report(const Settings& settings, const BurnProbability& sum, const IndexedImage& map) {
  if (!settings.png.empty()) {
    WriteOutput(settings.png, AsText(EncodeIndexedPng(BurnProbabilityPicture(sum, map))));
  }
  if (!settings.csv.empty()) WriteOutput(settings.csv, sum.Csv());
  long every = 0;
  long some = 0;
  for (int y = 0; y < sum.Height(); ++y) {
    for (int x = 0; x < sum.Width(); ++x) {
      const uint32_t count = sum.Count(x, y);
      every += count == static_cast<uint32_t>(sum.Runs());
      some += count != 0;
    }
  }
  std::printf("runs: %d\n", sum.Runs());
  std::printf("set-up: %s\n", sum.Setup().c_str());
  std::printf("pixels lit in every run: %ld\n", every);
  std::printf("pixels lit in some run: %ld\n", some);
}

int Combine(const Settings& settings) {
  BurnProbability sum;
  std::string error;
  for (const std::string& path : settings.masks) {
    if (!AddMask(sum, path, error)) Fail(error);
  }
  // The runs must have burned this map, not only one another's.
  char digest[40];
  std::snprintf(digest, sizeof digest, " --map %016llx",
                static_cast<unsigned long long>(settings.mapDigest));
  if (sum.Setup().find(digest) == std::string::npos) {
    Fail("the masks were burned on another map than " + settings.mapPath);
  }
  Report(settings, sum, LoadMapOn(settings, sum.Figures().front().seed));
  return 0;
}

// The signals that end a runner: it ends its runs and removes their files first.
constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

struct Ended {
  int signal;
};

// The ensemble's runs are children of this process; on a failure, or a signal that ends the
// runner, the others are ended, and waited for, and their folder goes, before the message.
class Children {
 public:
  Children() {
    // Held back while the runs burn and taken one at a time from WaitForOne: no handler runs
    // in the middle of anything, and nothing of a run's end is missed.
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGCHLD);
    for (const int signal : kEndingSignals) sigaddset(&held, signal);
    sigprocmask(SIG_BLOCK, &held, &before_);
    parent_ = getpid();
  }

  ~Children() {
    for (const auto& [pid, seed] : running_) kill(pid, SIGTERM);
    for (const auto& [pid, seed] : running_) {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    sigprocmask(SIG_SETMASK, &before_, nullptr);
  }

  void MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fire_runner-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw "cannot make a folder under " + pattern + ": " + SystemCause(errno);
    }
    folder_ = pattern;
  }

  // The seeds of an ensemble all differ, so runs burning side by side never share a file.
  std::string MaskPath(uint64_t seed) const {
    return folder_ + "/seed-" + std::to_string(seed) + ".mask";
  }

  // The same fire's run goes by a seed no run has.
  static constexpr uint64_t kSameFire = UINT64_MAX;
  std::string SameFirePath() const { return folder_ + "/same-fire"; }

  void Start(const Settings& settings, uint64_t seed) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) throw std::string("cannot start a run: ") + std::strerror(errno);
    if (pid == 0) {
      // A run ends with the runner, however the runner ends; and the report is the runner's
      // to fill in, not a run's.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent_) _exit(1);
      reportToTell.clear();
      for (const int signal : kEndingSignals) std::signal(signal, SIG_DFL);
      sigprocmask(SIG_SETMASK, &before_, nullptr);
      // The run must never come back up into the parent's loop, whatever happens in it.
      int code = 0;
      try {
        if (seed == kSameFire) {
          WriteSameFire(SameFirePath(), BurnSameFire(settings));
        } else {
          BurnOne(settings, seed, MaskPath(seed), false);
        }
      } catch (const headless::ScriptExhausted&) {
        std::fprintf(stderr, "fire_runner: seed %llu still burned when machine time ran out\n",
                     static_cast<unsigned long long>(seed));
        code = 1;
      } catch (...) {
        code = 1;
      }
      std::fflush(nullptr);
      _exit(code);
    }
    running_[pid] = seed;
  }

  size_t Running() const { return running_.size(); }
  // How the same fire's run ended when it failed; "" when it ended well.
  const std::string& SameFireEnded() const { return sameFireEnded_; }

  // The seed of the next run to end, once it has ended well. Throws the reason when it ended
  // otherwise, and Ended when a signal ends the runner.
  uint64_t WaitForOne() {
    sigset_t awaited;
    sigemptyset(&awaited);
    sigaddset(&awaited, SIGCHLD);
    for (const int signal : kEndingSignals) sigaddset(&awaited, signal);
    for (;;) {
      // A signal for the runner may have ended runs too (a terminal's ^C reaches them all):
      // that is the runner's end, not a failed run.
      sigset_t pending;
      sigpending(&pending);
      for (const int signal : kEndingSignals) {
        if (sigismember(&pending, signal) == 1) {
          siginfo_t info{};
          const timespec now = {0, 0};
          sigset_t one;
          sigemptyset(&one);
          sigaddset(&one, signal);
          sigtimedwait(&one, &info, &now);
          throw Ended{signal};
        }
      }
      // Only our own runs are waited for, each by its pid.
      for (auto child = running_.begin(); child != running_.end(); ++child) {
        int status = 0;
        const pid_t done = waitpid(child->first, &status, WNOHANG);
        if (done != child->first) continue;
        const uint64_t seed = child->second;
        running_.erase(child);
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return seed;
        // The runs of other draws stand without it: its failure is said in its place.
        if (seed == kSameFire) {
          sameFireEnded_ = WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                             : "signal " + std::to_string(WTERMSIG(status));
          return seed;
        }
        throw "the run of seed " + std::to_string(seed) + " ended with " +
            (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                               : "signal " + std::to_string(WTERMSIG(status)));
      }
      siginfo_t info{};
      // A second at most: a run's end is never waited past, even were its signal lost.
      const timespec second = {1, 0};
      const int signal = sigtimedwait(&awaited, &info, &second);
      if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) throw Ended{signal};
    }
  }

 private:
  std::map<pid_t, uint64_t> running_;
  std::string folder_;
  std::string sameFireEnded_;
  sigset_t before_{};
  pid_t parent_ = 0;
};

// The report's what-if part rewritten in place; the rest of the page as the game wrote it.
void FillInReport(const Settings& settings, const std::string& section) {
  reportToTell.clear();
  std::string error;
  if (!FillIn(settings.whatIf, section, error)) Fail(error);
}

int Ensemble(const Settings& settings) {
  const auto wallStart = std::chrono::steady_clock::now();
  // The first seed's set-up in this process answers bad input once, before any run starts.
  const IndexedImage map = Prepare(settings, settings.seed, false);
  const long jobs =
      settings.jobs != 0 ? settings.jobs : std::max<long>(1, std::thread::hardware_concurrency());
  BurnProbability sum;
  std::string failure;
  int endedBy = 0;
  SameFire same;
  {
    Children children;
    try {
      children.MakeFolder();
      // The same fire first: it plays the game's whole loop, the slowest run of all.
      if (!settings.sameFire.empty()) children.Start(settings, Children::kSameFire);
      uint64_t next = settings.seed;
      const uint64_t end = settings.seed + static_cast<uint64_t>(settings.ensemble);
      while (next < end || children.Running() > 0) {
        while (next < end && children.Running() < static_cast<size_t>(jobs)) {
          children.Start(settings, next++);
        }
        const uint64_t seed = children.WaitForOne();
        if (seed == Children::kSameFire) {
          same = ReadSameFire(children.SameFirePath(), children.SameFireEnded());
          continue;
        }
        std::string error;
        if (!AddMask(sum, children.MaskPath(seed), error)) throw error;
        std::error_code ignored;
        std::filesystem::remove(children.MaskPath(seed), ignored);
      }
    } catch (const std::string& message) {
      failure = message;
    } catch (const Ended& ended) {
      endedBy = ended.signal;
    }
  }
  if (endedBy != 0) {
    // The runs and their files are gone; the report says why it has none, then the runner
    // ends as the signal would have ended it.
    TellReport(std::string("The runs without you were stopped by ") + strsignal(endedBy) + ".");
    std::signal(endedBy, SIG_DFL);
    std::raise(endedBy);
    return 128 + endedBy;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "fire_runner: %s\n", failure.c_str());
    if (!settings.whatIf.empty()) {
      FillInReport(settings, MissingWhatIfSection("The runs without you failed: " + failure));
    }
    return 1;
  }
  Report(settings, sum, map);
  if (!settings.whatIf.empty()) {
    WhatIfFigures figures;
    figures.runs = sum.Runs();
    figures.minutes = settings.minutes;
    if (settings.runningMicros >= 0 && sum.Runs() > 0) {
      figures.minutes = sum.Figures().front().minutes;
      figures.sameMoment = true;
    }
    for (const RunFigures& run : sum.Figures()) {
      figures.acresBurned.push_back(run.acresBurned);
      figures.structuresLost.push_back(run.structuresLost);
      figures.acresByMinute.push_back(run.acresByMinute);
    }
    if (!settings.sameFire.empty()) {
      figures.sameFireRan = same.ran;
      figures.sameFireWhy = same.why;
      figures.sameFireAcres = same.figures.acresBurned;
      figures.sameFireStructures = same.figures.structuresLost;
      figures.sameFireAcresByMinute = same.figures.acresByMinute;
      figures.sameFireScar = same.scar;
    } else {
      figures.sameFireWhy = "the game's replay was not given to the runs";
    }
    figures.picture = BurnProbabilityPicture(sum, map);
    FillInReport(settings, WhatIfSection(figures, settings.playedAcres, settings.playedStructures));
  }
  if (!settings.sameFire.empty()) {
    if (same.ran) {
      std::printf("same fire acres burned: %d\n", same.figures.acresBurned);
      std::printf("same fire structures lost: %d\n", same.figures.structuresLost);
    } else {
      std::printf("no same fire: %s\n", same.why.c_str());
    }
  }
  if (settings.playedAcres >= 0) {
    std::vector<int32_t> acres;
    for (const RunFigures& run : sum.Figures()) acres.push_back(run.acresBurned);
    const Rank rank = RankAmong(settings.playedAcres, acres);
    std::printf("runs that burned less than the game: %d, as much: %d, more: %d\n", rank.below,
                rank.same, rank.above);
  }
  std::printf("jobs: %ld\n", jobs);
  std::printf("wall seconds: %.3f\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = ParseArguments(argc, argv);
  try {
    if (settings.combine) return Combine(settings);
    if (settings.ensemble != 0) return Ensemble(settings);
    if (!settings.sameFire.empty()) return SameFireRun(settings);
    return SingleRun(settings);
  } catch (const headless::ScriptExhausted& stop) {
    std::fprintf(stderr, "fire_runner: the fire still burned after %.0f hours of machine time\n",
                 static_cast<double>(stop.at) / 3.6e9);
    return 1;
  }
}
