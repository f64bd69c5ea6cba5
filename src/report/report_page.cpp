// What a game's report says: its page (chart, pictures, figures, orders) and its text.
#include "report/report_page.h"

#include <algorithm>
#include <cstdio>

#include "report/what_if.h"

namespace {

std::string ClockText(uint32_t minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%u:%02u", minute / 60, minute % 60);
  return text;
}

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

std::string Num(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A round top for an axis: 1, 2 or 5 times a power of ten, at least value.
long NiceTop(long value) {
  long step = 1;
  while (true) {
    for (const long m : {1L, 2L, 5L}) {
      if (m * step >= value) return std::max(1L, m * step);
    }
    step *= 10;
  }
}

// Acres on fire and burned against the minutes, the wind below, the orders on the time axis.
std::string Chart(const GameRecord& record, const MinuteRow& final) {
  constexpr int kLeft = 60, kWidth = 840, kTop = 20, kHeight = 240, kWindTop = 300,
                kWindHeight = 80;
  std::vector<MinuteRow> rows = record.Rows();
  if (rows.empty() || rows.back().minute < final.minute) rows.push_back(final);
  const long minutes = std::max<long>(1, rows.back().minute);
  long most = 1;
  for (const MinuteRow& row : rows) most = std::max<long>({most, row.acresBurned, row.acresOnFire});
  const long top = NiceTop(most);
  const auto x = [&](double minute) { return kLeft + kWidth * minute / minutes; };
  const auto y = [&](double acres) { return kTop + kHeight - kHeight * acres / top; };
  const auto windY = [&](double knots) {
    return kWindTop + kWindHeight - kWindHeight * knots / 60;
  };

  std::string svg =
      "<svg class=\"chart\" viewBox=\"0 0 920 420\" role=\"img\" aria-label=\"Acres "
      "on fire and burned, and the wind, against simulated time\">\n";
  svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) + "\" width=\"" +
         std::to_string(kWidth) + "\" height=\"" + std::to_string(kHeight) +
         "\" class=\"frame\"/>\n";
  svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kWindTop) +
         "\" width=\"" + std::to_string(kWidth) + "\" height=\"" + std::to_string(kWindHeight) +
         "\" class=\"frame\"/>\n";
  for (int i = 0; i <= 4; ++i) {
    const long acres = top * i / 4;
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(y(acres) + 4) +
           "\" class=\"axis\" text-anchor=\"end\">" + std::to_string(acres) + "</text>\n";
  }
  for (const int knots : {0, 30, 60}) {
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Num(windY(knots) + 4) +
           "\" class=\"axis\" text-anchor=\"end\">" + std::to_string(knots) + "</text>\n";
  }
  const long tick = NiceTop(std::max<long>(1, minutes / 8));
  for (long m = 0; m <= minutes; m += tick) {
    svg += "<text x=\"" + Num(x(m)) + "\" y=\"" + std::to_string(kWindTop + kWindHeight + 16) +
           "\" class=\"axis\" text-anchor=\"middle\">" + ClockText(static_cast<uint32_t>(m)) +
           "</text>\n";
  }
  const auto line = [&](const char* cls, auto value, auto scale) {
    std::string points;
    for (const MinuteRow& row : rows) {
      points += Num(x(row.minute)) + "," + Num(scale(value(row))) + " ";
    }
    return "<polyline class=\"" + std::string(cls) + "\" points=\"" + points + "\"/>\n";
  };
  svg += line(
      "burned", [](const MinuteRow& r) { return double(r.acresBurned); }, y);
  svg += line(
      "on-fire", [](const MinuteRow& r) { return double(r.acresOnFire); }, y);
  svg += line(
      "wind", [](const MinuteRow& r) { return double(r.windSpeed); }, windY);
  for (const Order& order : record.Orders()) {
    svg += "<line class=\"order\" x1=\"" + Num(x(order.minute)) + "\" x2=\"" +
           Num(x(order.minute)) + "\" y1=\"" + std::to_string(kTop + kHeight) + "\" y2=\"" +
           std::to_string(kTop + kHeight + 14) + "\"><title>" + ClockText(order.minute) + " " +
           UnitName(order.unit) + " " + OrderName(order.kind) + " " + Escape(Where(order)) +
           "</title></line>\n";
  }
  svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kTop + 16) +
         "\" class=\"key burned\">acres burned</text>\n<text x=\"" + std::to_string(kLeft + 8) +
         "\" y=\"" + std::to_string(kTop + 32) + "\" class=\"key on-fire\">acres on fire</text>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" + std::to_string(kWindTop + 14) +
         "\" class=\"key wind\">wind, knots</text>\n";
  svg += "<text x=\"" + std::to_string(kLeft + 8) + "\" y=\"" +
         std::to_string(kTop + kHeight + 28) + "\" class=\"key order\">| an order</text>\n</svg>\n";
  return svg;
}

std::string StartPicture(const GameRecord& record) {
  std::string html =
      "<div class=\"overlay\"><img class=\"screen\" alt=\"The map at GO\" "
      "src=\"" +
      PngDataUrl(record.StartScreen()) + "\">";
  html += "<svg viewBox=\"0 0 640 350\" preserveAspectRatio=\"none\">";
  for (const ScreenPoint& start : record.FireStarts()) {
    html += "<circle cx=\"" + std::to_string(start.x) + "\" cy=\"" + std::to_string(start.y) +
            "\" r=\"9\" class=\"start\"/>";
  }
  return html + "</svg></div>";
}

std::string FigureRow(const std::string& name, const std::string& value) {
  return "<tr><th>" + Escape(name) + "</th><td>" + Escape(value) + "</td></tr>\n";
}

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
.saved{font-size:18px;color:#5f5}.pending{color:#ff5})";

}  // namespace

const char* HumidityName(uint8_t humidity) {
  return humidity == 8 ? "HIGH" : humidity == 6 ? "LOW" : "NORMAL";
}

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

  html +=
      "<h2>The burn scar</h2>\n<figure><img class=\"screen\" alt=\"The map at the end\" "
      "src=\"" +
      PngDataUrl(report.endScreen) +
      "\"><figcaption>The map at the end, with the crews' fire lines and the tankers' "
      "drops.</figcaption></figure>\n";
  html += "<figure>" + StartPicture(record) +
          "<figcaption>The map at GO; the circles mark the fire starts.</figcaption></figure>\n";

  html += "<h2>The fire, minute by minute</h2>\n" + Chart(record, f);
  if (record.MinutesPerRow() > 1) {
    html += "<p>A point every " + std::to_string(record.MinutesPerRow()) + " minutes.</p>\n";
  }

  html += "<h2>Figures</h2>\n<table class=\"figures\">\n";
  html += FigureRow("Simulated time", ClockText(f.minute));
  html += FigureRow("Acres burned", std::to_string(f.acresBurned));
  html += FigureRow("Acres on fire at the end", std::to_string(f.acresOnFire));
  html += FigureRow("Structures lost", std::to_string(f.structuresLost));
  html += FigureRow("Units lost", std::to_string(f.unitsLost));
  html += FigureRow("Fire line cut (pixels)", std::to_string(f.linePixels));
  html += FigureRow("Retardant laid (pixels)", std::to_string(f.retardantPixels));
  html +=
      FigureRow("Orders given", std::to_string(record.Orders().size() + record.OrdersNotKept()));
  html += FigureRow("Humidity", HumidityName(record.Humidity()));
  html += FigureRow("PRO MODE", record.ProMode() ? "ON" : "OFF");
  if (!record.Wind().empty()) {
    const WindChange& first = record.Wind().front();
    html += FigureRow("Wind at GO",
                      std::to_string(first.speed) + " knots from " + WindFromName(first.direction));
  }
  html += FigureRow("Wind at the end", std::to_string(f.windSpeed) + " knots from " +
                                           WindFromName(f.windDirection) +
                                           (f.autoWind ? ", AUTO" : ", MANUAL"));
  html += "</table>\n";

  html += whatIfSection + "\n";

  html += "<h2>Orders</h2>\n";
  if (record.Orders().empty()) {
    html += "<p>None: the fire burned as it would.</p>\n";
  } else {
    html +=
        "<table class=\"orders\"><tr><th>time</th><th>unit</th><th>order</th><th>where</th></tr>\n";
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
  if (!path.empty()) text += "  report: " + path + "\n";
  return text;
}
