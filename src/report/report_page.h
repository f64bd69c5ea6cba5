// What a game's report says: everything gathered when the game ended, as the HTML page and as
// the few lines the program prints at its end.
#pragma once

#include <cstdint>
#include <string>

#include "report/game_record.h"

// Everything one report shows, gathered when the game ends.
struct GameReport {
  GameRecord record;
  IndexedImage endScreen;
  GameEnd end = GameEnd::FireOut;
  MinuteRow final;
  uint64_t runningMicros = 0;  // machine time the simulation ran from GO to the end
  std::string when;            // the local date and time the report was written, as people read it
  // The replay the game is recorded in, "" when none; for the commands that watch it again.
  std::string replayPath;
  // Played on the page: its replay is in the page's own storage, out of any shell's reach.
  bool playedOnPage = false;
  // The game went on from another moment: continued, taken over from a replay, or loaded from
  // a save; the minute since GO it went on from, and in what words.
  bool wentOn = false;
  uint32_t wentOnMinute = 0;
  std::string wentOnHow;
};

// Text a shell takes as one word, whatever it holds: 'it'\''s'.
std::string ShellQuoted(const std::string& text);

// The whole HTML page, its what-if part as given.
std::string ReportHtml(const GameReport& report, const std::string& whatIfSection);
// The same figures in a few lines, for standard output at the program's end.
std::string ReportText(const GameReport& report, const std::string& path);

// HIGH, NORMAL or LOW: the humidity as the options panel names it.
const char* HumidityName(uint8_t humidity);
