// Ending the program from anywhere: one call that closes the host, writes the message and exits.
#pragma once

#include <string>

// output is written to standard output after the window has closed; "" writes nothing.
[[noreturn]] void EndProgram(int exitCode, const std::string& output);

// What the program says at its end whoever ends it (EXIT, the close button, a signal): given
// by the program (the report's figures), "" when none is set.
void SetProgramEnding(std::string (*ending)());
std::string ProgramEndingText();

// SIGTERM (a logout), SIGINT (Ctrl-C in the terminal) and SIGHUP (the terminal closed) only
// note that they came: a host looks at each input point and ends the program there as its EXIT
// would, then with the signal itself.
void CatchEndingSignals();
// The signal that came, 0 when none.
int EndingSignal();
// After the clean shut-down: the signal again with its default action, so that whoever started
// the program sees it end by that signal. Returns only for no signal.
void RaiseEndingSignal();
