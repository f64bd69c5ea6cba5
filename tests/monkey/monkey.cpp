// The monkey: whole games on the headless machine driven by random input, checked after every pass.
//
// Usage: wildblaze_monkey [--seeds N] [--first-seed S] [--events E] [--trace-from I]
//   Runs seeds S .. S+N-1, E input events each (a fresh game whenever one ends). A broken rule
//   prints the seed and the index of the last input event given; --seeds 1 --first-seed S
//   --trace-from I replays that seed and lists every event from I on.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "crews/targeting.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "report/game_report.h"
#include "session/replay.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/units.h"
#include "tests/harness/harness.h"

namespace {

using harness::kCtrlQ;
using harness::kMilli;
using harness::kSecond;

// The boxes of the control column, as the dispatch tests them, so that presses land on them.
constexpr ControlRect BoxOfRow(int row) {
  return ControlBox(ControlOfRow(row));
}
constexpr int Row(Control c) {
  return ControlRow(c);
}
constexpr ControlRect kStart = ControlBox(Control::Start), kFires = ControlBox(Control::FireCount),
                      kRandom = ControlBox(Control::RandomStart), kGo = ControlBox(Control::Go);

struct Settings {
  uint64_t seeds = 4;
  uint64_t firstSeed = 1;
  uint64_t eventsPerSeed = 5000;
  long traceFrom = -1;
  int watchX = -1, watchY = -1;
};

// What a command leaves in the game's state, seen between two passes: a click counts as taken
// only when the game did something with it.
struct Seen {
  uint8_t panel = 0, optionsRow = 0, windDirection = 0;
  int8_t windSpeed = 0;
  bool running = false, started = false, fireOut = false, autoWind = false, awaiting = false;
  bool exitPending = false, newPending = false, exitRequested = false, firesPlaced = false;
  bool proModeHelp = false;
  uint8_t roadHeading[kCrewCount + 1] = {};
  bool crewMoving[kCrewCount + 1] = {}, cuttingLine[kCrewCount + 1] = {};
  bool stopAtRoad[kCrewCount + 1] = {}, stopRequested[kCrewCount + 1] = {};
  bool unitLost[kUnitCount + 1] = {}, tankerFlying[kUnitCount + 1] = {};
};

Seen Look() {
  Seen seen;
  seen.panel = game.selectedPanel;
  seen.optionsRow = game.optionsSubPanel;
  seen.windDirection = game.windDirection;
  seen.windSpeed = game.windSpeed;
  seen.running = game.running;
  seen.started = game.simulationStarted;
  seen.fireOut = game.fireOut;
  seen.autoWind = game.autoWind;
  seen.awaiting = game.awaitingTarget;
  seen.exitPending = game.exitConfirmPending;
  seen.newPending = game.newConfirmPending;
  seen.exitRequested = game.exitRequested;
  seen.firesPlaced = game.firesPlaced;
  seen.proModeHelp = game.proModeHelp;
  for (int u = 1; u <= kCrewCount; ++u) {
    seen.roadHeading[u] = game.roadHeading[u];
    seen.crewMoving[u] = game.crewMoving[u];
    seen.cuttingLine[u] = game.cuttingLine[u];
    seen.stopAtRoad[u] = game.stopAtRoad[u];
    seen.stopRequested[u] = game.stopRequested[u];
  }
  for (int u = 1; u <= kUnitCount; ++u) {
    seen.unitLost[u] = game.unitLost[u];
    seen.tankerFlying[u] = game.tankerFlying[u];
  }
  return seen;
}

struct Taken {
  uint64_t goSector, fireLine, crewReturn, routes, linesBegun, arrivals, roadArrows, crewStops;
  uint64_t enterDrops, launches, unitsLost, windDirections, windSpeeds, windModes;
  uint64_t optionRows, optionChoices, proModeHelp, firesPlaced, go, stop, resume, newAsked;
  uint64_t exitAsked, withdrawn, newYes, exitYes, firesOut;
};
constexpr struct {
  const char* name;
  uint64_t Taken::*count;
} kTakenNames[] = {
    {"GO SECTOR", &Taken::goSector},
    {"FIRE LINE", &Taken::fireLine},
    {"RETURN", &Taken::crewReturn},
    {"crew routes started", &Taken::routes},
    {"fire lines begun", &Taken::linesBegun},
    {"crew arrivals", &Taken::arrivals},
    {"road arrows", &Taken::roadArrows},
    {"CREW STOP", &Taken::crewStops},
    {"ENTER", &Taken::enterDrops},
    {"tankers launched", &Taken::launches},
    {"units lost", &Taken::unitsLost},
    {"wind directions", &Taken::windDirections},
    {"wind speeds", &Taken::windSpeeds},
    {"AUTO/MANUAL", &Taken::windModes},
    {"options rows", &Taken::optionRows},
    {"options choices", &Taken::optionChoices},
    {"PRO MODE HELP", &Taken::proModeHelp},
    {"fires placed", &Taken::firesPlaced},
    {"GO", &Taken::go},
    {"STOP", &Taken::stop},
    {"RESUME", &Taken::resume},
    {"NEW", &Taken::newAsked},
    {"EXIT", &Taken::exitAsked},
    {"NO", &Taken::withdrawn},
    {"NEW YES", &Taken::newYes},
    {"EXIT YES", &Taken::exitYes},
    {"fires out", &Taken::firesOut},
};

// One pass takes at most one press, so each change below is one command the game carried out.
void CountTaken(const Seen& was, const Seen& is, Taken& taken) {
  const bool newGame = was.started && !is.started;
  if (!was.awaiting && is.awaiting && IsCrew(is.panel)) {
    const int u = is.panel;
    ++(is.cuttingLine[u] ? taken.fireLine : is.stopAtRoad[u] ? taken.crewReturn : taken.goSector);
  }
  taken.enterDrops += !was.awaiting && is.awaiting && IsTanker(is.panel);
  for (int u = 1; u <= kCrewCount; ++u) {
    if (!was.crewMoving[u] && is.crewMoving[u]) {
      ++taken.routes;
      taken.linesBegun += is.cuttingLine[u];
    }
    taken.arrivals += was.crewMoving[u] && !is.crewMoving[u] && !is.unitLost[u];
    taken.roadArrows += was.roadHeading[u] == 0 && is.roadHeading[u] != 0;
    taken.crewStops += !was.stopRequested[u] && is.stopRequested[u] && !is.unitLost[u];
  }
  for (int u = 1; u <= kUnitCount; ++u) {
    taken.launches += !was.tankerFlying[u] && is.tankerFlying[u];
    taken.unitsLost += !was.unitLost[u] && is.unitLost[u];
  }
  // A new simulation draws a new wind and puts it back on AUTO; the automatic wind changes
  // by itself.
  if (!newGame && !was.autoWind && !is.autoWind) {
    taken.windDirections += was.windDirection != is.windDirection;
    taken.windSpeeds += was.windSpeed != is.windSpeed;
  }
  taken.windModes += !newGame && was.autoWind != is.autoWind;
  taken.optionRows += was.optionsRow == 0 && is.optionsRow != 0;
  taken.optionChoices += was.optionsRow != 0 && is.optionsRow == 0 && is.panel == 7;
  taken.proModeHelp += !was.proModeHelp && is.proModeHelp;
  taken.firesPlaced += !was.firesPlaced && is.firesPlaced;
  taken.go += !was.started && is.started;
  const bool fireWentOut = is.started && !was.fireOut && is.fireOut;
  taken.firesOut += fireWentOut;
  taken.stop += was.panel != 8 && is.panel == 8 && !fireWentOut;
  taken.resume += was.started && !was.running && is.running;
  taken.newAsked += !was.newPending && is.newPending;
  taken.exitAsked += !was.exitPending && is.exitPending;
  taken.withdrawn += (was.newPending || was.exitPending) && !is.newPending && !is.exitPending &&
                     was.panel == 8 && is.panel == 8 && !newGame;
  taken.newYes += newGame;
  taken.exitYes += !was.exitRequested && is.exitRequested && was.exitPending;
}

struct Totals {
  uint64_t events = 0;
  uint64_t passes = 0;
  uint64_t games = 0;
  uint64_t virtualMicros = 0;
  uint64_t simulatedMinutes = 0;
  uint64_t endedByExit = 0;
  // How much of the game the input reached, to show the presses are not wasted.
  uint64_t panelPasses[10] = {};
  uint64_t optionRows[7] = {};
  uint64_t crewsMoving = 0, linesCut = 0, tankersFlying = 0, proMode = 0;
  uint64_t exitConfirms = 0, newConfirms = 0, targetsAwaited = 0, paused = 0;
  Taken taken = {};
};

void Tally(Totals& totals) {
  if (game.selectedPanel < 10) ++totals.panelPasses[game.selectedPanel];
  if (game.optionsSubPanel < 7) ++totals.optionRows[game.optionsSubPanel];
  for (int u = 1; u <= kCrewCount; ++u) {
    // A lost crew keeps its flags but goes nowhere; a crew that has arrived keeps its
    // cuttingLine until its next order but marks nothing.
    const bool moving = game.crewMoving[u] && !game.unitLost[u];
    totals.crewsMoving += moving;
    totals.linesCut += moving && game.cuttingLine[u];
  }
  for (int u = kFirstTanker; u <= kUnitCount; ++u) totals.tankersFlying += game.tankerFlying[u];
  totals.proMode += game.proMode;
  totals.exitConfirms += game.exitConfirmPending;
  totals.newConfirms += game.newConfirmPending;
  totals.targetsAwaited += game.awaitingTarget;
  totals.paused += game.simulationStarted && !game.running;
}

// One seed's input: a script kept a little ahead of the game, always in time order.
struct Monkey {
  uint64_t seed = 0;
  std::mt19937_64 rng;
  long traceFrom = -1;
  uint64_t events = 0;  // given so far in this seed
  uint64_t lastAt = 0;  // time of the last event in the script
  // When each event of the current game is due, to tell which the game has taken so far.
  std::vector<uint64_t> times;
  uint64_t gameFirstEvent = 0;

  uint64_t LastTaken() const {
    const auto taken =
        std::upper_bound(times.begin(), times.end(), headless::Now()) - times.begin();
    return gameFirstEvent + static_cast<uint64_t>(taken) - (taken > 0 ? 1 : 0);
  }
  uint64_t heldUntil[3] = {};
  int pointerX = 320, pointerY = 175;

  int Uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
  bool Chance(int percent) { return Uniform(0, 99) < percent; }

  void Trace(const char* what, int a, int b) {
    times.push_back(lastAt);
    if (traceFrom >= 0 && static_cast<long>(events) >= traceFrom) {
      std::printf("  event %llu at %.3f s: %s %d %d\n", static_cast<unsigned long long>(events),
                  static_cast<double>(lastAt) / kSecond, what, a, b);
    }
  }
  uint64_t After(uint64_t gap) {
    lastAt = std::max(lastAt, headless::Now()) + gap;
    return lastAt;
  }
  void Move(uint64_t gap, int x, int y) {
    headless::MoveMouse(After(gap), x, y);
    pointerX = x;
    pointerY = y;
    Trace("move", x, y);
    ++events;
  }
  // A press is always followed, some time later, by its release: a button never stays down
  // past the end of the script.
  void Press(uint64_t gap, int button, uint64_t hold) {
    headless::PressButton(After(gap), button);
    Trace("press", button, 0);
    ++events;
    heldUntil[button] = lastAt + hold;
    headless::ReleaseButton(After(hold), button);
    Trace("release", button, 0);
    ++events;
  }
  void ClickInside(const ControlRect& box, int button = 0) {
    Move(Uniform(5, 120) * kMilli, Uniform(box.x1, box.x2), Uniform(box.y1, box.y2));
    Press(Uniform(1, 40) * kMilli, button, Uniform(1, 150) * kMilli);
  }

  // A press on a point within reach of (x, y) on ground a crew may be sent to, outside the
  // sprite box there (its pixels are the crew's, not the ground's); after 30 misses, on the
  // last point tried. Returns how many steps a crew at (x, y) takes to get there.
  int ClickGroundNear(int x, int y, int reach) {
    int tx = x, ty = y;
    for (int tries = 0; tries < 30; ++tries) {
      tx = std::clamp(x + Uniform(-reach, reach), 0, 639);
      ty = std::clamp(y + Uniform(-reach, reach), 0, 349);
      if ((std::abs(tx - x) > 5 || std::abs(ty - y) > 4) && IsCrewTarget(GetPixel(tx, ty))) break;
    }
    ClickInside({tx, tx, ty, ty});
    return std::max(std::abs(tx - x), std::abs(ty - y));
  }

  // The crews' main work. A crew stands on its road at first, where it may not cut: it is
  // walked a few pixels off first and given time to get there, then sent cutting. The picture
  // is read now and the presses land a minute later, when the game may well be paused (STOP
  // is pressed often): a STOP and a RESUME first set it running, if it can run.
  void CutAFireLine() {
    ClickInside(kStart);
    ClickInside(ControlBox(Control::Resume));
    int u = Uniform(1, kCrewCount);
    for (int tries = 0;
         tries < 4 && (game.unitLost[u] || game.crewMoving[u] || game.roadHeading[u]); ++tries) {
      u = Uniform(1, kCrewCount);
    }
    ClickInside(BoxOfRow(Row(Control::Crew1) + u - 1));
    int x = game.unitX[u], y = game.unitY[u];
    const bool* open = game.roadOpen[u];
    if (open[1] || open[2] || open[3] || open[4]) {
      ClickInside(ControlBox(Control::GoSector));
      const int steps = ClickGroundNear(x, y, 12);
      x = pointerX;
      y = pointerY;
      // A pixel every second crew tick, a crew tick every crewSpeed clock ticks; then three
      // dings of the arrival signal.
      const uint64_t walk = steps * 2 * game.crewSpeed * kSecond * 65536 / 1193182;
      Move(walk + Uniform(2, 6) * kSecond, pointerX, pointerY);
    }
    // Now and then RETURN instead: the crew stops on the first road its route meets.
    ClickInside(ControlBox(Chance(80) ? Control::FireLine : Control::Return));
    ClickGroundNear(x, y, 100);
    // Hands off for a while, so that the line gets somewhere before the next STOP.
    Move(Uniform(1, 40) * kSecond, pointerX, pointerY);
  }

  // A press on a control the current panel answers, as a player who knows the game would.
  void ClickAnswered() {
    const uint8_t p = game.selectedPanel;
    int row;  // a row of the dispatch table, 1-based
    if (game.awaitingTarget) {
      const int u = p;
      if (Chance(70) && IsUnit(u)) {
        // Mostly ground a crew may be sent to, as a player would pick.
        ClickGroundNear(game.unitX[u], game.unitY[u], 80);
        return;
      }
      ClickInside({87, 639, 0, 349});
      return;
    } else if (p == 7 && game.proModeHelp) {
      row = Row(Control::ProModeHelpOk);
    } else if (p == 7 && !game.simulationStarted && Chance(85)) {
      row = game.optionsSubPanel == 0
                ? Uniform(Row(Control::Humidity), Row(Control::ProMode))
                : Uniform(Row(Control::FirstChoice), Row(Control::ThirdChoice));
    } else if (p == 8 && Chance(85)) {
      if (game.exitConfirmPending || game.newConfirmPending) {
        row = Chance(game.exitConfirmPending ? 8 : 30) ? Row(Control::Yes) : Row(Control::No);
      } else {
        row = Chance(60) ? Row(Control::Resume) : Uniform(Row(Control::Exit), Row(Control::New));
      }
    } else if (p == 9 && !game.simulationStarted && Chance(85)) {
      row = game.firesPlaced ? Row(Control::Go)
                             : Uniform(Row(Control::FireCount), Row(Control::RandomStart));
    } else if (p == 0 && Chance(50)) {
      row = Uniform(Row(Control::AutoWind), Row(Control::CompassW));
    } else if (IsCrew(p) && Chance(80)) {
      const bool idle = game.roadHeading[p] == 0 && !game.crewMoving[p];
      if (idle && !game.crewOnRoad && Chance(50)) {
        row = Row(Control::FireLine);
      } else if (idle && Chance(50)) {
        row = Row(Control::GoSector);
      } else {
        row = Uniform(Row(Control::RoadN), Row(Control::Return));
      }
    } else if (IsTanker(p) && Chance(80)) {
      row = Row(Control::AirEnter);
    } else {
      row = Uniform(Row(Control::Crew1), Row(Control::Option));
    }
    ClickInside(BoxOfRow(row));
  }

  // One action of a player who has no idea what the buttons do, but presses them a lot.
  void Act() {
    const int roll = Uniform(0, 999);
    if (roll < 200) {
      ClickInside(BoxOfRow(Uniform(kFirstControl, kLastControl)), Chance(95) ? 0 : Uniform(1, 2));
    } else if (roll < 500) {
      ClickAnswered();
    } else if (roll < 630) {
      ClickInside({87, 639, 0, 349}, Chance(97) ? 0 : 1);
    } else if (roll < 680) {
      // Near a unit: a crew's own pixels, a tanker on its runway.
      const int u = Uniform(1, kUnitCount);
      ClickInside({game.unitX[u] - 8, game.unitX[u] + 8, game.unitY[u] - 8, game.unitY[u] + 8});
    } else if (roll < 800) {
      const int moves = Uniform(1, 8);
      for (int i = 0; i < moves; ++i) {
        Move(Uniform(1, 60) * kMilli, pointerX + Uniform(-40, 40), pointerY + Uniform(-40, 40));
      }
    } else if (roll < 830) {
      ClickInside({-30, 670, -30, 380}, Uniform(0, 2));
    } else if (roll < 850) {
      // A release of a button that is up: the driver has to shrug it off.
      const int button = Uniform(0, 2);
      if (heldUntil[button] < lastAt) {
        headless::ReleaseButton(After(Uniform(1, 50) * kMilli), button);
        Trace("release", button, 0);
        ++events;
      }
    } else if (roll < 880) {
      uint8_t key = static_cast<uint8_t>(Uniform(0, 255));
      if (key == kCtrlQ) key = 'q';
      headless::TypeKey(After(Uniform(1, 200) * kMilli), key);
      Trace("key", key, 0);
      ++events;
    } else if (roll < 920) {
      ClickInside(kStart);
      const int fires = Uniform(0, 6);
      for (int i = 0; i < fires; ++i) ClickInside(kFires);
      ClickInside(kRandom);
      ClickInside(kGo);
    } else if (roll < 960) {
      // Hands off for a while: the fire, the crews and the tankers get on with it.
      Move(Uniform(1, 10) * kSecond, pointerX, pointerY);
    } else if (roll < 965) {
      Move(Uniform(30, 180) * kSecond, pointerX, pointerY);
    } else if (roll < 980) {
      CutAFireLine();
    } else {
      ClickAnswered();
    }
  }
};

// Where the monkey was started: the picture of a failure goes there, not among the game's files.
std::string startFolder = ".";

// Every game of a seed is recorded here; the file is kept only when the seed fails, and then
// holds the input of the game that failed.
std::string ReplayPath(uint64_t seed) {
  return startFolder + "/monkey_fail_" + std::to_string(seed) + ".wbreplay";
}

// Each game is reported, as in the window, into a folder of the seed's own, removed after it:
// random play reaches the report's record and page too (the what-if runs are left out, since
// they would start a process a game).
std::string ReportFolder(uint64_t seed) {
  return (std::filesystem::temp_directory_path() /
          ("monkey-reports-" + std::to_string(getpid()) + "-" + std::to_string(seed)))
      .string();
}

[[noreturn]] void Fail(const Monkey& monkey, const std::string& what) {
  const uint64_t taken = monkey.LastTaken();
  std::printf("FAIL seed %llu after event %llu (virtual %.3f s): %s\n",
              static_cast<unsigned long long>(monkey.seed), static_cast<unsigned long long>(taken),
              static_cast<double>(headless::Now()) / kSecond, what.c_str());
  std::printf(
      "replay: wildblaze_monkey --seeds 1 --first-seed %llu --events %llu --trace-from %llu\n",
      static_cast<unsigned long long>(monkey.seed), static_cast<unsigned long long>(monkey.events),
      static_cast<unsigned long long>(taken > 40 ? taken - 40 : 0));
  std::printf(
      "state: panel %d, running %d, started %d, awaiting %d, band shown %d first %d end %d,%d, "
      "pointer %d,%d\n",
      game.selectedPanel, game.running, game.simulationStarted, game.awaitingTarget, game.bandShown,
      game.bandFirstDraw, game.bandEndX, game.bandEndY, game.pointerX, game.pointerY);
  for (int u = 1; u <= kUnitCount; ++u) {
    std::printf("unit %d at %d,%d hidden %d lost %d\n", u, game.unitX[u], game.unitY[u],
                game.spriteHidden[u], game.unitLost[u]);
  }
  const std::string png = startFolder + "/monkey_fail_" + std::to_string(monkey.seed) + ".png";
  harness::SaveFrame(png);
  std::printf("screen: %s\n", png.c_str());
  if (Recording()) {
    FinishRecording(1);
    std::printf("its input: %s\n", ReplayPath(monkey.seed).c_str());
  }
  std::fflush(stdout);
  std::exit(1);
}

bool IsBurning(uint8_t c) {
  return c == 12 || c == 14;
}
// What may legitimately lie over a burning pixel: a crew's fire line, retardant, and the
// ground a tanker's drop leaves on roads and water.
bool IsCover(uint8_t c) {
  return c == 7 || c == 13 || c == 0 || c == 1;
}

// Pixels a sprite has covered since the cell there caught fire. The fire may burn a sprite's
// pixels; the unit's saved ground comes back over them when it moves on, and the cell burns on
// unseen.
uint8_t spriteCovered[350][640];
// The same since the game began: the ground a sprite puts back may catch fire a second time.
uint8_t everCovered[350][640];
BurningCell seenCells[kBurningListSize + 1];
int16_t lastUnitX[kUnitCount + 1], lastUnitY[kUnitCount + 1];

void MarkSpriteBoxes() {
  const int high = std::clamp<int>(game.burningHighWater, 0, kBurningListSize);
  for (int i = 1; i <= high; ++i) {
    const BurningCell& cell = game.burningCells[i];
    if (cell.y != 0 && (cell.y != seenCells[i].y || cell.x != seenCells[i].x ||
                        cell.ignitedAt != seenCells[i].ignitedAt)) {
      if (cell.x >= 0 && cell.x < 640 && cell.y < 350) spriteCovered[cell.y][cell.x] = 0;
    }
    seenCells[i] = cell;
  }
  for (int u = 1; u <= kUnitCount; ++u) {
    // Between two passes a unit moves along a straight line: the boxes at both ends bound it.
    const int x1 = std::min(game.unitX[u], lastUnitX[u]) - 5;
    const int x2 = std::max(game.unitX[u], lastUnitX[u]) + 5;
    const int y1 = std::min(game.unitY[u], lastUnitY[u]) - 4;
    const int y2 = std::max(game.unitY[u], lastUnitY[u]) + 4;
    for (int y = std::max(y1, 0); y <= std::min(y2, 349); ++y) {
      for (int x = std::max(x1, 0); x <= std::min(x2, 639); ++x) {
        spriteCovered[y][x] = 1;
        everCovered[y][x] = 1;
      }
    }
    lastUnitX[u] = game.unitX[u];
    lastUnitY[u] = game.unitY[u];
  }
}

void MarkCovered(int x, int y) {
  for (int j = std::max(y - 1, 0); j <= std::min(y + 1, 349); ++j) {
    for (int i = std::max(x - 1, 0); i <= std::min(x + 1, 639); ++i) {
      spriteCovered[j][i] = 1;
      everCovered[j][i] = 1;
    }
  }
}

// The rubber band and the fire-start markers are drawn with XOR into the pixels the fire
// reads: a burning pixel under them reads as ground that burns.
void MarkXorDrawings() {
  const int u = game.selectedPanel;
  if (game.awaitingTarget && game.bandShown && IsUnit(u)) {
    const int x0 = game.unitX[u], y0 = game.unitY[u];
    const int steps = std::max({std::abs(game.bandEndX - x0), std::abs(game.bandEndY - y0), 1});
    for (int k = 0; k <= steps; ++k) {
      MarkCovered(x0 + (game.bandEndX - x0) * k / steps, y0 + (game.bandEndY - y0) * k / steps);
    }
  }
  for (int i = 1; i <= kMaxFires; ++i) {
    const int x = game.fireStarts[i].x, y = game.fireStarts[i].y;
    if (x == 0 && y == 0) continue;
    for (int d = -4; d <= 4; ++d) {
      MarkCovered(x + d, y - 3);
      MarkCovered(x + d, y + 3);
    }
    for (int d = -3; d <= 3; ++d) {
      MarkCovered(x - 4, y + d);
      MarkCovered(x + 4, y + d);
    }
  }
}

void ForgetSprites() {
  std::memset(spriteCovered, 0, sizeof spriteCovered);
  std::memset(everCovered, 0, sizeof everCovered);
  std::memset(seenCells, 0, sizeof seenCells);
  for (int u = 1; u <= kUnitCount; ++u) {
    lastUnitX[u] = game.unitX[u];
    lastUnitY[u] = game.unitY[u];
  }
}

bool UnderASprite(int x, int y) {
  return spriteCovered[y][x] != 0;
}

bool UnderAMarker(int x, int y) {
  if (!game.firesPlaced || game.simulationStarted) return false;
  for (int i = 1; i <= game.markerCount && i <= kMaxFires; ++i) {
    if (std::abs(x - game.fireStarts[i].x) <= 4 && std::abs(y - game.fireStarts[i].y) <= 3) {
      return true;
    }
  }
  return false;
}

// A replay aid: every change of one pixel, with the state around it.
void Watch(int x, int y) {
  static int last = -1;
  const int c = GetPixel(x, y);
  if (c == last) return;
  last = c;
  int entry = 0;
  for (int i = 1; i <= kBurningListSize; ++i) {
    if (game.burningCells[i].x == x && game.burningCells[i].y == y) entry = i;
  }
  std::printf("  %.3f s: %d,%d is %d; entry %d, panel %d, placed %d, started %d, markers %d\n",
              static_cast<double>(headless::Now()) / kSecond, x, y, c, entry, game.selectedPanel,
              game.firesPlaced, game.simulationStarted, game.markerCount);
}

unsigned holderPass[350][640];
int16_t holder[350][640];

// The rules that hold between any two passes of the main loop.
void CheckInvariants(const Monkey& monkey) {
  MarkSpriteBoxes();
  MarkXorDrawings();
  // Entries above the high-water mark are all free; looking that far on every pass would
  // slow the run down to a crawl for little.
  static unsigned pass = 0;
  const int last = ++pass % 16 == 0 ? kBurningListSize
                                    : std::clamp<int>(game.burningHighWater, 0, kBurningListSize);
  int live = 0;
  for (int i = 1; i <= last; ++i) {
    const BurningCell& cell = game.burningCells[i];
    if (cell.y == 0) continue;
    ++live;
    // Embers may land anywhere on the screen but in row 0, which marks a free entry.
    if (cell.x < 0 || cell.x > 639 || cell.y < 1 || cell.y > 349) {
      Fail(monkey, "entry " + std::to_string(i) + " lies off the map at " + std::to_string(cell.x) +
                       "," + std::to_string(cell.y));
    }
    if (i > game.burningHighWater) {
      Fail(monkey, "entry " + std::to_string(i) + " is live above the high-water mark " +
                       std::to_string(game.burningHighWater));
    }
    // Fires may start on the map beside the buttons and under the status box; the control
    // column, the status bar and the box are drawn over those pixels whenever they change.
    const bool underControls = cell.x <= 86 || cell.y <= 10 || (cell.x >= 543 && cell.y >= 328);
    // A pixel burns once, unless what is drawn over it (a sprite's saved ground, a panel)
    // brings back something that burns.
    if (holderPass[cell.y][cell.x] == pass && !underControls && !everCovered[cell.y][cell.x]) {
      Fail(monkey, "entries " + std::to_string(holder[cell.y][cell.x]) + " and " +
                       std::to_string(i) + " both burn " + std::to_string(cell.x) + "," +
                       std::to_string(cell.y));
    }
    holderPass[cell.y][cell.x] = pass;
    holder[cell.y][cell.x] = static_cast<int16_t>(i);
    const uint8_t c = GetPixel(cell.x, cell.y);
    const bool bandOver =
        game.bandShown && game.awaitingTarget && (IsBurning(c ^ 14) || IsCover(c ^ 14));
    if (!underControls && !IsBurning(c) && !IsCover(c) && !bandOver &&
        !UnderASprite(cell.x, cell.y) && !UnderAMarker(cell.x, cell.y)) {
      Fail(monkey, "entry " + std::to_string(i) + " at " + std::to_string(cell.x) + "," +
                       std::to_string(cell.y) + " shows colour " + std::to_string(c));
    }
  }
  if (live != game.acresOnFire) {
    Fail(monkey, "acresOnFire " + std::to_string(game.acresOnFire) + " but " +
                     std::to_string(live) + " live entries");
  }
  if (game.simulationStarted) {
    if (game.scanCursor < 1 || game.scanCursor > kBurningListSize) {
      Fail(monkey, "scanCursor " + std::to_string(game.scanCursor));
    }
    if (game.burningHighWater < 1 || game.burningHighWater > kBurningListSize) {
      Fail(monkey, "burningHighWater " + std::to_string(game.burningHighWater));
    }
  }
  for (int u = 1; u <= kUnitCount; ++u) {
    if (game.unitX[u] < 0 || game.unitX[u] > 639 || game.unitY[u] < 0 || game.unitY[u] > 349) {
      Fail(monkey, "unit " + std::to_string(u) + " off the screen at " +
                       std::to_string(game.unitX[u]) + "," + std::to_string(game.unitY[u]));
    }
  }
  // Every hide is matched by a show: a pointer left hidden is a game the player cannot steer.
  if (MouseVisibilityLevel() != 0) {
    Fail(monkey, "the pointer is hidden, level " + std::to_string(MouseVisibilityLevel()));
  }
  const MousePointerShape pointer = MousePointer();
  const MouseRangeBox range = MouseRange();
  if (pointer.x < range.xMin || pointer.x > range.xMax || pointer.y < range.yMin ||
      pointer.y > range.yMax) {
    Fail(monkey, "pointer " + std::to_string(pointer.x) + "," + std::to_string(pointer.y) +
                     " outside its range " + std::to_string(range.xMin) + ".." +
                     std::to_string(range.xMax) + " x " + std::to_string(range.yMin) + ".." +
                     std::to_string(range.yMax));
  }
}

// Script this far ahead of the game. It is longer than the longest wait of one pass (a sound,
// a blink, a held button), so a pass that runs the script dry is taken to hang.
constexpr uint64_t kLookAhead = 60 * kSecond;

int SimulatedMinute() {
  return game.simDay * 1440 + game.simHour * 60 + game.simMinute;
}

void RunSeed(uint64_t seed, const Settings& settings, Totals& totals) {
  Monkey monkey;
  monkey.seed = seed;
  monkey.rng.seed(seed);
  monkey.traceFrom = settings.traceFrom;
  while (monkey.events < settings.eventsPerSeed) {
    headless::Options options;
    options.timeOfDayMicros = static_cast<uint64_t>(monkey.Uniform(0, 86399)) * kSecond;
    const int paces[] = {50, 200, 1000};
    options.microsPerClockRead = paces[monkey.Uniform(0, 2)];
    options.virtualTimeLimitMicros = UINT64_MAX / 2;
    harness::PowerOn(options);
    LaunchSettings reportSettings;
    reportSettings.reportFolder = ReportFolder(seed);
    GameReports reports(reportSettings, [](const std::string& line) {
      std::fprintf(stderr, "wildblaze: %s\n", line.c_str());
    });
    gameListener = &reports;
    if (std::string error; !StartRecording(ReplayPath(seed), error)) {
      std::fprintf(stderr, "monkey: cannot record %s: %s\n", ReplayPath(seed).c_str(),
                   error.c_str());
    }
    monkey.lastAt = 0;
    monkey.times.clear();
    monkey.gameFirstEvent = monkey.events;
    std::memset(monkey.heldUntil, 0, sizeof monkey.heldUntil);
    harness::PassTheTitle();
    monkey.lastAt = harness::kTitleKeyAt;
    const uint64_t gameEvents = monkey.events;
    bool quitSent = false;
    try {
      // The title reads its key before the script is topped up: give it some input first.
      while (monkey.lastAt < kLookAhead) monkey.Act();
      StartUp();
      ForgetSprites();
      int minute = SimulatedMinute();
      Seen seen = Look();
      for (;;) {
        MainLoopPass();
        ++totals.passes;
        if (settings.watchX >= 0) Watch(settings.watchX, settings.watchY);
        CheckInvariants(monkey);
        Tally(totals);
        const Seen after = Look();
        CountTaken(seen, after, totals.taken);
        seen = after;
        const int now = SimulatedMinute();
        if (now > minute) totals.simulatedMinutes += static_cast<uint64_t>(now - minute);
        minute = now;
        harness::EndWhereTheProgramEnds();
        if (monkey.events - gameEvents > 4000 + seed % 3000 ||
            monkey.events >= settings.eventsPerSeed) {
          if (!quitSent) {
            headless::TypeKey(monkey.After(100 * kMilli), kCtrlQ);
            monkey.Trace("key", kCtrlQ, 0);
            ++monkey.events;
            quitSent = true;
          }
        }
        if (!quitSent) {
          while (monkey.lastAt < headless::Now() + kLookAhead && !quitSent) monkey.Act();
        } else if (monkey.lastAt < headless::Now() + kLookAhead) {
          // The key may sit behind a prompt's wait: keep the pointer alive until it is read.
          monkey.Move(kSecond, monkey.pointerX, monkey.pointerY);
        }
      }
    } catch (const headless::ProgramEnded& ended) {
      // All the program may say at its end is the report of its last game.
      const bool reported =
          ended.output.starts_with("Wildblaze: the fire of ") &&
          ended.output.find("  report: " + ReportFolder(seed) + "/") != std::string::npos &&
          ended.output.ends_with(".html\n");
      if (ended.exitCode != 0 || (!ended.output.empty() && !reported)) {
        Fail(monkey,
             "the program ended with code " + std::to_string(ended.exitCode) + ": " + ended.output);
      }
      totals.endedByExit += !quitSent;
    } catch (const headless::ScriptExhausted& exhausted) {
      Fail(monkey, "a wait that does not end, at " + std::to_string(exhausted.at) + " us");
    }
    gameListener = nullptr;
    ++totals.games;
    totals.virtualMicros += headless::Now();
  }
  std::filesystem::remove_all(ReportFolder(seed));
  totals.events += monkey.events;
  std::remove(ReplayPath(seed).c_str());
}

bool ParseNumber(const char* text, uint64_t& value) {
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; i += 2) {
    uint64_t value = 0;
    const bool hasValue = i + 1 < argc && ParseNumber(argv[i + 1], value);
    if (std::strcmp(argv[i], "--seeds") == 0 && hasValue) {
      settings.seeds = value;
    } else if (std::strcmp(argv[i], "--first-seed") == 0 && hasValue) {
      settings.firstSeed = value;
    } else if (std::strcmp(argv[i], "--events") == 0 && hasValue) {
      settings.eventsPerSeed = value;
    } else if (std::strcmp(argv[i], "--watch") == 0 && hasValue && i + 2 < argc) {
      settings.watchX = static_cast<int>(value);
      settings.watchY = std::atoi(argv[i + 2]);
      ++i;
    } else if (std::strcmp(argv[i], "--trace-from") == 0 && hasValue) {
      settings.traceFrom = static_cast<long>(value);
    } else {
      std::fprintf(
          stderr,
          "usage: %s [--seeds N] [--first-seed S] [--events E] [--trace-from I] [--watch X Y]\n",
          argv[0]);
      return 2;
    }
  }
  if (char* here = getcwd(nullptr, 0)) {
    startFolder = here;
    free(here);
  }
  if (chdir(WILDBLAZE_DATA_DIR) != 0) {
    std::fprintf(stderr, "cannot enter %s\n", WILDBLAZE_DATA_DIR);
    return 2;
  }
  SetStateDigest(&GameStateDigest);
  // The game's sounds play (in virtual time) only where a sound card is announced.
  setenv("BLASTER", "A220 I5 D1 T4", 1);
  Totals totals;
  for (uint64_t s = 0; s < settings.seeds; ++s) RunSeed(settings.firstSeed + s, settings, totals);
  std::printf(
      "monkey: %llu seeds, %llu games, %llu input events, %llu passes, %.1f virtual hours, "
      "%.1f simulated hours; every rule held\n",
      static_cast<unsigned long long>(settings.seeds),
      static_cast<unsigned long long>(totals.games), static_cast<unsigned long long>(totals.events),
      static_cast<unsigned long long>(totals.passes),
      static_cast<double>(totals.virtualMicros) / 3600 / kSecond,
      static_cast<double>(totals.simulatedMinutes) / 60);
  std::printf("games ended by EXIT YES: %llu; passes per panel:",
              static_cast<unsigned long long>(totals.endedByExit));
  for (uint64_t n : totals.panelPasses) std::printf(" %llu", static_cast<unsigned long long>(n));
  std::printf("; per options row:");
  for (uint64_t n : totals.optionRows) std::printf(" %llu", static_cast<unsigned long long>(n));
  std::printf(
      "\nunit-passes: crews moving %llu, cutting %llu, tankers flying %llu; passes in PRO "
      "MODE %llu, paused %llu, EXIT asked %llu, NEW asked %llu, awaiting a target %llu\n",
      static_cast<unsigned long long>(totals.crewsMoving),
      static_cast<unsigned long long>(totals.linesCut),
      static_cast<unsigned long long>(totals.tankersFlying),
      static_cast<unsigned long long>(totals.proMode),
      static_cast<unsigned long long>(totals.paused),
      static_cast<unsigned long long>(totals.exitConfirms),
      static_cast<unsigned long long>(totals.newConfirms),
      static_cast<unsigned long long>(totals.targetsAwaited));
  std::printf("commands taken:");
  for (const auto& command : kTakenNames) {
    std::printf("%s %s %llu", &command == kTakenNames ? "" : ",", command.name,
                static_cast<unsigned long long>(totals.taken.*command.count));
  }
  std::printf("\n");
  return 0;
}
