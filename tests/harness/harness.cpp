// What drives the headless game from outside: power-on, passes run until a state, presses, keys.
#include "tests/harness/harness.h"

#include <algorithm>

#include "machine/graphics.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "shell/dispatch.h"
#include "shell/program.h"

namespace harness {

namespace {

// Integer division cuts to tenths and never rounds up: 5,000,000 microseconds give 50 tenths and
// "5.0 s", 1,990,000 give 19 and "1.9 s".
std::string Seconds(uint64_t micros) {
  const uint64_t tenths = micros / (kSecond / 10);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
}

}  // namespace

void PowerOn(const headless::Options& options) {
  headless::Start(options);
  ResetGameState();
}

void PassTheTitle() {
  headless::TypeKey(kTitleKeyAt, ' ');
}

void StartToTheSetUpScreen(ControlPoint pointer, uint64_t keepOpenUntil) {
  PassTheTitle();
  // Both inputs must be in the script before StartUp, because the title wait happens inside it and
  // nothing can be added while it runs.
  headless::MoveMouse(keepOpenUntil, pointer.x, pointer.y);
  StartUp();
}

void EndWhereTheProgramEnds() {
  if (game.exitRequested || game.mapMissing) ShutDown();
}

void TakePass(Passes how) {
  MainLoopPass();
  // When the program is over, ShutDown leaves by throwing headless::ProgramEnded, which passes up
  // through RunUntil and its callers, so they return no Ran.
  if (how == Passes::Program) EndWhereTheProgramEnds();
}

Ran RunUntil(const std::function<bool()>& done, uint64_t withinMicros, Passes how) {
  const uint64_t start = headless::Now();
  Ran ran;
  uint64_t still = 0, seen = start;
  while (!done()) {
    const uint64_t now = headless::Now();
    // done() is asked before this limit, so a state brought by the very pass that overran the
    // limit still counts as reached. RunFor depends on that order, as its goal and its limit are
    // the same span.
    if (now - start >= withinMicros) {
      ran.why = "not within " + Seconds(withinMicros) + " of machine time (" +
                std::to_string(ran.passes) + " passes)";
      return ran;
    }
    // Any movement of machine time sets the count back to 0, so a slow game is stopped by the
    // limit above and only a frozen clock gets to kStillPasses.
    still = now == seen ? still + 1 : 0;
    seen = now;
    if (still >= kStillPasses) {
      ran.why = "machine time stood still at " + Seconds(now) + " for " + std::to_string(still) +
                " passes";
      return ran;
    }
    TakePass(how);
    ++ran.passes;
  }
  ran.reached = true;
  return ran;
}

Ran RunFor(uint64_t micros, Passes how) {
  const uint64_t until = headless::Now() + micros;
  return RunUntil([until] { return headless::Now() >= until; }, micros, how);
}

ProgramRun RunTheProgram() {
  ProgramRun run;
  try {
    RunProgram();
  } catch (const headless::ProgramEnded& ended) {
    run.ended = true;
    run.end = ended;
  } catch (const headless::ScriptExhausted& exhausted) {
    run.why = "the program waited for input at " + Seconds(exhausted.at) +
              " of machine time, past the end of its script";
  }
  return run;
}

ControlPoint AimAt(Control c) {
  const MouseRangeBox reach = MouseRange();
  return AimWithin(c, {reach.xMin, reach.xMax, reach.yMin, reach.yMax});
}

void Press(int x, int y) {
  // The dispatch takes the press from these two fields, so they are set before the call and keep
  // the point afterwards.
  game.clickX = static_cast<int16_t>(x);
  game.clickY = static_cast<int16_t>(y);
  DispatchClick();
}

void Press(Control c) {
  const ControlPoint p = ControlCentre(c);
  Press(p.x, p.y);
}

uint64_t ScheduleClick(int x, int y) {
  const uint64_t at = headless::Now() + 20 * kMilli;
  headless::Click(at, x, y);
  return at;
}

Ran ClickAt(int x, int y) {
  // A click is taken at the first pass after it; a game that never takes it must fail the
  // caller within a minute, not spin on until the script's far end hours of machine time later.
  game.clickX = game.clickY = -1;
  // The fields were set to -1 first because an earlier press at the same point would satisfy the
  // condition below before this click had come.
  ScheduleClick(x, y);
  // Both coordinates must match exactly: if the pointer is stopped short of (x, y), the press is
  // seen elsewhere and the run goes on to its limit.
  Ran ran = RunUntil([x, y] { return game.clickX == x && game.clickY == y; }, 60 * kSecond);
  if (!ran)
    ran.why = "the click at " + std::to_string(x) + "," + std::to_string(y) +
              " was not taken: " + ran.why;
  return ran;
}

Ran ClickAt(Control c) {
  const ControlPoint p = AimAt(c);
  return ClickAt(p.x, p.y);
}

Ran ClickThrough(int x, int y, Passes how) {
  const uint64_t at = ScheduleClick(x, y);
  // Counted from scheduling, the press is due at 20 ms, the release at 70 and the run ends at 80.
  // Taking Now() off again allows for machine time that has passed since then.
  Ran ran = RunFor(at + 60 * kMilli - headless::Now(), how);
  // The pass that carried time past the release may have read its input before that, so one more
  // pass lets the game see it.
  if (ran) TakePass(how);
  return ran;
}

Ran TypeKey(uint8_t character, Passes how) {
  const uint64_t at = headless::Now() + 20 * kMilli;
  headless::TypeKey(at, character);
  // The key is due at 20 ms and the run ends at 30, with the further pass for the same reason as
  // in ClickThrough.
  Ran ran = RunFor(at + 10 * kMilli - headless::Now(), how);
  if (ran) TakePass(how);
  return ran;
}

std::vector<uint8_t> Screen() {
  std::vector<uint8_t> pixels;
  pixels.reserve(static_cast<size_t>(kScreenWidth) * kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    pixels.insert(pixels.end(), videoMemory[y], videoMemory[y] + kScreenWidth);
  }
  return pixels;
}

std::vector<std::string> Picture(int x, int y, int width, int height) {
  std::vector<std::string> rows;
  for (int r = 0; r < height; ++r) {
    std::string row;
    // The colour index picks the digit, so it must lie in 0 to 15: 10 gives 'a'.
    for (int c = 0; c < width; ++c) row += "0123456789abcdef"[GetPixel(x + c, y + r)];
    rows.push_back(row);
  }
  return rows;
}

std::string ReadText(int x, int y, int count, uint8_t colour) {
  // The pixel reader as first argument selects the template in screen_text.h, so this is no call
  // to itself.
  return ReadText([](int px, int py) { return GetPixel(px, py); }, x, y, count, colour);
}

bool SaveFrame(const std::string& path) {
  return headless::WriteFramePng(headless::CaptureFrame(), path);
}

}  // namespace harness
