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

// The player switched the wind to AUTO or MANUAL in this minute since GO.
struct WindMode {
  uint32_t minute = 0;
  bool autoWind = false;
  bool operator==(const WindMode&) const = default;
};

struct WindSchedule {
  std::vector<WindChange> changes;  // in order of their minutes, the first at minute 0
  bool thenAuto = false;  // after the last change the wind changes by itself, as AUTO does
  // The panel's mode as the player set it after GO, the last of each minute, in order of their
  // minutes: the same fire shows and blows it as the game did (the runs blow the changes only).
  std::vector<WindMode> modes;
};

// The wind a game's record kept, as its runs and its same fire are to blow it.
WindSchedule RecordedWind(const GameRecord& record, bool thenAuto);

// A schedule longer than a game's record keeps is no game's.
constexpr size_t kMostWindChanges = GameRecord::kMostWindChanges;
// The longest file of that many changes: its two head lines ("then fixed" the longer), then
// lines of at most "100000000 60 SE\n", 16 bytes, and a mode line for each order a record
// keeps, at most "100000000 MANUAL\n", 17 bytes; 246,308 bytes in all.
constexpr size_t kMostWindModes = GameRecord::kMostOrders;
constexpr size_t kMostWindScheduleBytes = 17 + 11 + kMostWindChanges * 16 + kMostWindModes * 17;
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
// The runs this many at least are asked for: with fewer, the lowest twentieth of them is no run
// at all, and no game can be told it saved anything.
constexpr int kLeastRunsForAVerdict = 32;

// What the player's orders changed, by the rule the report states in its own words: a saving
// only when the game burned less than all but a twentieth of the runs of other draws (at most
// 5% of them, rounded down, burned as much or less) and less than the same fire without
// orders; a loss the same way round; anything else lies within what chance does.
struct Verdict {
  enum Kind : uint8_t { Saved, NoDifference, Worse, CannotTell };
  Kind kind = CannotTell;
  int runs = 0;
  int burnedLess = 0;  // runs that burned less than the game
  int burnedMore = 0;  // runs that burned more
  int few = 0;  // the most runs that may burn as much as the game, or beyond it, for a verdict
  int64_t acres = 0;  // Saved: the runs' median less the game's acres; Worse: the game's less it
  std::string why;    // CannotTell: why
};
Verdict JudgeGame(const std::vector<int32_t>& runsAcres, int32_t playedAcres, bool sameFireRan,
                  int32_t sameFireAcres);

// The runs' figures against the game played: where it lies among them and what the player's
// orders changed, with the rule that says so.
std::string WhatIfSection(const WhatIfFigures& figures, int32_t playedAcres,
                          int32_t playedStructures);
// Puts section in place of the what-if part of a report; false when html has none. The game's
// own acres burned minute by minute, which the page holds, are drawn on the section's chart.
bool ReplaceWhatIfSection(std::string& html, const std::string& section);
// The page's note of the game's acres burned at each row of its record, for that chart, and
// what a reader takes back from a page (a minute and its acres a point; nothing from a page
// that has no such note or a damaged one).
struct PlayedPoint {
  uint32_t minute = 0;
  int32_t acres = 0;
};
std::string PlayedAcresMark(const std::vector<MinuteRow>& rows);
std::vector<PlayedPoint> ReadPlayedAcres(std::string_view html);
// The least, the median (the lower middle of an even count) and the most.
struct Range {
  int32_t least = 0, median = 0, most = 0;
};
Range RangeOf(std::vector<int32_t> values);

// A round top for an axis: 1, 2 or 5 times a power of ten, at least value.
long NiceTop(long value);
// Minutes since GO as the status bar counts them: "0:47", "day 2 0:07".
std::string MinuteText(uint32_t minute);

// Text safe inside HTML.
std::string Escape(std::string_view text);
// The RFC 4648 base64 of bytes, for a data: URL.
std::string Base64(std::string_view bytes);
// A PNG of image as the data: URL of an <img>.
std::string PngDataUrl(const IndexedImage& image);
