// What the session's two halves share: host_session.cpp (the host calls) and game_moves.cpp
// (saves, continuing, seeking and taking over, done at the program's rests).
#pragma once

#include <cstdint>
#include <string>

#include "session/command_line.h"
#include "session/host_session.h"
#include "session/replay.h"

namespace session_internal {

// --- host_session.cpp ---

HostBackend& Backend();
bool Virtual();
// The session's settings, and its mode, which the moves change (a replay handed over is live).
LaunchSettings& Settings();
void SetMode(SessionMode mode);
// The program ends here, whatever the backend's End does.
[[noreturn]] void EndHere(int exitCode, const std::string& output);
// One line on standard error and wherever the host shows replay lines.
void SayReplayLine(const std::string& line);
// A replay file read and checked against the data files, or refused (exit 2).
Replay LoadReplay(const std::string& path);
// The host's events taken in (the port's keys, the menu, a signal) and a frame if one is due.
void PollAndPresent(uint64_t now);
// The pacer starts afresh from where the machine stands: after a jump of the machine's time, or
// after playing at full speed.
void Reanchor();

// --- game_moves.cpp ---

// Reads what the command line starts from, before any window opens: a kept game to continue
// (the replay to play, its trailing switch-off or signal left out), a save to load, or a replay
// to seek in. A file that cannot be used is said in one line and the program ends with 2. True
// with replay set when a replay drives the machine from power-on.
bool ReadStart(const LaunchSettings& settings, Replay& replay);
// After power-on: the rests are the session's from now on, and the program starts from the
// state read, when there is one.
void InstallRests();
// The replay is played at full speed (continuing, seeking): no pacing, a picture now and then.
bool AtFullSpeed();
// Called at each look at real time while playing at full speed.
void FullSpeedTick(uint64_t now);
// Continuing: the replay's verdicts of its end (cut, past its end) are not said, since the
// game is handed over there; true when the session takes the replay's end itself.
bool TakesReplayEnd();
// The program ends: the checkpoints kept while its game was recorded go to the cache.
void CacheRecordedCheckpoints();
// A fresh run: no move asked for, nothing kept (the clock and the watcher stay).
void ResetGameMoves();

}  // namespace session_internal
