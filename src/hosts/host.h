// What the program asks of its host besides the machine's calls: opening it and closing it.
#pragma once

#include "machine/backend.h"
#include "session/command_line.h"
#include "session/report_written.h"

namespace host {

// Opens the host (the window and its renderer) before anything is shown, powers the machine on
// and starts its recording or its replay, as the settings say. Called once by main.
void Start(const LaunchSettings& settings = {});

// Closes the host; the picture disappears. Safe to call more than once.
void Stop();

}  // namespace host
