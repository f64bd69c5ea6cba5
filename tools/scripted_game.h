// Whole games played on the headless host as a player plays them, and recorded as replays.
//
// The main loop runs exactly as RunProgram runs it (StartUp, then passes until Ctrl-Q or a
// missing map, then ShutDown), so a recording made here plays back the same under
// `wildblaze --replay FILE --headless`. Between passes the script only reads the game and
// schedules input: it never writes the game's state, which a replay could not bring back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "crews/targeting.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "session/replay.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "tests/harness/harness.h"

namespace scripted {

using harness::kCtrlQ;
using harness::kMilli;
using harness::kSecond;

struct Point {
  int x, y;
};

// Buttons of the control column and its panels, at their middles.
constexpr Point At(Control c) {
  const ControlPoint p = ControlCentre(c);
  return {p.x, p.y};
}
// The panel rows as wide as the column are pressed on the column buttons' middle line, as the
// golden games were recorded: their boxes reach a pixel further right than the buttons.
constexpr Point OnColumnLine(Control c) {
  return {At(Control::Crew1).x, At(c).y};
}
constexpr Point kStart = At(Control::Start), kStop = At(Control::Stop);
constexpr Point kCrew[] = {
    {}, At(Control::Crew1), At(Control::Crew2), At(Control::Crew3), At(Control::Crew4)};
constexpr Point kAir1 = At(Control::Air1);
constexpr Point kWind = At(Control::Wind);
constexpr Point kGoSector = OnColumnLine(Control::GoSector),
                kFireLine = OnColumnLine(Control::FireLine);
constexpr Point kEnter = OnColumnLine(Control::AirEnter);
constexpr Point kFires = OnColumnLine(Control::FireCount),
                kManualFire = OnColumnLine(Control::ManualStart),
                kRandom = OnColumnLine(Control::RandomStart), kGo = OnColumnLine(Control::Go);
constexpr Point kAutoWind = OnColumnLine(Control::AutoWind),
                kManualWind = OnColumnLine(Control::ManualWind);
constexpr Point kSpeedUp = At(Control::SpeedUp), kSpeedDown = At(Control::SpeedDown);
constexpr Point kFromNorth = At(Control::CompassN), kFromWest = At(Control::CompassW),
                kFromSouthEast = At(Control::CompassSE);
constexpr Point kResume = OnColumnLine(Control::Resume), kNew = OnColumnLine(Control::New),
                kYes = At(Control::Yes);
constexpr Point kOption = At(Control::Option), kHumidity = OnColumnLine(Control::Humidity),
                kProMode = OnColumnLine(Control::ProMode);
// HIGH, NORMAL, LOW ...
constexpr Point kChoice[] = {OnColumnLine(Control::FirstChoice),
                             OnColumnLine(Control::SecondChoice),
                             OnColumnLine(Control::ThirdChoice)};

// A game fails its script by throwing this: what the script found the game not doing.
struct ScriptBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// How a recorded game can play: its machine. The headless default speed (a read costs nothing)
// is no machine a replay can hold.
struct Machine {
  uint64_t timeOfDayMicros = 8ull * 3600 * kSecond;
  uint64_t microsPerClockRead = 20;
};

class Game {
 public:
  // A fresh machine in the current folder, recorded to recordPath (none when empty), started
  // up to the set-up screen.
  explicit Game(const std::string& recordPath, const Machine& machine = {}) {
    headless::Options options;
    options.timeOfDayMicros = machine.timeOfDayMicros;
    options.microsPerClockRead = machine.microsPerClockRead;
    harness::PowerOn(options);
    SetStateDigest(&GameStateDigest);
    std::string error;
    if (!recordPath.empty() && !StartRecording(recordPath, error)) {
      throw ScriptBroken("cannot record " + recordPath + ": " + error);
    }
    harness::StartToTheSetUpScreen({320, 175}, kKeepAlive);
  }

  // One pass of the main loop, and the program's end where RunProgram would end it.
  static void Pass() { harness::TakePass(kProgram); }

  // Passes until machine time has moved on by micros.
  static void Wait(uint64_t micros) { Carry(harness::RunFor(micros, kProgram)); }

  // Passes until done, within micros of machine time; false when it never came.
  template <class Done>
  static bool WaitFor(Done done, uint64_t micros) {
    return harness::RunUntil(done, micros, kProgram).reached;
  }

  // A press and release at p, and passes until the pass after the release: the click is
  // taken, or refused, by then.
  static void Click(Point p) { Carry(harness::ClickThrough(p.x, p.y, kProgram)); }

  // Ctrl-Q, and passes until the program has ended; what it ended with.
  static headless::ProgramEnded Quit() {
    try {
      Carry(harness::TypeKey(kCtrlQ, kProgram));
      Wait(10 * kSecond);
    } catch (const headless::ProgramEnded& ended) {
      return ended;
    }
    throw ScriptBroken("Ctrl-Q did not end the program");
  }

  // The first point, going out from (x, y) square by square, where a crew may be sent: ground
  // with the same ground all round, so that a pixel of the crew's own box is never it.
  static Point CrewGroundNear(int x, int y) {
    for (int r = 6; r < 200; ++r) {
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
          const int px = x + dx, py = y + dy;
          if (px < 92 || px > 634 || py < 16 || py > 322) continue;
          if (Open(px, py)) return {px, py};
        }
      }
    }
    throw ScriptBroken("no ground a crew may go to near " + std::to_string(x) + "," +
                       std::to_string(y));
  }

  // A crew walks off its road to ground near it, then cuts a fire line to `to`.
  static void CutFireLine(int crew, Point offRoad, Point to) {
    Click(kCrew[crew]);
    Click(kGoSector);
    if (!game.awaitingTarget) throw ScriptBroken("GO SECTOR was not taken");
    Click(offRoad);
    // The panel takes the arrival in at the crew tick after it, and with it where the crew is.
    if (!WaitFor([crew] { return !game.crewMoving[crew] && !game.panelRefresh[crew]; },
                 600 * kSecond)) {
      throw ScriptBroken("the crew never got off its road");
    }
    Click(kFireLine);
    if (!game.awaitingTarget) throw ScriptBroken("FIRE LINE was not taken");
    Click(to);
    if (!game.cuttingLine[crew]) throw ScriptBroken("the crew is not cutting");
  }

  // Air 1 drops from `from` to `to`.
  static void TankerDrop(Point from, Point to) {
    Click(kAir1);
    Click(kEnter);
    if (!game.awaitingTarget) throw ScriptBroken("ENTER was not taken");
    Click(from);
    Click(to);
    if (!game.tankerFlying[kFirstTanker]) throw ScriptBroken("the tanker did not take off");
  }

  // START, one fire placed by hand at `at`, GO.
  static void OneFireAt(Point at) {
    Click(kStart);
    Click(kFires);
    Click(kManualFire);
    Click(at);
    Click(kGo);
    if (!game.running) throw ScriptBroken("the fire does not run");
  }

  // START, n fires at RANDOM, GO.
  static void RandomFires(int n) {
    Click(kStart);
    for (int i = 0; i < n; ++i) Click(kFires);
    Click(kRandom);
    if (!WaitFor([] { return game.firesPlaced; }, 30 * kSecond)) {
      throw ScriptBroken("RANDOM placed no fires");
    }
    Click(kGo);
    if (!game.running) throw ScriptBroken("the fire does not run");
  }

 private:
  static bool Open(int x, int y) {
    const uint8_t c = GetPixel(x, y);
    if (!IsCrewTarget(c)) return false;
    for (int dy = -5; dy <= 5; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) {
        if (GetPixel(x + dx, y + dy) != c) return false;
      }
    }
    return true;
  }

  // A script's passes end where the program ends, as in RunProgram.
  static constexpr harness::Passes kProgram = harness::Passes::Program;
  // Far beyond any scripted game: it only keeps the script open.
  static constexpr uint64_t kKeepAlive = 20ull * 3600 * kSecond;

  // A run of passes the script needed and the game never came to is the script's failure.
  static void Carry(const harness::Ran& ran) {
    if (!ran) throw ScriptBroken(ran.why);
  }
};

// The recording's end and the end a replay of it came to: equal when it went the same way.
struct End {
  int exitCode = 0;
  uint64_t point = 0, micros = 0, screen = 0, state = 0;
  bool operator==(const End&) const = default;
};

inline End RecordedEnd(const Replay& replay) {
  return {replay.exitCode, replay.endPoint, replay.endMicros, replay.screenDigest,
          replay.stateDigest};
}

// Plays replay on a fresh headless machine in the current folder; where it ended.
inline End PlayBack(const Replay& replay) {
  // The replay brings its own speed: the machine powers on without one, as the window's
  // windowless replay does.
  harness::PowerOn();
  SetStateDigest(&GameStateDigest);
  headless::PlayReplay(replay);
  try {
    // RunProgram's loop, but it gives up once the game has gone past the recording's end.
    StartUp();
    while (InputPoint() <= replay.endPoint) Game::Pass();
  } catch (const headless::ProgramEnded& ended) {
    return {ended.exitCode, InputPoint(), headless::Now(), ScreenDigest(), StateDigest()};
  } catch (const headless::ScriptExhausted&) {
  }
  // Still going, or waiting, past the recording's end: it went another way.
  return {-1, InputPoint(), headless::Now(), ScreenDigest(), StateDigest()};
}

}  // namespace scripted
