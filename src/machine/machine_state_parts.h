// Each driver's own part of the machine's state: what it keeps between two passes of the game.
//
// Every Restore reads what its Save wrote and refuses (through the reader) a value the driver
// could never hold; with apply false it only reads and checks, with apply true it puts the
// values in place as well. machine_state.cpp calls them in this order.
#pragma once

#include "machine/machine_state.h"

void SaveMachineTimeState(StateWriter& out);
// The machine's time the state holds.
uint64_t RestoreMachineTimeState(StateReader& in, bool apply);
// After the machine's time: the tick count's start is checked against it.
void SaveBiosClockState(StateWriter& out);
void RestoreBiosClockState(StateReader& in, bool apply, uint64_t machineMicros);
// The adapter's registers and ports.
void SaveVideoState(StateWriter& out);
void RestoreVideoState(StateReader& in, bool apply);
void SaveGraphicsState(StateWriter& out);
void RestoreGraphicsState(StateReader& in, bool apply);
void SaveMouseState(StateWriter& out);
void RestoreMouseState(StateReader& in, bool apply);
void SaveKeyboardState(StateWriter& out);
void RestoreKeyboardState(StateReader& in, bool apply);
// Display memory, in the mode the registers' part holds: after the parts of fixed size.
void SaveDisplayMemoryState(StateWriter& out);
void RestoreDisplayMemoryState(StateReader& in, bool apply);
// The picture the last mode set cleared away (a replay's last screen): last, being the largest.
void SaveLastPictureState(StateWriter& out);
void RestoreLastPictureState(StateReader& in, bool apply);
