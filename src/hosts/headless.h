// The headless host: virtual time, input from a script of timed events, captured frames.
//
// Time moves only as a test says: Advance, a fixed quantum on every clock read, or a wait of
// the game (which jumps straight to its deadline, or to the next scripted event). Nothing is
// random: the time of day, and so every random seed, is fixed by the options.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/png_image.h"
#include "session/port_settings.h"
#include "session/replay.h"

namespace headless {

struct Options {
  uint64_t timeOfDayMicros = 8ull * 3600 * 1000000;  // 08:00:00
  uint64_t microsPerClockRead = 0;                   // virtual time each clock read costs
  bool mousePresent = true;
  bool audioDevicePresent = true;  // false: every sound is refused, as with no sound device
  // A wait that would pass this much virtual time from Start ends the run (a hang in a test).
  uint64_t virtualTimeLimitMicros = 24ull * 3600 * 1000000;
};

// A fresh machine: power-on state of every driver, time 0, an empty script.
void Start(const Options& options = {});

uint64_t Now();
void Advance(uint64_t micros);
void SetMicrosPerClockRead(uint64_t micros);

// Script of input events at virtual times (microseconds since Start); applied in order
// whenever the host pumps and their time has come.
void MoveMouse(uint64_t at, int x, int y);
void PressButton(uint64_t at, int button = 0);
void ReleaseButton(uint64_t at, int button = 0);
// A move, a press and, 50 ms later, the release.
void Click(uint64_t at, int x, int y);
void TypeKey(uint64_t at, uint8_t character);
void CloseWindow(uint64_t at);  // the window's close button: the program ends there and then
bool ScriptFinished();
// From now on the input comes from replay instead of the script, on its machine: its speed,
// its time of day and its sound card. Call right after Start.
void PlayReplay(const ::Replay& replay);
// The replay's verdict, as the window would say it, once it has one: the first minute that
// differed, its cut, its going past its recording's end, or how the program ended.
bool ReplayVerdictSeen(::ReplayVerdict& verdict);

// Thrown out of the game when it waits for input and the script has nothing more to give,
// or when virtual time passes the limit.
struct ScriptExhausted {
  uint64_t at;
};
// Thrown where the program would end; what it would have written to standard output.
struct ProgramEnded {
  int exitCode;
  std::string output;
};

// Sounds the game had played, in order: the file and the length the player computed. Each
// lets that much virtual time pass before the game goes on.
struct SoundRequest {
  std::string fileName;
  uint64_t lengthMicros;
  uint64_t startedAt;
};
const std::vector<SoundRequest>& SoundLog();

// The last report the game said it wrote since Start; "" when none.
const std::string& LastReportPath();

// The port's calls a window would answer (session/port.h), as the headless host answers them:
// each call is logged in words ("full screen on", "settings changed", "sound held", "sound
// goes on", "report opened", "screenshot", "watch NAME"), every save kept, and a save fails
// with saveError when it is set.
struct PortCalls {
  bool fullscreen = false;
  std::vector<std::string> calls;
  std::vector<std::string> replays;  // what LastReplays gives
  std::vector<::PortSettings> saved;
  std::string saveError;
};
PortCalls& Port();

// Frames: what the monitor would show (pointer composed) as colour values 0..255.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row by row
  uint32_t colours[256] = {};   // 0xRRGGBB of each value
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Frame CaptureFrame();
int FramesPresented();  // frames the host would have shown so far
// An indexed PNG of the frame with its colours.
bool WriteFramePng(const Frame& frame, const std::string& path);
// The frame as a picture of the 16 colours the game's screen has.
IndexedImage CapturePicture();

}  // namespace headless
