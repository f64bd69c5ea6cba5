// The port's few pages of help for a new player, as the menu shows them.
#pragma once

#include <string>
#include <vector>

#include "session/port_keys.h"

// A page: its title and its lines, each at most kHelpLineWidth characters (a blank line is a
// gap), at most kHelpPageLines of them, so that a page fits a phone's picture. A title leaves
// room beside it for the page's number, " (3/7)".
constexpr int kHelpLineWidth = 44;
constexpr int kHelpPageLines = 14;
struct HelpPage {
  std::string title;
  std::vector<std::string> lines;
};

// The pages, naming the port's keys as the player has chosen them and the folders where this
// run keeps replays and reports ("" when it keeps none: the page says so).
std::vector<HelpPage> HowToPlay(const PortKeys& keys, const std::string& replayFolder,
                                const std::string& reportFolder);
