// The wind schedule's file and the what-if part of a report.
#include "report/what_if.h"

#include <algorithm>
#include <charconv>

#include "session/png_writer.h"

namespace {

constexpr std::string_view kScheduleMagic = "WILDBLAZE WIND 1";
constexpr std::string_view kBegin = "<!-- what-if -->";
constexpr std::string_view kEnd = "<!-- /what-if -->";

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
  if (text.empty() || text[0] < '0' || text[0] > '9' || (text.size() > 1 && text[0] == '0')) {
    return false;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size() &&
         value >= low && value <= high;
}

bool Direction(std::string_view text, uint8_t& direction) {
  for (uint8_t d = 0; d < 8; ++d) {
    if (text == WindFromName(d)) {
      direction = d;
      return true;
    }
  }
  return false;
}

std::string Signed(int64_t value) {
  return (value > 0 ? "+" : "") + std::to_string(value);
}

}  // namespace

std::string WriteWindSchedule(const WindSchedule& schedule) {
  std::string text(kScheduleMagic);
  text += schedule.thenAuto ? "\nthen auto\n" : "\nthen fixed\n";
  for (const WindChange& change : schedule.changes) {
    text += std::to_string(change.minute) + " " + std::to_string(change.speed) + " " +
            WindFromName(change.direction) + "\n";
  }
  return text;
}

bool ReadWindSchedule(std::string_view text, WindSchedule& schedule, std::string& error) {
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
  for (int number = 3; NextLine(text, line); ++number) {
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    long minute = 0, speed = 0;
    uint8_t direction = 0;
    if (second == std::string_view::npos ||
        !Number(line.substr(0, first), 0, 100'000'000, minute) ||
        !Number(line.substr(first + 1, second - first - 1), 1, 60, speed) ||
        !Direction(line.substr(second + 1), direction)) {
      error = "line " + std::to_string(number) + " is not 'MINUTE KNOTS FROM'";
      return false;
    }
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
    read.changes.push_back({static_cast<uint32_t>(minute), static_cast<uint8_t>(speed), direction});
  }
  if (!text.empty()) {
    error = "the last line has no end";
    return false;
  }
  if (read.changes.empty()) {
    error = "no wind at minute 0";
    return false;
  }
  schedule = std::move(read);
  return true;
}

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

Range RangeOf(std::vector<int32_t> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  return {values.front(), values[(values.size() - 1) / 2], values.back()};
}

std::string PendingWhatIfSection(long long writtenAtMillis) {
  // The runs take seconds; a page still waiting ten minutes on says so instead of waiting for
  // ever, since a run that died can no longer fill it in.
  return std::string(kBegin) + "\n" + std::string(kPendingMark) +
         "<h2>Without you</h2>\n"
         "<p id=\"what-if-wait\">The same fire is burning again without a single order, on several "
         "seeds: still being computed. This page looks again every five seconds.</p>\n"
         "<script>if (Date.now() - " +
         std::to_string(writtenAtMillis) +
         " < 600000) { setTimeout(function () { location.reload(); }, 5000); } else { "
         "document.getElementById('what-if-wait').textContent = 'The runs without you have not "
         "finished ten minutes after the game: they have failed, and this part stays empty.'; "
         "}</script>\n</section>\n" +
         std::string(kEnd);
}

std::string MissingWhatIfSection(const std::string& why) {
  return std::string(kBegin) +
         "\n<section id=\"what-if\" class=\"missing\"><h2>Without you</h2>\n<p>" + Escape(why) +
         "</p>\n</section>\n" + std::string(kEnd);
}

std::string WhatIfSection(const WhatIfFigures& figures, int32_t playedAcres,
                          int32_t playedStructures) {
  const Range acres = RangeOf(figures.acresBurned);
  const Range structures = RangeOf(figures.structuresLost);
  std::string html =
      std::string(kBegin) + "\n<section id=\"what-if\" class=\"done\"><h2>Without you</h2>\n";
  html +=
      "<p>The same map, fire starts, humidity, PRO MODE and wind minute by minute, burned by "
      "the game's own fire with no crew or tanker order, " +
      std::to_string(figures.runs) + " times (seeds 1 to " + std::to_string(figures.runs) + ")" +
      (figures.minutes < 0 ? ", each until its fire was out"
       : figures.sameMoment
           ? ", each stopped at the moment the game was, in minute " +
                 std::to_string(figures.minutes)
           : ", each stopped at minute " + std::to_string(figures.minutes) + " as the game was") +
      ".</p>\n";
  html +=
      "<table class=\"figures\"><tr><th></th><th>least</th><th>median</th><th>most</th>"
      "<th>your game</th><th>saved (median)</th></tr>\n";
  // Saved: what the runs burned beyond the game, in 64 bits, since neither figure has a bound
  // of its own that keeps the difference inside 32.
  const auto saved = [](int32_t runs, int32_t played) {
    return static_cast<int64_t>(runs) - static_cast<int64_t>(played);
  };
  const auto text = [](int64_t value) { return std::to_string(value); };
  html += "<tr><th>Acres burned</th><td>" + text(acres.least) + "</td><td>" + text(acres.median) +
          "</td><td>" + text(acres.most) + "</td><td>" + text(playedAcres) +
          "</td><td id=\"acres-saved\">" + Signed(saved(acres.median, playedAcres)) +
          "</td></tr>\n";
  html += "<tr><th>Structures lost</th><td>" + text(structures.least) + "</td><td>" +
          text(structures.median) + "</td><td>" + text(structures.most) + "</td><td>" +
          text(playedStructures) + "</td><td id=\"structures-saved\">" +
          Signed(saved(structures.median, playedStructures)) + "</td></tr>\n</table>\n";
  html += "<p class=\"saved\">You saved <strong>" + text(saved(acres.median, playedAcres)) +
          " acres</strong> (" + text(saved(acres.least, playedAcres)) + " to " +
          text(saved(acres.most, playedAcres)) + " over the runs) and <strong>" +
          text(saved(structures.median, playedStructures)) + " structures</strong> (" +
          text(saved(structures.least, playedStructures)) + " to " +
          text(saved(structures.most, playedStructures)) + ").</p>\n";
  if (!figures.picture.pixels.empty()) {
    html += "<figure><img class=\"screen\" alt=\"Where the fire burned without you\" src=\"" +
            PngDataUrl(figures.picture) +
            "\"><figcaption>Where the fire burned without you: the share of the runs in which "
            "each pixel burned.</figcaption></figure>\n";
  }
  html += "</section>\n" + std::string(kEnd);
  return html;
}

bool ReplaceWhatIfSection(std::string& html, const std::string& section) {
  const size_t begin = html.find(kBegin);
  if (begin == std::string::npos) return false;
  const size_t end = html.find(kEnd, begin);
  if (end == std::string::npos) return false;
  html.replace(begin, end + kEnd.size() - begin, section);
  return true;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b0 = static_cast<uint8_t>(bytes[i]);
    const uint32_t b1 = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    const uint32_t b2 = i + 2 < bytes.size() ? static_cast<uint8_t>(bytes[i + 2]) : 0;
    const uint32_t triple = b0 << 16 | b1 << 8 | b2;
    out.push_back(kDigits[triple >> 18 & 63]);
    out.push_back(kDigits[triple >> 12 & 63]);
    out.push_back(i + 1 < bytes.size() ? kDigits[triple >> 6 & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kDigits[triple & 63] : '=');
  }
  return out;
}

std::string PngDataUrl(const IndexedImage& image) {
  const std::vector<uint8_t> png = EncodeIndexedPng(image);
  return "data:image/png;base64," +
         Base64(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}
