// What drives the headless game from outside, for the tests, the tools and the monkey alike.
//
// Power-on and the title, passes of the main loop run until a state with a limit in machine
// time, presses and clicks on the controls by name, keys, and the screen read back as text and
// as a picture. Nothing here waits for wall time: a run ends when the game reaches the state,
// when machine time reaches the limit, or when machine time stands still.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "tests/harness/aim.h"
#include "tests/harness/screen_text.h"

namespace harness {

constexpr uint64_t kMilli = 1000;
constexpr uint64_t kSecond = 1000 * kMilli;
constexpr uint8_t kCtrlQ = 17;

// A fresh machine and a game state as the program finds it before its first line runs.
void PowerOn(const headless::Options& options = {});

// A key while the title picture fades in: it ends the title wait as soon as the fade is done.
// Keys typed before the picture is shown are flushed, so it must come after the start.
constexpr uint64_t kTitleKeyAt = 500 * kMilli;
void PassTheTitle();

// After PowerOn: the title passed by a key and the program's start-up run to the set-up screen.
// A pointer move to `pointer` at `keepOpenUntil` keeps the script open that long, since a wait
// for input with nothing ahead in the script is taken for a hung game.
void StartToTheSetUpScreen(ControlPoint pointer, uint64_t keepOpenUntil);

// How a pass is taken. A test looks at the game as the main loop's pass left it, an ending
// included; a whole program played (a recording, the monkey) ends where RunProgram ends it.
enum class Passes { MainLoop, Program };

// ShutDown, which ends the program, when RunProgram would leave its loop.
void EndWhereTheProgramEnds();
void TakePass(Passes how = Passes::MainLoop);

// What a run of passes came to: the state it waited for, or what stopped it, in one line.
struct Ran {
  bool reached = false;
  uint64_t passes = 0;
  std::string why;
  explicit operator bool() const { return reached; }
};

// So many passes in a row with machine time standing still is a game that no longer waits for
// anything: no state of a running game takes that long to come.
constexpr uint64_t kStillPasses = 100'000;

// Passes until done() holds, looked at before every pass; stops without it once machine time
// has moved on by withinMicros, or has stood still for kStillPasses passes.
Ran RunUntil(const std::function<bool()>& done, uint64_t withinMicros,
             Passes how = Passes::MainLoop);
// Passes until machine time has moved on by micros.
Ran RunFor(uint64_t micros, Passes how = Passes::MainLoop);

// The whole program run as RunProgram runs it, to its end: how it ended, or what stopped it
// first, in one line (it waited for input the script no longer held).
struct ProgramRun {
  bool ended = false;
  headless::ProgramEnded end{};
  std::string why;
};
ProgramRun RunTheProgram();

// Where a click on the control is aimed: the middle of the part of its box the pointer can
// reach now (an open options row holds it to the right of the panel), else the box's middle.
ControlPoint AimAt(Control c);

// A press at (x, y), or at the middle of the control's box, as the main loop hands it over to
// the dispatch: no pointer and no pass.
void Press(int x, int y);
void Press(Control c);

// A press and release through the pointer 20 ms from now, the button held 50 ms; when the
// press is due.
uint64_t ScheduleClick(int x, int y);

// A click, and the passes up to the one in which the main loop takes the press at (x, y); a
// click the game never takes within a minute of machine time says so.
Ran ClickAt(int x, int y);
Ran ClickAt(Control c);

// A script's click: the passes until just after the release, and one more, so the click is
// taken or refused by then; always the same passes for the same game, as a recording needs.
// It fails only where machine time stands still.
Ran ClickThrough(int x, int y, Passes how);
// A key typed 20 ms from now, and the passes until just after it, and one more.
Ran TypeKey(uint8_t character, Passes how);

// The whole screen's colour indices, row by row.
std::vector<uint8_t> Screen();
// The pixels of a block as rows of hex digits, one digit a pixel.
std::vector<std::string> Picture(int x, int y, int width, int height);
// What the monitor shows now, the pointer included, as a PNG file.
bool SaveFrame(const std::string& path);

}  // namespace harness
