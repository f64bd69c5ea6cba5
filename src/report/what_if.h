// What the fire would have done without the player: the game's wind as the what-if runs blow
// it, and the part of a report that their figures fill in once they are done.
//
// The game writes the report at once with this part still open, and starts the fire runner,
// which burns the same fire again on several seeds in processes of its own and then rewrites
// only this part of the report: the game never waits for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/game_record.h"
#include "session/png_image.h"

struct WindSchedule {
  std::vector<WindChange> changes;  // in order of their minutes, the first at minute 0
  bool thenAuto = false;  // after the last change the wind changes by itself, as AUTO does
};

// A schedule longer than a game's record keeps is no game's.
constexpr size_t kMostWindChanges = GameRecord::kMostWindChanges;
// The longest file of that many changes: its two head lines ("then fixed" the longer), then
// lines of at most "100000000 60 SE\n", 16 bytes; 161,308 bytes in all.
constexpr size_t kMostWindScheduleBytes = 17 + 11 + kMostWindChanges * 16;
// A report as the game writes it: two screens of at most 300 kB each as base64, a chart of
// 1440 rows, 5000 orders of about 200 bytes and the what-if part come to under 3 MB; a reader
// takes up to 16 MB of it.
constexpr size_t kMostReportBytes = 16u << 20;

// A few lines of text; the reader takes nothing but a whole, well-formed schedule (it comes
// from a file that anyone could have written).
std::string WriteWindSchedule(const WindSchedule& schedule);
bool ReadWindSchedule(std::string_view text, WindSchedule& schedule, std::string& error);

struct WhatIfFigures {
  int runs = 0;
  long minutes = -1;        // the runs stopped at this minute, as the game did; -1: they burned out
  bool sameMoment = false;  // stopped at the moment of machine time the game ended, in minute
  std::vector<int32_t> acresBurned;     // one a run
  std::vector<int32_t> structuresLost;  // one a run
  IndexedImage picture;                 // where the runs burned, with its legend; may be empty
  // Each run's acres burned at each minute since GO (a row a minute, as far as it burned), for
  // the chart's median and central band.
  std::vector<std::vector<int32_t>> acresByMinute;
  // The same fire without the player's orders: the game's own start, wind and random draws,
  // the crews and tankers left at home. sameFireRan false: it could not be burned (why).
  bool sameFireRan = false;
  std::string sameFireWhy;
  int32_t sameFireAcres = 0;
  int32_t sameFireStructures = 0;
  std::vector<int32_t> sameFireAcresByMinute;
  IndexedImage sameFireScar;  // the map where that fire burned
};

// What only the part still waiting for its runs holds.
constexpr std::string_view kPendingMark = "<section id=\"what-if\" class=\"pending\">";

// The part of the report that says the runs are still being computed, and reloads the page
// until they are, or until ten minutes after writtenAtMillis (since 1970) they have not been.
std::string PendingWhatIfSection(long long writtenAtMillis);
// The part that says why there are no runs.
std::string MissingWhatIfSection(const std::string& why);
// The runs' figures against the game played: what the player saved.
std::string WhatIfSection(const WhatIfFigures& figures, int32_t playedAcres,
                          int32_t playedStructures);
// Puts section in place of the what-if part of a report; false when html has none.
bool ReplaceWhatIfSection(std::string& html, const std::string& section);
// The least, the median (the lower middle of an even count) and the most.
struct Range {
  int32_t least = 0, median = 0, most = 0;
};
Range RangeOf(std::vector<int32_t> values);

// Text safe inside HTML.
std::string Escape(std::string_view text);
// The RFC 4648 base64 of bytes, for a data: URL.
std::string Base64(std::string_view bytes);
// A PNG of image as the data: URL of an <img>.
std::string PngDataUrl(const IndexedImage& image);
