// The few calls of the session's moves (saves, continuing, seeking) that the program and the
// tests make without the rest of the session: the game's clock, and a watcher of each move.
#pragma once

#include <cstdint>

#include "session/replay.h"

// The game's clock, as the status bar shows it (false before there is one), given by the
// program: the moves count their minutes by it.
void SetSessionGameClock(bool (*clock)(GameClock&));
// What the moves have just done, at the rest where it was done, for a test to look at the game
// there (the state put in place, the minute sought).
enum class GameMove : uint8_t { StartedFromState, Saved, Loaded, Sought, HandedOver, TakenOver };
void WatchGameMoves(void (*watcher)(GameMove move));
