// Ending the program from anywhere: one call that closes the host, writes the message and exits.
#pragma once

#include <string>

// output is written to standard output after the window has closed; "" writes nothing.
[[noreturn]] void EndProgram(int exitCode, const std::string& output);
