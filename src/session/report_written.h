// The host hears of each report written: declared here so that the report, which sits beside
// the game, tells it without reaching up to the hosts.
#pragma once

#include <string>

namespace host {

// A report of a game has been written to path (a self-contained HTML file). The window keeps it
// for the key that opens the last report in the desktop's browser; the page offers it as a
// download; the headless host only remembers it.
void ReportWritten(const std::string& path);

}  // namespace host
