// The boundary between the emulated machine and the real one: the calls the machine makes.
//
// They are answered by the program's session (session/host_session), once, over the one host
// linked into the program: hosts/sdl (the real window), hosts/headless (tests and tools) or
// hosts/web (the page). Everything the game cannot decide by itself (time, input, the time of
// day that seeds the random generator) enters through these calls, so a recorded stream of what
// they answered could replay a game exactly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// Local time of day in microseconds since midnight. The BIOS tick count starts from it and
// every new simulation seeds its random generator from it.
uint64_t TimeOfDayMicros();

// Takes in window-system events (feeding the mouse and keyboard drivers) and presents a frame
// when one is due. Cheap enough to call on every main-loop pass: it asks the window system at
// most every few milliseconds. A host that keeps the machine in step with real time sleeps
// here while the machine's time (machine_time.h) is ahead.
void Pump();

// Lets the machine's time pass to deadline (machine microseconds), pumping meanwhile. Used by
// every wait that must let time pass: tick delays, a playing sound, the vertical retrace.
void WaitUntil(uint64_t deadlineMicros);

// Like WaitUntil, but returns as soon as an input event has arrived, at the machine's time it
// arrived. Used while the game has nothing to do but wait for the player.
void WaitForInput(uint64_t deadlineMicros);

// Returns at the start of the machine's next frame, once it is shown: the vertical retrace.
void WaitForFrame();

// Sound. wav is a complete WAV file that the platform has already checked and rewritten with
// exact sizes; fileName and lengthMicros (as the platform computed it) are for the record.
// Starts it at once, ending whatever still played; false when nothing can be heard (no audio
// device, or the host cannot convert it), and then nothing plays. The machine waits out the
// sound's length itself.
bool StartSound(const std::string& fileName, const uint8_t* wav, size_t size,
                uint64_t lengthMicros);
// Silences the sound at once (a sound that overstays its length).
void StopSound();

// Closes the host, writes output to standard output and ends the program with exitCode.
[[noreturn]] void Exit(int exitCode, const std::string& output);

}  // namespace host
