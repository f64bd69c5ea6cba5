// What a game's report says: its page (chart, pictures, figures, orders) and its text.
#include "report/report_page.h"

#include <algorithm>
#include <cstdio>

#include "report/what_if.h"

namespace {

std::string ClockText(uint32_t minute) {
  return MinuteText(minute);
}

// Reads the coordinates by the meaning NoteOrder gave them: a place for sector, fire line and
// return orders, two ends for a drop, and for the wind orders a speed or direction kept in x. Road
// and crew-stop orders also carry the unit's position, but give "" here, so their cell in the
// table stays empty.
std::string Where(const Order& order) {
  switch (order.kind) {
    case OrderKind::GoSector:
    case OrderKind::FireLine:
    case OrderKind::Return:
      return "to " + std::to_string(order.x) + "," + std::to_string(order.y);
    case OrderKind::Drop:
      return "from " + std::to_string(order.x) + "," + std::to_string(order.y) + " to " +
             std::to_string(order.x2) + "," + std::to_string(order.y2);
    case OrderKind::WindSpeed:
      return std::to_string(order.x) + " knots";
    case OrderKind::WindDirection:
      return std::string("from ") + WindFromName(static_cast<uint8_t>(order.x));
    default:
      return "";
  }
}

// The words follow "ended by" in both the page and the text. With no default case in the switch, a
// value outside the three falls through to the empty string.
const char* EndWords(GameEnd end) {
  switch (end) {
    case GameEnd::FireOut:
      return "the fire is out";
    case GameEnd::New:
      return "NEW, the fire still burning";
    case GameEnd::Exit:
      return "EXIT, the fire still burning";
  }
  return "";
}

// One decimal is enough for chart coordinates: 485 becomes "485.0".
std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Acres burned, acres on fire and the wind against the minutes, each on an axis of its own
// scaled to it: a fire of a few acres burning at once beside fifty thousand burned would lie
// flat on a shared one. The orders are marked on the time axis.
std::string Chart(const GameRecord& record, const MinuteRow& final) {
  // Sizes are in viewBox units. The 920 wide box is 70 for the axis numbers, 830 of chart and 20
  // of right margin; each panel takes 130 and the 30 below it.
  constexpr int kLeft = 70, kWidth = 830, kPanel = 130, kGap = 30, kTop = 20;
  std::vector<MinuteRow> rows = record.Rows();
  // The kept rows may stop short of the end, so the final figures close the curve. They are added
  // only when later than the last row, which keeps one point from being drawn twice at the same
  // minute.
  if (rows.empty() || rows.back().minute < final.minute) rows.push_back(final);
  // At least 1, since x divides by it: a game ended within its first minute would otherwise divide
  // by zero. With 120 minutes, minute 60 lands at 70 + 830 * 60 / 120 = 485.
  const long minutes = std::max<long>(1, rows.back().minute);
  const auto x = [&](double minute) { return kLeft + kWidth * minute / minutes; };

  struct Panel {
    const char* cls;
    const char* key;
    double (*value)(const MinuteRow&);
    long top = 1;
  };
  // The order here is the order down the page, and the wind must stay third: its scale is set by
  // index below. The lambdas capture nothing, which is what lets them convert to plain function
  // pointers.
  Panel panels[] = {
      {"burned", "acres burned", [](const MinuteRow& r) { return double(r.acresBurned); }},
      {"on-fire", "acres on fire", [](const MinuteRow& r) { return double(r.acresOnFire); }},
      {"wind", "wind, knots", [](const MinuteRow& r) { return double(r.windSpeed); }},
  };
  for (Panel& panel : panels) {
    // Starting from 1 keeps a panel whose values are all zero from asking NiceTop for a scale of
    // 0, by which y would divide.
    long most = 1;
    for (const MinuteRow& row : rows) most = std::max<long>(most, long(panel.value(row)));
    panel.top = NiceTop(most);
  }
  // Must come after the loop, which has just given the wind a scale of its own like the others. On
  // this one 30 knots is always halfway up the panel.
  panels[2].top = 60;  // the wind's own range, so that winds of two games read alike
  const int height = kTop + 3 * (kPanel + kGap) + 10;
  std::string svg = "<svg class=\"chart\" viewBox=\"0 0 920 " + std::to_string(height) +
                    "\" role=\"img\" aria-label=\"Acres burned, acres on fire and the wind, "
                    "each on its own axis, against simulated time\">\n";
  for (int p = 0; p < 3; ++p) {
    const Panel& panel = panels[p];
    const int top = kTop + p * (kPanel + kGap);
    // SVG's y grows downward, so the value is taken off the panel's bottom edge: 0 lies at top +
    // 130 and panel.top at top.
    const auto y = [&](double value) { return top + kPanel - kPanel * value / panel.top; };
    svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
           std::to_string(kWidth) + "\" height=\"" + std::to_string(kPanel) +
           "\" class=\"frame\"/>\n";
    // Labels at zero, half and full scale. The half is a whole number, so a top of 5 would be
    // labelled 0, 2 and 5, and each label stands at the height of the number it shows. The 4 added
    // to y lowers the text's baseline so that the digits sit about level with it.
    for (int i = 0; i <= 2; ++i) {
      const long value = panel.top * i / 2;
      svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(y(value) + 4) +
             "\" class=\"axis\" text-anchor=\"end\">" + std::to_string(value) + "</text>\n";
    }
    std::string points;
    for (const MinuteRow& row : rows) {
      points += Num(x(row.minute)) + "," + Num(y(panel.value(row))) + " ";
    }
    svg += "<polyline class=\"" + std::string(panel.cls) + "\" points=\"" + points + "\"/>\n";
    svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(top + 16) +
           "\" class=\"key " + panel.cls + "\">" + panel.key + "</text>\n";
  }
  // The bottom edge of the last panel: 20 + 3 * 160 - 30 = 470. The time labels at 486 fit within
  // the height of 510.
  const int axis = kTop + 3 * (kPanel + kGap) - kGap;
  // The step must be at least 1 or the loop below would never advance: for a game of 5 minutes, 5
  // / 8 is 0 in whole numbers.
  const long tick = NiceTop(std::max<long>(1, minutes / 8));
  for (long m = 0; m <= minutes; m += tick) {
    svg += "<text x=\"" + Num(x(m)) + "\" y=\"" + std::to_string(axis + 16) +
           "\" class=\"axis\" text-anchor=\"middle\">" + ClockText(static_cast<uint32_t>(m)) +
           "</text>\n";
  }
  // The marks hang in the gap under the first panel, from 150 to 164, clear of the second panel,
  // which begins at 180. The title element is what a browser shows when the pointer rests on a
  // mark.
  for (const Order& order : record.Orders()) {
    svg += "<line class=\"order\" x1=\"" + Num(x(order.minute)) + "\" x2=\"" +
           Num(x(order.minute)) + "\" y1=\"" + std::to_string(kTop + kPanel) + "\" y2=\"" +
           std::to_string(kTop + kPanel + 14) + "\"><title>" + ClockText(order.minute) + " " +
           UnitName(order.unit) + " " + OrderName(order.kind) + " " + Escape(Where(order)) +
           "</title></line>\n";
  }
  // The legend's baseline at 176 is below the marks and still above the second panel.
  svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kTop + kPanel + 26) +
         "\" class=\"key order\">| an order</text>\n</svg>\n";
  return svg;
}

std::string StartPicture(const GameRecord& record) {
  std::string html =
      "<div class=\"overlay\"><img class=\"screen\" alt=\"The map at GO\" "
      "src=\"" +
      PngDataUrl(record.StartScreen()) + "\">";
  // The viewBox takes the fire starts' screen coordinates as they are. The style sheet stretches
  // the picture to 4:3, so preserveAspectRatio must be none for the drawing to stretch with it;
  // otherwise the circles would drift off the fires.
  html += "<svg viewBox=\"0 0 640 350\" preserveAspectRatio=\"none\">";
  for (const ScreenPoint& start : record.FireStarts()) {
    html += "<circle cx=\"" + std::to_string(start.x) + "\" cy=\"" + std::to_string(start.y) +
            "\" r=\"9\" class=\"start\"/>";
  }
  return html + "</svg></div>";
}

// Escapes both cells, so callers pass plain text: markup given here would be shown as written. An
// empty name makes a row that continues the one above.
std::string FigureRow(const std::string& name, const std::string& value) {
  return "<tr><th>" + Escape(name) + "</th><td>" + Escape(value) + "</td></tr>\n";
}

// The order of the rules matters. A chart key has two classes, such as "key burned", and .key must
// follow the colour rules for its stroke:none to win. The polyline rules win by being more
// specific, and keep the curves from being filled. The raw string ends at the first parenthesis
// followed by a quote, so the styles may not contain that pair.
constexpr const char* kStyle =
    R"(body{background:#000;color:#fff;font:15px/1.45 monospace;margin:0 auto;max-width:960px;padding:16px}
h1,h2{color:#ff5;font-weight:normal;border-bottom:2px solid #a00}
.screen{width:100%;aspect-ratio:4/3;image-rendering:pixelated;display:block}
.overlay{position:relative}.overlay svg{position:absolute;inset:0;width:100%;height:100%}
.start{fill:none;stroke:#ff5;stroke-width:2}
figure{margin:12px 0}figcaption{color:#aaa}
table{border-collapse:collapse;margin:8px 0}th,td{border:1px solid #555;padding:2px 8px;text-align:left}
td{text-align:right}.orders td{text-align:left}
.chart{width:100%;background:#000}.frame{fill:none;stroke:#555}.axis{fill:#aaa;font:11px monospace}
polyline{fill:none;stroke-width:2}.burned{stroke:#aaa;fill:#aaa}.on-fire{stroke:#f55;fill:#f55}
.wind{stroke:#5ff;fill:#5ff}.order{stroke:#ff5;fill:#ff5}.key{stroke:none;font:12px monospace}
polyline.burned,polyline.on-fire,polyline.wind{fill:none}
.verdict{font-size:18px}.verdict.saved{color:#5f5}.verdict.worse{color:#f55}.verdict.none{color:#fff}
.band{fill:#555;stroke:none}.median{stroke:#fff;fill:#fff}.same-fire{stroke:#ff5;fill:#ff5;stroke-dasharray:6 4}
.played{stroke:#f5f;fill:#f5f}polyline.played{fill:none;stroke-width:3}
polyline.median,polyline.same-fire{fill:none}.rule{color:#aaa}
pre.command{background:#222;padding:4px 8px;white-space:pre-wrap;word-break:break-all;user-select:all}
.pending{color:#ff5})";

// What the player can do with this game next, as commands to copy: the page runs nothing.
std::string WhatNext(const GameReport& report) {
  std::string html = "<h2>What next</h2>\n";
  // Asked before the recording's path, because a page has no command line: the commands below
  // would be no use there even with a path set.
  if (report.playedOnPage) {
    return html +
           "<p>This game was played on the page, which keeps its replay in the browser's own "
           "storage: CONTINUE beside MENU goes on with it the next time the page is opened.</p>\n";
  }
  if (report.replayPath.empty()) {
    return html + "<p>This game was not recorded, so it cannot be watched or continued.</p>\n";
  }
  // Quoted for the shell first; command then escapes the whole line for HTML. The browser undoes
  // the second step, so what is copied is the shell's form.
  const std::string replay = ShellQuoted(report.replayPath);
  const uint32_t half = report.final.minute / 2;
  // --at counts the hours on past a day: 25:07 is day 2 1:07.
  char at[32];
  // A game of 3015 minutes has its half at 1507, written 25:07. The minutes are padded to two
  // digits, the hours are not.
  std::snprintf(at, sizeof at, "%u:%02u", half / 60, half % 60);
  // Only line is escaped. The text in what goes in as HTML, so it has to be built from fixed words
  // and clock times.
  const auto command = [](const std::string& what, const std::string& line) {
    return "<p>" + what + ":</p>\n<pre class=\"command\">" + Escape(line) + "</pre>\n";
  };
  html += command("Watch this game", "wildblaze --replay " + replay);
  html += command("Continue it from where it was left", "wildblaze --continue " + replay);
  html += command("Take over at " + ClockText(half) + " (any minute up to " +
                      ClockText(report.final.minute) +
                      "): the replay stops there, then take over from the menu",
                  "wildblaze --replay " + replay + " --at " + at);
  return html;
}

}  // namespace

// Nothing is special to a POSIX shell inside single quotes except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Empty text
// gives '', which the shell still passes as an argument.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Any value other than 8 and 6 reads as NORMAL. StartWhatIf passes the same words to the fire
// runner after --humidity, so changing one changes more than the page.
const char* HumidityName(uint8_t humidity) {
  return humidity == 8 ? "HIGH" : humidity == 6 ? "LOW" : "NORMAL";
}

// Builds the whole page in memory; Finish writes it. Text goes through Escape or is made from
// numbers and fixed names, but whatIfSection is HTML already and goes in untouched.
std::string ReportHtml(const GameReport& report, const std::string& whatIfSection) {
  const GameRecord& record = report.record;
  const MinuteRow& f = report.final;
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Wildblaze: the fire of " +
      Escape(report.when) + "</title>\n<style>" + kStyle + "</style></head><body>\n";
  html += "<h1>Wildblaze: the fire of " + Escape(report.when) + "</h1>\n";
  html += "<p>" + std::to_string(record.FireStarts().size()) + " fire" +
          (record.FireStarts().size() == 1 ? "" : "s") + ", " + ClockText(f.minute) +
          " of simulated time, ended by " + EndWords(report.end) + ".</p>\n";

  // The minute is counted from GO, like the others on the page; Finish makes it 0 when the game
  // was taken over at a clock time before its GO.
  if (report.wentOn) {
    html += "<p class=\"went-on\">" + Escape(report.wentOnHow) + " at " +
            ClockText(report.wentOnMinute) + ".</p>\n";
  }
  html +=
      "<h2>The burn scar</h2>\n<figure><img class=\"screen\" alt=\"The map at the end\" "
      "src=\"" +
      PngDataUrl(report.endScreen) +
      "\"><figcaption>The map at the end, with the crews' fire lines and the tankers' "
      "drops.</figcaption></figure>\n";
  html += "<figure>" + StartPicture(record) +
          "<figcaption>The map at GO; the circles mark the fire starts.</figcaption></figure>\n";

  html += "<h2>The fire, minute by minute</h2>\n" + Chart(record, f);
  // The same rule as in Chart, so that the mark is made from the very points the curve shows.
  // Change the two together.
  std::vector<MinuteRow> rows = record.Rows();
  if (rows.empty() || rows.back().minute < f.minute) rows.push_back(f);
  html += PlayedAcresMark(rows) + "\n";
  // A long game may keep one row for several minutes. The closing point can fall off that step:
  // with a row every 4 minutes, a game ending at 42 may show 40 and then 42.
  if (record.MinutesPerRow() > 1) {
    html += "<p>A point every " + std::to_string(record.MinutesPerRow()) + " minutes.</p>\n";
  }

  html += "<h2>Figures</h2>\n<table class=\"figures\">\n";
  html += FigureRow("Simulated time", ClockText(f.minute));
  html += FigureRow("Acres burned", std::to_string(f.acresBurned));
  html += FigureRow("Acres on fire at the end", std::to_string(f.acresOnFire));
  html += FigureRow("Structures lost", std::to_string(f.structuresLost));
  html += FigureRow("Units lost", std::to_string(f.unitsLost));
  for (const UnitLoss& loss : record.Losses()) {
    html += FigureRow("", UnitName(loss.unit) + " lost at " + ClockText(loss.minute));
  }
  html += FigureRow("Fire line cut (pixels)", std::to_string(f.linePixels));
  html += FigureRow("Retardant laid (pixels)", std::to_string(f.retardantPixels));
  // Orders holds just those kept, so the rest are added to the count. Wind changes of one kind
  // that follow each other within a minute were merged by NoteOrder and count as one.
  html +=
      FigureRow("Orders given", std::to_string(record.Orders().size() + record.OrdersNotKept()));
  html += FigureRow("Humidity", HumidityName(record.Humidity()));
  html += FigureRow("PRO MODE", record.ProMode() ? "ON" : "OFF");
  // front() on an empty list is undefined, so a record with no wind leaves this row out.
  if (!record.Wind().empty()) {
    const WindChange& first = record.Wind().front();
    html += FigureRow("Wind at GO",
                      std::to_string(first.speed) + " knots from " + WindFromName(first.direction));
  }
  html += FigureRow("Wind at the end", std::to_string(f.windSpeed) + " knots from " +
                                           WindFromName(f.windDirection) +
                                           (f.autoWind ? ", AUTO" : ", MANUAL"));
  html += "</table>\n";

  // Goes in exactly as given: when it is the pending section, SayRunsFailed later looks for its
  // mark in the written file and replaces the section there.
  html += whatIfSection + "\n";

  html += WhatNext(report);
  html += "<h2>Orders</h2>\n";
  if (record.Orders().empty()) {
    html += "<p>None: the fire burned as it would.</p>\n";
  } else {
    html +=
        "<table class=\"orders\"><tr><th>time</th><th>unit</th><th>order</th><th>where</th></tr>\n";
    // Wind orders are noted with unit 0, so UnitName is called with 0 here as well as with crews
    // and tankers.
    for (const Order& order : record.Orders()) {
      html += "<tr><td>" + ClockText(order.minute) + "</td><td>" + UnitName(order.unit) +
              "</td><td>" + OrderName(order.kind) + "</td><td>" + Escape(Where(order)) +
              "</td></tr>\n";
    }
    html += "</table>\n";
    if (record.OrdersNotKept() > 0) {
      html += "<p>and " + std::to_string(record.OrdersNotKept()) + " more.</p>\n";
    }
  }
  return html + "</body></html>\n";
}

// Plain text, so nothing is escaped. An empty path means no file was written, either for want of a
// folder or because writing failed, and the line naming the report is left out. ProgramEnding
// hands this text back when the program ends.
std::string ReportText(const GameReport& report, const std::string& path) {
  const MinuteRow& f = report.final;
  std::string text =
      "Wildblaze: the fire of " + report.when + ", ended by " + EndWords(report.end) + "\n";
  text += "  simulated time " + ClockText(f.minute) + ", acres burned " +
          std::to_string(f.acresBurned) + ", acres on fire " + std::to_string(f.acresOnFire) +
          ", structures lost " + std::to_string(f.structuresLost) + ", units lost " +
          std::to_string(f.unitsLost) + "\n";
  text += "  fire line cut " + std::to_string(f.linePixels) + " pixels, retardant laid " +
          std::to_string(f.retardantPixels) + " pixels, orders given " +
          std::to_string(report.record.Orders().size() + report.record.OrdersNotKept()) + "\n";
  for (const UnitLoss& loss : report.record.Losses()) {
    text += "  " + UnitName(loss.unit) + " lost at " + ClockText(loss.minute) + "\n";
  }
  if (report.wentOn)
    text += "  " + report.wentOnHow + " at " + ClockText(report.wentOnMinute) + "\n";
  if (!path.empty()) text += "  report: " + path + "\n";
  return text;
}
