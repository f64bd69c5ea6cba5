// The wind schedule's file and the what-if part of a report.
#include "report/what_if.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>

#include "report/burn_probability.h"
#include "session/png_writer.h"

namespace {

// Turns a game's wind into a small text schedule and back, and builds the part of the HTML report
// that sets a finished game against runs of the same fire without orders. RecordedWind gathers the
// wind from a game record, WriteWindSchedule puts it in lines, and ReadWindSchedule accepts that
// form strictly. On the page, PendingWhatIfSection holds the place until ReplaceWhatIfSection
// swaps in the text of WhatIfSection or MissingWhatIfSection, finding the spot by a pair of marker
// comments. The player's own curve takes a second path: PlayedAcresMark writes its points as a
// hidden comment, and ReplaceWhatIfSection reads them back and draws them into the chart, using
// the scale it finds there.
constexpr std::string_view kScheduleMagic = "WILDBLAZE WIND 1";
// Each section built here starts with this marker and ends with the next one. ReplaceWhatIfSection
// searches a page for the exact text, so changing either one leaves pages already written
// unfillable.
constexpr std::string_view kBegin = "<!-- what-if -->";
constexpr std::string_view kEnd = "<!-- /what-if -->";

// Cuts one line off the front of text, without its newline. A remainder with no newline returns
// false and stays in text, which is how ReadWindSchedule tells a cut-off last line from a proper
// end.
bool NextLine(std::string_view& text, std::string_view& line) {
  if (text.empty()) return false;
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;  // every line ends with a newline
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// Written as the game writes them: no sign, no leading zero.
bool Number(std::string_view text, long low, long high, long& value) {
  // "0" passes, while "", "-3", "+3" and "07" stop here, since from_chars alone would take "-3"
  // and "07".
  if (text.empty() || text[0] < '0' || text[0] > '9' || (text.size() > 1 && text[0] == '0')) {
    return false;
  }
  // The end pointer must reach the end of the text, so "12x" fails although from_chars reads 12
  // from it. A number too large for a long comes back as an error, not as a wrapped value.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() &&
         value >= low && value <= high;
}

// Compares with the same names WriteWindSchedule prints, so what is written reads back to the same
// number from 0 to 7. The match is exact, and direction is left alone when no name fits.
bool Direction(std::string_view text, uint8_t& direction) {
  for (uint8_t d = 0; d < 8; ++d) {
    if (text == WindFromName(d)) {
      direction = d;
      return true;
    }
  }
  return false;
}

}  // namespace

// The starting wind changes come from the record as they are; the modes are picked out of its
// orders. Other kinds of order are skipped.
WindSchedule RecordedWind(const GameRecord& record, bool thenAuto) {
  WindSchedule schedule{record.Wind(), thenAuto, {}};
  for (const Order& order : record.Orders()) {
    if (order.kind != OrderKind::WindAuto && order.kind != OrderKind::WindManual) continue;
    const WindMode mode{order.minute, order.kind == OrderKind::WindAuto};
    // Switched twice within a minute: the fire of the minutes after blew in the later mode.
    if (!schedule.modes.empty() && schedule.modes.back().minute == mode.minute) {
      // Replacing the entry also keeps the minutes strictly rising, which ReadWindSchedule
      // demands: MANUAL and then AUTO in minute 12 leave the single line "12 AUTO". Just the last
      // entry is compared, so this counts on orders standing in order of time.
      schedule.modes.back() = mode;
    } else {
      schedule.modes.push_back(mode);
    }
  }
  return schedule;
}

// The order of the parts is fixed by the reader: magic line, what follows the schedule, changes,
// then modes. Nothing is checked here, so a schedule without a change at minute 0 is written but
// refused when read.
std::string WriteWindSchedule(const WindSchedule& schedule) {
  std::string text(kScheduleMagic);
  text += schedule.thenAuto ? "\nthen auto\n" : "\nthen fixed\n";
  for (const WindChange& change : schedule.changes) {
    text += std::to_string(change.minute) + " " + std::to_string(change.speed) + " " +
            WindFromName(change.direction) + "\n";
  }
  for (const WindMode& mode : schedule.modes) {
    text += std::to_string(mode.minute) + (mode.autoWind ? " AUTO\n" : " MANUAL\n");
  }
  return text;
}

bool ReadWindSchedule(std::string_view text, WindSchedule& schedule, std::string& error) {
  // Everything is read into a local schedule and moved out at the very end, so on failure the
  // caller's schedule keeps its old content and just error is set.
  WindSchedule read;
  std::string_view line;
  if (!NextLine(text, line) || line != kScheduleMagic) {
    error = "not a wind schedule";
    return false;
  }
  if (!NextLine(text, line) || (line != "then auto" && line != "then fixed")) {
    error = "line 2 must say 'then auto' or 'then fixed'";
    return false;
  }
  read.thenAuto = line == "then auto";
  // Counting starts at 3 because the two header lines are already taken; the number goes into the
  // messages as the line a reader of the file would count.
  for (int number = 3; NextLine(text, line); ++number) {
    // Whatever follows the first space decides the kind of line: "30 AUTO" gives the word "AUTO",
    // while "0 12 " and a direction gives the rest from "12" on and is read as a change. A line
    // with no space gives an empty word and fails below as a change.
    const size_t first = line.find(' ');
    // A mode line: "MINUTE AUTO" or "MINUTE MANUAL", after the changes.
    const std::string_view word =
        first == std::string_view::npos ? std::string_view() : line.substr(first + 1);
    if (word == "AUTO" || word == "MANUAL") {
      long minute = 0;
      if (!Number(line.substr(0, first), 0, 100'000'000, minute)) {
        error = "line " + std::to_string(number) + " is not 'MINUTE AUTO' or 'MINUTE MANUAL'";
        return false;
      }
      // Equal minutes are refused as well as falling ones, so at one minute there is one mode at
      // most.
      if (!read.modes.empty() && minute <= static_cast<long>(read.modes.back().minute)) {
        error = "line " + std::to_string(number) + ": the modes' minutes rise";
        return false;
      }
      if (read.modes.size() == kMostWindModes) {
        error = "more than " + std::to_string(kMostWindModes) + " changes of the wind's mode";
        return false;
      }
      read.modes.push_back({static_cast<uint32_t>(minute), word == "AUTO"});
      continue;
    }
    // Once a mode has been read, a change line is an error even if its minute would fit.
    if (!read.modes.empty()) {
      error = "line " + std::to_string(number) + ": the changes come before the modes";
      return false;
    }
    // Without this test a missing first space would make first + 1 wrap round to 0 and search from
    // the start of the line. With it, second is npos too, and the condition below stops before it
    // cuts any piece.
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    long minute = 0, speed = 0;
    uint8_t direction = 0;
    // In "90 12 " and a direction, first is 2 and second is 5, so the middle piece is 5 - 2 - 1 =
    // 2 characters, "12". The direction takes all the rest of the line, so a fourth word or a
    // trailing space fails the match.
    if (second == std::string_view::npos ||
        !Number(line.substr(0, first), 0, 100'000'000, minute) ||
        !Number(line.substr(first + 1, second - first - 1), 1, 60, speed) ||
        !Direction(line.substr(second + 1), direction)) {
      error = "line " + std::to_string(number) + " is not 'MINUTE KNOTS FROM'";
      return false;
    }
    // The first change must be at minute 0, so there is a wind from the start; later ones must lie
    // strictly after the one before.
    const bool inOrder =
        read.changes.empty() ? minute == 0 : minute > static_cast<long>(read.changes.back().minute);
    if (!inOrder) {
      error = "line " + std::to_string(number) + ": the minutes start at 0 and rise";
      return false;
    }
    if (read.changes.size() == kMostWindChanges) {
      error = "more than " + std::to_string(kMostWindChanges) + " changes of the wind";
      return false;
    }
    // The casts lose nothing: Number has held the minute to 100,000,000 and the speed to 1 to 60.
    read.changes.push_back({static_cast<uint32_t>(minute), static_cast<uint8_t>(speed), direction});
  }
  // The loop ends either with the text used up or at a last piece lacking its newline. Such a
  // piece may have been cut short, so the whole schedule is refused.
  if (!text.empty()) {
    error = "the last line has no end";
    return false;
  }
  // Reached by a file with no more than its two header lines, and by one that has modes but no
  // changes.
  if (read.changes.empty()) {
    error = "no wind at minute 0";
    return false;
  }
  schedule = std::move(read);
  return true;
}

// Works character by character, so the ampersands it adds are not escaped again. An apostrophe
// passes through unchanged, which suits element text and attributes in double quotes.
std::string Escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Takes its own copy because it sorts. With an even count the median is the lower of the middle
// two, so it is always a figure some run had: of 32 values index 15, the 16th, the same rank
// BandChart draws. No values give a default Range.
Range RangeOf(std::vector<int32_t> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.front(), values[(values.size() - 1) / 2], values.back()};
}

// The time must be in milliseconds since the Unix epoch, as the script compares it with
// Date.now(). Each reload runs the script afresh; the sections that replace this one carry no
// script, so the reloading stops once the page is filled.
std::string PendingWhatIfSection(long long writtenAtMillis) {
  // The runs take seconds; a page still waiting ten minutes on says so instead of waiting for
  // ever, since a run that died can no longer fill it in.
  return std::string(kBegin) + "\n" + std::string(kPendingMark) +
         "<h2>Without you</h2>\n"
         "<p id=\"what-if-wait\">The same fire is burning again without a single order, on 32 "
         "other draws of chance and on your game's own: still being computed. This page looks "
         "again every five seconds.</p>\n"
         "<script>if (Date.now() - " +
         std::to_string(writtenAtMillis) +
         " < 600000) { setTimeout(function () { location.reload(); }, 5000); } else { "
         "document.getElementById('what-if-wait').textContent = 'The runs without you have not "
         "finished ten minutes after the game: they have failed, and this part stays empty.'; "
         "}</script>\n</section>\n" +
         std::string(kEnd);
}

// Takes the place of the pending section when there are no figures to show. It keeps the same two
// markers, and the reason is escaped because it is free text.
std::string MissingWhatIfSection(const std::string& why) {
  return std::string(kBegin) +
         "\n<section id=\"what-if\" class=\"missing\"><h2>Without you</h2>\n<p>" + Escape(why) +
         "</p>\n</section>\n" + std::string(kEnd);
}

// Finds the smallest 1, 2 or 5 times a power of ten that is not below value: 37 tries 1, 2, 5, 10,
// 20 and gives 50. Zero and below give 1, so callers may divide by the result or step by it.
long NiceTop(long value) {
  long step = 1;
  while (true) {
    for (const long m : {1L, 2L, 5L}) {
      if (m * step >= value) return std::max(1L, m * step);
    }
    step *= 10;
  }
}

// Days count from 1 and show from the second day on: 90 gives "1:30", and 1530 gives "day 2 1:30".
std::string MinuteText(uint32_t minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", minute % 1440 / 60, minute % 60);
  return minute >= 1440 ? "day " + std::to_string(minute / 1440 + 1) + " " + text : text;
}

// Weighs the game first against the runs of other draws, then against the same fire without
// orders. A saving or a loss needs both to agree. RuleText tells the reader this rule in words, so
// the two have to change together.
Verdict JudgeGame(const std::vector<int32_t>& runsAcres, int32_t playedAcres, bool sameFireRan,
                  int32_t sameFireAcres) {
  Verdict verdict;
  verdict.runs = static_cast<int>(runsAcres.size());
  const Rank rank = RankAmong(playedAcres, runsAcres);
  verdict.burnedLess = rank.below;
  verdict.burnedMore = rank.above;
  // A twentieth, rounded down: of 32 runs one may burn as much as the game or less and it still
  // lies below the runs. A run that burned as much counts against a saving and against a loss
  // alike, so a game equal to every run is in the middle of them.
  verdict.few = verdict.runs / 20;
  // Runs less those that burned more are the runs that burned as much as the game or less. With 32
  // runs and few at 1, 31 runs above the game make it lowest, and 30 do not.
  const bool lowest = verdict.runs - verdict.burnedMore <= verdict.few;
  const bool highest = verdict.runs - verdict.burnedLess <= verdict.few;
  if (verdict.runs < kLeastRunsForAVerdict) {
    verdict.why = "only " + std::to_string(verdict.runs) +
                  " runs of other draws were burned, and " + std::to_string(kLeastRunsForAVerdict) +
                  " are needed";
  } else if (lowest == highest) {
    // This stands before the test of the same fire, so a game in the middle of the runs gets its
    // answer even when the same fire could not be burned.
    verdict.kind = Verdict::NoDifference;  // within the runs, or every run burned the same
  } else if (!sameFireRan) {
    verdict.why = "the same fire without your orders could not be burned";
  } else if (lowest && playedAcres < sameFireAcres) {
    // How much: against the runs' median, what the fire does without orders on most draws.
    // The same fire is one draw: without the orders its own spread draws another way from
    // the generator than the game's did, so it only has to agree.
    verdict.kind = Verdict::Saved;
    // Widened before subtracting, so the difference cannot overflow 32 bits. It is above zero
    // here, since a game this low lies under the median: a median of 500 against 120 played gives
    // 380.
    verdict.acres = static_cast<int64_t>(RangeOf(runsAcres).median) - playedAcres;
  } else if (highest && playedAcres > sameFireAcres) {
    // The mirror of the saving: near the top of the runs and also above the same fire, with the
    // median now taken from the game's acres.
    verdict.kind = Verdict::Worse;
    verdict.acres = static_cast<int64_t>(playedAcres) - RangeOf(runsAcres).median;
  } else {
    // Among the lowest runs, and yet the same draws without orders burned no more: the fire
    // was a small one by chance, not by the player.
    verdict.kind = Verdict::NoDifference;
  }
  return verdict;
}

namespace {

std::string Plural(int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "your game burned less than 30 of 32 runs, more than 1, as much as 1".
std::string RankText(const Verdict& v) {
  const int same = v.runs - v.burnedLess - v.burnedMore;
  std::string text = "Your game burned less than " + std::to_string(v.burnedMore) + " of the " +
                     std::to_string(v.runs) + " runs of other draws and more than " +
                     std::to_string(v.burnedLess);
  if (same > 0) text += "; " + Plural(same, "run", "runs") + " burned as much";
  return text + ".";
}

std::string VerdictText(const Verdict& v) {
  switch (v.kind) {
    case Verdict::Saved:
      return "<p class=\"verdict saved\">Your crews and tankers saved about <strong>" +
             Plural(v.acres, "acre", "acres") +
             "</strong>: the median of the runs without orders burned that much more, and the "
             "same fire without your orders more too.</p>\n";
    case Verdict::Worse:
      return "<p class=\"verdict worse\">The fire did worse than it would have without your "
             "orders: <strong>" +
             Plural(v.acres, "acre", "acres") +
             "</strong> more than the median of the runs without orders, and more than the "
             "same fire with the crews and tankers left at home.</p>\n";
    case Verdict::NoDifference:
      return "<p class=\"verdict none\">No difference that chance would not explain.</p>\n";
    case Verdict::CannotTell:
      break;
  }
  // Reached for CannotTell. The reason gets its full stop here, so JudgeGame's texts end without
  // one.
  return "<p class=\"verdict none\">No verdict: " + Escape(v.why) + ".</p>\n";
}

// The least number of runs, the twentieth and the count of runs come from the same values
// JudgeGame used, but "twentieth" and "5%" are fixed words: dividing by something other than 20
// there means rewriting them here.
std::string RuleText(const Verdict& v) {
  return "<p class=\"rule\">The rule: the fire's own chance, its random draws, makes one game "
         "burn more than another with no order at all, so a game is compared with " +
         std::to_string(kLeastRunsForAVerdict) +
         " runs or more of other draws, and with the same fire. The same fire is your game "
         "without your crews and tankers: your own recording played to GO (the same map, the "
         "same starts, the same random draws up to then), then left to burn with no order at "
         "all, in your game's own wind minute by minute as its wind panel showed it (AUTO or "
         "MANUAL, the speed and the direction), until the moment your game stopped. Your crews and "
         "tankers are said to have saved acres only when at most a "
         "twentieth of the runs (5%, rounded down: " +
         Plural(v.few, "run", "runs") + " of " + std::to_string(v.runs) +
         ") burned as much as your game or less, and the same fire without your orders burned "
         "more; the acres saved are the runs' median less your game's. The fire is said to "
         "have done worse when at most as many runs burned as much as your game or more and "
         "the same fire burned less. Anywhere else your game lies within what chance does. "
         "Only acres burned are judged; structures are shown as they were.</p>\n";
}

// Each minute's values of the runs, a run that ended keeping its last figure.
std::vector<int32_t> AtMinute(const std::vector<std::vector<int32_t>>& runs, size_t minute) {
  std::vector<int32_t> values;
  for (const auto& run : runs) {
    // A run with figures for 3 minutes gives its third one when asked for minute 10, so the band
    // does not drop when short fires go out. Runs with no figures are left out, so the result may
    // hold fewer values than there are runs.
    if (!run.empty()) values.push_back(run[std::min(minute, run.size() - 1)]);
  }
  std::sort(values.begin(), values.end());
  return values;
}

// The first text is the empty place in the chart for the game's line; the second opens the hidden
// list of its points. They differ right after "burned", so a search for one never stops at the
// other.
constexpr std::string_view kPlayedLine = "<!-- your acres burned -->";
constexpr std::string_view kPlayedMark = "<!-- your acres burned by minute:";

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The runs' median and middle half minute by minute, the same fire without orders, and room
// for the game's own line, which the page holds: drawn in minutes and acres, so that the line
// put in later needs no scale of its own.
std::string BandChart(const WhatIfFigures& figures, int32_t playedAcres) {
  size_t minutes = figures.sameFireAcresByMinute.size();
  // The game's line is not known yet, so its final acres take part in choosing the top, leaving
  // room for the line when it is added.
  long most = playedAcres;
  for (const auto& run : figures.acresByMinute) {
    minutes = std::max(minutes, run.size());
    for (const int32_t acres : run) most = std::max<long>(most, acres);
  }
  for (const int32_t acres : figures.sameFireAcresByMinute) most = std::max<long>(most, acres);
  // One minute has no width: last would be 0, and the labels below divide by it.
  if (minutes < 2) return "";
  const long last = static_cast<long>(minutes - 1);
  const long top = NiceTop(most);
  constexpr int kLeft = 70, kWidth = 830, kTop = 10, kHeight = 240;
  std::string median, upper, lower;
  for (size_t m = 0; m < minutes; ++m) {
    const std::vector<int32_t> v = AtMinute(figures.acresByMinute, m);
    // Empty runs are missing at every minute alike, so this can stop at the first one or not at
    // all. The same fire is still drawn then.
    if (v.empty()) break;
    // By nearest rank: the value below which a quarter, a half, three quarters of the runs lie
    // (of 32 runs the 8th, the 16th and the 24th).
    const size_t n = v.size();
    const std::string x = std::to_string(m) + ",";
    // SVG counts y downward, so each figure is stored as its distance from the top: with a top of
    // 200, 50 acres become 150.
    median += x + std::to_string(top - v[(n + 1) / 2 - 1]) + " ";
    upper += x + std::to_string(top - v[(3 * n + 3) / 4 - 1]) + " ";
    // Put in front, so the lower edge runs from the last minute back to the first. Joined after
    // the upper edge it closes the band's outline; in rising order the polygon would cross itself.
    lower.insert(0, x + std::to_string(top - v[(n + 3) / 4 - 1]) + " ");
  }
  std::string same;
  // Unlike a run in AtMinute, this line is not carried on: it stops at its own last minute.
  for (size_t m = 0; m < figures.sameFireAcresByMinute.size(); ++m) {
    same += std::to_string(m) + "," + std::to_string(top - figures.sameFireAcresByMinute[m]) + " ";
  }
  std::string svg =
      "<svg class=\"chart band-chart\" viewBox=\"0 0 920 290\" role=\"img\" aria-label=\"Acres "
      "burned by your game against the runs without orders\">\n<rect x=\"" +
      std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
      std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" class=\"frame\"/>\n";
  for (int i = 0; i <= 4; ++i) {
    // Counts from the bottom up: i = 0 puts the label 0 at 254, and i = 4 puts the top at 14.
    // Labels round down, so a top of 50 shows 12 for its first quarter.
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" +
           Num(kTop + kHeight - kHeight * i / 4.0 + 4) + "\" class=\"axis\" text-anchor=\"end\">" +
           std::to_string(top * i / 4) + "</text>\n";
  }
  // Aims at roughly eight steps: 480 minutes give 60, rounded up to 100, with labels at 0:00,
  // 1:40, 3:20, 5:00 and 6:40. The lower bound of 1 serves charts shorter than eight minutes.
  const long tick = NiceTop(std::max<long>(1, last / 8));
  for (long m = 0; m <= last; m += tick) {
    svg += "<text x=\"" + Num(kLeft + kWidth * static_cast<double>(m) / last) + "\" y=\"" +
           std::to_string(kTop + kHeight + 16) + "\" class=\"axis\" text-anchor=\"middle\">" +
           MinuteText(static_cast<uint32_t>(m)) + "</text>\n";
  }
  // The inner picture has its own units, minutes across and acres down, stretched separately to
  // fill the frame; non-scaling strokes keep the lines' width even. ReplaceWhatIfSection reads the
  // top out of this viewBox, so its "0 0 minutes top" form must stay.
  svg += "<svg x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
         std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) + "\" viewBox=\"0 0 " +
         std::to_string(last) + " " + std::to_string(top) + "\" preserveAspectRatio=\"none\">\n";
  svg += "<polygon class=\"band\" points=\"" + upper + lower + "\"/>\n";
  svg += "<polyline class=\"median\" vector-effect=\"non-scaling-stroke\" points=\"" + median +
         "\"/>\n";
  if (!same.empty()) {
    svg += "<polyline class=\"same-fire\" vector-effect=\"non-scaling-stroke\" points=\"" + same +
           "\"/>\n";
  }
  // Must stay inside the inner picture, whose units the added points use. Coming last, it puts the
  // game's line over the band and the other lines.
  svg += std::string(kPlayedLine) + "\n</svg>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kTop + 16) +
         "\" class=\"key played\">your game</text>\n<text x=\"" + std::to_string(kLeft + 8) +
         "\" y=\"" + std::to_string(kTop + 32) +
         "\" class=\"key median\">median of the runs</text>\n<text x=\"" +
         std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kTop + 48) +
         "\" class=\"key band\">middle half of the runs (25% to 75%)</text>\n";
  if (!same.empty()) {
    svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kTop + 64) +
           "\" class=\"key same-fire\">the same fire without your orders</text>\n";
  }
  return "<figure>" + svg +
         "</svg><figcaption>Acres burned minute by minute: your game against the runs of other "
         "draws, their median and the middle half of them (from the 25th to the 75th "
         "percentile).</figcaption></figure>\n";
}

}  // namespace

std::string WhatIfSection(const WhatIfFigures& figures, int32_t playedAcres,
                          int32_t playedStructures) {
  const Range acres = RangeOf(figures.acresBurned);
  const Range structures = RangeOf(figures.structuresLost);
  // Judged once, and the verdict, the rank and the rule are all written from this result, so their
  // numbers agree.
  const Verdict verdict =
      JudgeGame(figures.acresBurned, playedAcres, figures.sameFireRan, figures.sameFireAcres);
  std::string html =
      std::string(kBegin) + "\n<section id=\"what-if\" class=\"done\"><h2>Without you</h2>\n";
  html +=
      "<p>The same map, fire starts, humidity, PRO MODE and wind minute by minute, burned by "
      "the game's own fire with no crew or tanker order, " +
      std::to_string(figures.runs) + " times (seeds 1 to " + std::to_string(figures.runs) +
      ", other random draws than your game's)" +
      (figures.minutes < 0 ? ", each until its fire was out"
       : figures.sameMoment
           ? ", each stopped at the moment the game was, in minute " +
                 std::to_string(figures.minutes)
           : ", each stopped at minute " + std::to_string(figures.minutes) + " as the game was") +
      ".</p>\n";
  html += VerdictText(verdict);
  html += "<p class=\"rank\">" + RankText(verdict) + "</p>\n";
  html +=
      "<table class=\"figures\"><tr><th></th><th>least</th><th>median</th><th>most</th>"
      "<th>the same fire without your orders</th><th>your game</th></tr>\n";
  const auto text = [](int64_t value) { return std::to_string(value); };
  // When the same fire did not run, a dash keeps its missing figures from passing for zeros.
  const auto sameFire = [&](int32_t value) {
    return figures.sameFireRan ? text(value) : std::string("-");
  };
  html += "<tr><th>Acres burned</th><td>" + text(acres.least) + "</td><td>" + text(acres.median) +
          "</td><td>" + text(acres.most) + "</td><td id=\"same-fire-acres\">" +
          sameFire(figures.sameFireAcres) + "</td><td>" + text(playedAcres) + "</td></tr>\n";
  html += "<tr><th>Structures lost</th><td>" + text(structures.least) + "</td><td>" +
          text(structures.median) + "</td><td>" + text(structures.most) + "</td><td>" +
          sameFire(figures.sameFireStructures) + "</td><td>" + text(playedStructures) +
          "</td></tr>\n</table>\n";
  if (!figures.sameFireRan) {
    html += "<p>The same fire without your orders could not be burned" +
            (figures.sameFireWhy.empty() ? std::string() : ": " + Escape(figures.sameFireWhy)) +
            ".</p>\n";
  }
  html += RuleText(verdict);
  html += BandChart(figures, playedAcres);
  // A picture with no pixels is left out whole, caption included.
  if (figures.sameFireRan && !figures.sameFireScar.pixels.empty()) {
    html += "<figure><img class=\"screen\" alt=\"The same fire without your orders\" src=\"" +
            PngDataUrl(figures.sameFireScar) +
            "\"><figcaption>The same fire, with your game's random draws, burned without your "
            "orders.</figcaption></figure>\n";
  }
  if (!figures.picture.pixels.empty()) {
    html += "<figure><img class=\"screen\" alt=\"Where the fire burned without you\" src=\"" +
            PngDataUrl(figures.picture) +
            "\"><figcaption>Where the fire burned without you: the share of the runs in which "
            "each pixel burned.</figcaption></figure>\n";
  }
  html += "</section>\n" + std::string(kEnd);
  return html;
}

// Each row adds a space, the minute, a comma and the acres: rows of 0 and 3 acres at minutes 0 and
// 1 add " 0,0 1,3". With no rows the list is empty and reads back as no points.
std::string PlayedAcresMark(const std::vector<MinuteRow>& rows) {
  std::string mark(kPlayedMark);
  for (const MinuteRow& row : rows) {
    mark += " " + std::to_string(row.minute) + "," + std::to_string(row.acresBurned);
  }
  return mark + " -->";
}

std::vector<PlayedPoint> ReadPlayedAcres(std::string_view html) {
  const size_t at = html.find(kPlayedMark);
  if (at == std::string_view::npos) return {};
  std::string_view text = html.substr(at + kPlayedMark.size());
  const size_t end = text.find(" -->");
  if (end == std::string_view::npos) return {};
  text = text.substr(0, end);
  std::vector<PlayedPoint> points;
  while (!text.empty()) {
    if (text[0] != ' ') return {};
    text.remove_prefix(1);
    const size_t comma = text.find(',');
    const size_t next = text.find(' ');
    long minute = 0, acres = 0;
    // A comma beyond the next space belongs to a later pair, so this one has none. In "5,12 6,14"
    // the comma is at 1 and the space at 4, so the acres are 4 - 1 - 1 = 2 characters, "12". The
    // last pair has no next space and takes the rest.
    if (comma == std::string_view::npos || comma > next ||
        !Number(text.substr(0, comma), 0, 100'000'000, minute) ||
        !Number(text.substr(comma + 1, next == std::string_view::npos ? next : next - comma - 1), 0,
                INT32_MAX, acres) ||
        (!points.empty() && static_cast<uint32_t>(minute) <= points.back().minute)) {
      return {};  // not what a page of the game writes: no line rather than a wrong one
    }
    points.push_back({static_cast<uint32_t>(minute), static_cast<int32_t>(acres)});
    // The space stays in front of the next pair, where the loop expects it.
    text.remove_prefix(next == std::string_view::npos ? text.size() : next);
  }
  return points;
}

// Replaces both markers along with what lies between them, so section has to bring its own pair if
// the page is to be filled again. If either marker is missing, html is left as it was and the
// result is false.
bool ReplaceWhatIfSection(std::string& html, const std::string& section) {
  const size_t begin = html.find(kBegin);
  if (begin == std::string::npos) return false;
  const size_t end = html.find(kEnd, begin);
  if (end == std::string::npos) return false;
  std::string filled = section;
  // Sections without a chart have no such place and go in unchanged.
  const size_t line = filled.find(kPlayedLine);
  if (line != std::string::npos) {
    // The chart's acres run down from its top, which its band's viewBox names.
    const size_t box = filled.rfind("viewBox=\"0 0 ", line);
    long top = 0;
    if (box != std::string::npos) {
      // 13 is the length of the text searched for, so this starts at the minutes. In a viewBox of
      // "0 0 480 200" the space after 480 and the closing quote enclose 200, the top.
      const size_t space = filled.find(' ', box + 13);
      const size_t quote = filled.find('"', space + 1);
      if (space != std::string::npos && quote != std::string::npos) {
        Number(std::string_view(filled).substr(space + 1, quote - space - 1), 1, INT32_MAX, top);
      }
    }
    std::string points;
    // The points come from the page, not from the section, and are flipped with the chart's own
    // top as BandChart does. Without points or a top, the place is simply emptied.
    for (const PlayedPoint& point : ReadPlayedAcres(html)) {
      points += std::to_string(point.minute) + "," + std::to_string(top - point.acres) + " ";
    }
    filled.replace(line, kPlayedLine.size(),
                   points.empty() || top == 0
                       ? std::string()
                       : "<polyline class=\"played\" vector-effect=\"non-scaling-stroke\" "
                         "points=\"" +
                             points + "\"/>");
  }
  html.replace(begin, end + kEnd.size() - begin, filled);
  return true;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for every three bytes begun: 4 bytes reserve (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Going through uint8_t keeps bytes from 128 up positive where char is signed; otherwise their
    // sign bits would spill over the other bytes of the triple.
    const uint32_t b0 = static_cast<uint8_t>(bytes[i]);
    const uint32_t b1 = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0;
    const uint32_t triple = b0 << 16 | b1 << 8 | b2;
    out.push_back(kDigits[triple >> 18 & 63]);
    out.push_back(kDigits[triple >> 12 & 63]);
    // Missing bytes count as 0 in the triple and show as padding: the one byte "M" gives "TQ==",
    // two bytes end in a single "=".
    out.push_back(i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[triple & 63] : '=');
  }
  return out;
}

// The image travels inside the page's own text, so the report needs no picture files beside it.
std::string PngDataUrl(const IndexedImage& image) {
  const std::vector<uint8_t> png = EncodeIndexedPng(image);
  return "data:image/png;base64," +
         Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}
