// The report's judgement of a game against the runs without orders: the verdict's rule case by
// case, the chart of the runs' median and middle half beside the game's line, the page's own
// chart on its scaled axes, and the commands it offers to copy.
#include "report/what_if.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "report/game_report.h"
#include "report/report_page.h"
#include "shell/game_state.h"

namespace {

// 32 runs of other draws that burned 100, 101, ... 131 acres.
std::vector<int32_t> RunsFrom100() {
  std::vector<int32_t> runs;
  for (int32_t a = 100; a < 132; ++a) runs.push_back(a);
  return runs;
}

// The verdict's paragraph of a section: its class and its words.
std::string VerdictOf(const std::string& html) {
  const size_t at = html.find("<p class=\"verdict");
  return at == std::string::npos ? "" : html.substr(at, html.find("</p>", at) + 4 - at);
}

// The verdict's paragraphs, whole.
const char* const kNone =
    "<p class=\"verdict none\">No difference that chance would not explain.</p>";
std::string Saved(const std::string& acres) {
  return "<p class=\"verdict saved\">Your crews and tankers saved about <strong>" + acres +
         "</strong>: the median of the runs without orders burned that much more, and the same "
         "fire without your orders more too.</p>";
}
std::string Worse(const std::string& acres) {
  return "<p class=\"verdict worse\">The fire did worse than it would have without your orders: "
         "<strong>" +
         acres +
         "</strong> more than the median of the runs without orders, and more than the same fire "
         "with the crews and tankers left at home.</p>";
}
// 100, then 102 to 132: only one run below 101, none at it; their median is 116.
std::vector<int32_t> OneLess() {
  std::vector<int32_t> runs = RunsFrom100();
  runs[1] = 132;
  return runs;
}
// 100 to 131 with 131 burned as 101.
std::vector<int32_t> OneLessOneAsMuch() {
  std::vector<int32_t> runs = RunsFrom100();
  runs.back() = 101;
  return runs;
}

TEST(VerdictTest, ASavingOrALossIsSaidOnlyWhereTheRuleSaysSo) {
  constexpr bool kRan = true;
  const struct Case {
    const char* what;
    std::vector<int32_t> runs;
    int32_t played;
    bool sameFireRan;
    int32_t sameFire;
    std::string verdict;  // the paragraph, whole
  } kCases[] = {
      // The no-order games: below every run, and the same draws without orders burned
      // just as much. Chance made the fire small, not the player.
      {"no orders, below all runs", RunsFrom100(), 99, kRan, 99, kNone},
      // The runs' median is 115.
      {"below all runs and below the same fire", RunsFrom100(), 99, kRan, 140, Saved("16 acres")},
      {"one run of 32 burned less: still all but a few", OneLess(), 101, kRan, 120,
       Saved("15 acres")},
      {"one run of 32 burned as much", RunsFrom100(), 100, kRan, 101, Saved("15 acres")},
      {"one acre saved", std::vector<int32_t>(32, 100), 99, kRan, 105, Saved("1 acre")},
      {"two runs of 32 burned less: within the runs", RunsFrom100(), 102, kRan, 200, kNone},
      {"one run burned less and one as much: within the runs", OneLessOneAsMuch(), 101, kRan, 200,
       kNone},
      {"the middle of the runs", RunsFrom100(), 115, kRan, 200, kNone},
      {"above all runs and above the same fire", RunsFrom100(), 140, kRan, 110, Worse("25 acres")},
      // The game of one drop that burned more: never green.
      {"one drop, above all runs, above the same fire", RunsFrom100(), 132, kRan, 120,
       Worse("17 acres")},
      {"above all runs, as the same fire", RunsFrom100(), 132, kRan, 132, kNone},
      {"above all runs, below the same fire", RunsFrom100(), 132, kRan, 140, kNone},
      {"one run of 32 burned as much", RunsFrom100(), 131, kRan, 100, Worse("16 acres")},
      {"one run burned more and one as much", RunsFrom100(), 130, kRan, 100, kNone},
      {"every run burned as the game did", std::vector<int32_t>(32, 100), 100, kRan, 50, kNone},
      {"eight runs are too few",
       {100, 101, 102, 103, 104, 105, 106, 107},
       50,
       kRan,
       200,
       "<p class=\"verdict none\">No verdict: only 8 runs of other draws were burned, and 32 "
       "are needed.</p>"},
      {"below all runs, no same fire", RunsFrom100(), 99, !kRan, 0,
       "<p class=\"verdict none\">No verdict: the same fire without your orders could not be "
       "burned.</p>"},
      {"within the runs, no same fire", RunsFrom100(), 115, !kRan, 0, kNone},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    WhatIfFigures figures;
    figures.runs = static_cast<int>(c.runs.size());
    figures.acresBurned = c.runs;
    figures.structuresLost.assign(c.runs.size(), 0);
    figures.sameFireRan = c.sameFireRan;
    figures.sameFireAcres = c.sameFire;
    const std::string html = WhatIfSection(figures, c.played, 0);
    EXPECT_EQ(VerdictOf(html), c.verdict);
    EXPECT_EQ(html.find("You saved"), std::string::npos);
    EXPECT_EQ(html.find("class=\"verdict saved\"") != std::string::npos,
              c.verdict.find("saved about") != std::string::npos)
        << "green only for a saving";
  }
}

TEST(VerdictTest, TheRankAndTheRuleWithItsThresholdsAreInTheReport) {
  WhatIfFigures figures;
  figures.runs = 32;
  figures.acresBurned = RunsFrom100();
  figures.acresBurned[5] = 103;  // two runs of 103
  figures.structuresLost.assign(32, 0);
  figures.sameFireRan = true;
  figures.sameFireAcres = 90;
  const std::string html = WhatIfSection(figures, 103, 0);
  // 100, 101, 102 below; 103 twice; 104 and up, less 105, above.
  EXPECT_NE(html.find("<p class=\"rank\">Your game burned less than 27 of the 32 runs of other "
                      "draws and more than 3; 2 runs burned as much.</p>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("at most a twentieth of the runs (5%, rounded down: 1 run of 32) burned "
                      "as much as your game or less, and the same fire without your orders "
                      "burned more; the acres saved are the runs' median less your game's"),
            std::string::npos);
  EXPECT_NE(html.find("<td id=\"same-fire-acres\">90</td>"), std::string::npos);

  figures.runs = 64;
  figures.acresBurned.insert(figures.acresBurned.end(), 32, 500);
  figures.structuresLost.assign(64, 0);
  EXPECT_NE(WhatIfSection(figures, 103, 0).find("(5%, rounded down: 3 runs of 64)"),
            std::string::npos);
}

// The polyline of class cls in svg: its points as they are written.
std::string PointsOf(const std::string& svg, const std::string& cls) {
  const std::string open = "<polyline class=\"" + cls + "\"";
  const size_t at = svg.find(open);
  if (at == std::string::npos) return "";
  const size_t points = svg.find("points=\"", at) + 8;
  return svg.substr(points, svg.find('"', points) - points);
}

TEST(BandChartTest, TheRunsMedianAndMiddleHalfMinuteByMinuteAndTheGamesOwnLine) {
  WhatIfFigures figures;
  figures.runs = 4;
  figures.acresBurned = {5, 40, 60, 80};
  figures.structuresLost = {0, 0, 0, 0};
  // One run burned out at minute 1 and stays at its 5 acres.
  figures.acresByMinute = {{0, 5}, {0, 20, 40}, {0, 30, 60}, {0, 40, 80}};
  figures.sameFireRan = true;
  figures.sameFireAcresByMinute = {0, 10, 30};
  figures.sameFireAcres = 30;
  // The game burned up to 90: the axis goes to 100, and the chart runs down from it.
  const std::string section = WhatIfSection(figures, 90, 0);
  EXPECT_NE(section.find("viewBox=\"0 0 2 100\""), std::string::npos) << section;
  // Minute 2: 5, 40, 60, 80. The median is the lower middle, 40; the middle half from the
  // first quarter's 5 to the third's 60. Minute 1: 5, 20, 30, 40.
  EXPECT_EQ(PointsOf(section, "median"), "0,100 1,80 2,60 ");
  const size_t band = section.find("<polygon class=\"band\" points=\"");
  ASSERT_NE(band, std::string::npos);
  const size_t points = section.find("points=\"", band) + 8;
  EXPECT_EQ(section.substr(points, section.find('"', points) - points),
            "0,100 1,70 2,40 2,95 1,95 0,100 ");
  EXPECT_EQ(PointsOf(section, "same-fire"), "0,100 1,90 2,70 ");
  EXPECT_NE(section.find("middle half of the runs (25% to 75%)"), std::string::npos);

  // The page holds the game's acres by minute; the filled-in part draws them on that axis.
  std::vector<MinuteRow> rows(3);
  for (int m = 0; m < 3; ++m) {
    rows[m].minute = static_cast<uint32_t>(m);
    rows[m].acresBurned = 45 * m;
  }
  std::string html = "<p>page</p>" + PlayedAcresMark(rows) + PendingWhatIfSection(0);
  ASSERT_TRUE(ReplaceWhatIfSection(html, section));
  EXPECT_EQ(PointsOf(html, "played"), "0,100 1,55 2,10 ");
  // A page without the note, or with a damaged one, gets no line rather than a wrong one.
  for (const std::string& page :
       {std::string("<p>page</p>"), std::string("<!-- your acres burned by minute: 0,0 1,x -->"),
        std::string("<!-- your acres burned by minute: 0,0 0,5 -->"),
        std::string("<!-- your acres burned by minute: 0,0 1,-5 -->"),
        std::string("<!-- your acres burned by minute: 0,0 1,5")}) {
    SCOPED_TRACE(page);
    std::string other = page + PendingWhatIfSection(0);
    ASSERT_TRUE(ReplaceWhatIfSection(other, section));
    EXPECT_EQ(PointsOf(other, "played"), "");
  }
}

// The page of a game made by hand: its record begun on the current game state.
GameReport HandMadeReport() {
  headless::Start();
  ResetGameState();
  game.simDay = 1;
  GameReport report;
  report.record.Begin(IndexedImage{1, 1, {0}, {0}});
  report.end = GameEnd::Exit;
  return report;
}

TEST(ReportPageTest, AcresOnFireHaveAnAxisOfTheirOwnBesideFiftyThousandBurned) {
  GameReport report = HandMadeReport();
  for (int m = 1; m <= 60; ++m) {
    game.simMinute = static_cast<uint8_t>(m % 60);
    game.simHour = static_cast<uint8_t>(m / 60);
    game.acresBurned = 50000 * m / 60;
    game.acresOnFire = m < 30 ? m : 60 - m;
    report.record.AddMinute();
  }
  report.final = report.record.Now();
  const std::string html = ReportHtml(report, "");
  double top = 1e9, bottom = -1e9;
  std::istringstream points(PointsOf(html, "on-fire"));
  for (std::string point; points >> point;) {
    const double y = std::stod(point.substr(point.find(',') + 1));
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  // From 0 to 29 acres on an axis to 50: over half of a panel 130 high.
  EXPECT_GT(bottom - top, 65) << PointsOf(html, "on-fire");
}

TEST(ReportPageTest, TheCommandsToCopyNameTheGamesReplayQuotedAndRunNothing) {
  GameReport report = HandMadeReport();
  report.final.minute = 47;
  report.replayPath = "/home/me/my games/it's <one>.wbreplay";
  const std::string html = ReportHtml(report, "");
  const std::string quoted = "'/home/me/my games/it'\\''s &lt;one&gt;.wbreplay'";
  EXPECT_NE(html.find("<pre class=\"command\">wildblaze --replay " + quoted + "</pre>"),
            std::string::npos)
      << html.substr(html.find("<h2>What next"), 900);
  EXPECT_NE(html.find("<pre class=\"command\">wildblaze --continue " + quoted + "</pre>"),
            std::string::npos);
  EXPECT_NE(html.find("<pre class=\"command\">wildblaze --replay " + quoted + " --at 0:23</pre>"),
            std::string::npos);
  EXPECT_EQ(html.find("href"), std::string::npos) << "no link";
  EXPECT_EQ(html.find("<a "), std::string::npos) << "no link";

  // A game past a day is taken over at hours that count on, as --at takes them.
  report.final.minute = 2 * (1440 + 67);
  EXPECT_NE(ReportHtml(report, "").find(" --at 25:07</pre>"), std::string::npos);
  EXPECT_NE(ReportHtml(report, "").find("Take over at day 2 1:07 (any minute up to day 3 2:14)"),
            std::string::npos);

  report.replayPath = "";
  EXPECT_NE(ReportHtml(report, "").find("This game was not recorded"), std::string::npos);
  EXPECT_EQ(ReportHtml(report, "").find("wildblaze --"), std::string::npos);

  // On the page no shell reaches the replay: the page's own way on is named instead.
  report.replayPath = "/wildblaze/replays/game.wbreplay";
  report.playedOnPage = true;
  EXPECT_NE(ReportHtml(report, "").find("CONTINUE beside MENU"), std::string::npos);
  EXPECT_EQ(ReportHtml(report, "").find("wildblaze --"), std::string::npos);

  EXPECT_EQ(ShellQuoted(""), "''");
  EXPECT_EQ(ShellQuoted("a'b''c"), "'a'\\''b'\\'''\\''c'");
}

TEST(ReportPageTest, MinutesAreWrittenAsTheStatusBarCountsThem) {
  const struct {
    uint32_t minute;
    const char* text;
  } kCases[] = {{0, "0:00"},
                {47, "0:47"},
                {600, "10:00"},
                {1439, "23:59"},
                {1440, "day 2 0:00"},
                {1447, "day 2 0:07"},
                {2 * 1440 + 61, "day 3 1:01"}};
  for (const auto& c : kCases) EXPECT_EQ(MinuteText(c.minute), c.text) << c.minute;
}

}  // namespace
