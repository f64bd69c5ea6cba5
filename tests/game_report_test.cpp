// The report of a game: what its record holds after a played game, the page and the text it
// ends with, the what-if runs filled in by the fire runner, and a folder that cannot be written.
#include "report/game_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "crews/road_following.h"
#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "map/map_source.h"
#include "replay_minutes.h"
#include "report/what_if.h"
#include "session/png_image.h"
#include "session/replay.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/random.h"
#include "tests/run_in_folder.h"
#include "tests/sound_card.h"
#include "tools/scripted_game.h"

namespace {

namespace fs = std::filesystem;
using namespace scripted;

// Plays scripted games on the headless host with a GameReports listener hooked in through the
// global gameListener, then checks the record, the HTML page and the program's output against
// figures taken from the game itself. The fixture gives each test its own report folder, and
// Listen has to come before the game is built so that the listener hears it from the start. The
// what-if tests run the fire runner again on the wind and screen files kept beside the page and
// look for the same acres in it. The tests at the end call the record, the wind schedule and the
// what-if functions directly, without playing.
constexpr Point kFireSpot = {300, 180};

// A file that cannot be opened gives an empty string, so a search for text that must be there
// fails.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Looks only at the folder itself, not below it, and goes by the last extension, so the .wind and
// .start.png files beside a page are not counted. A folder that cannot be opened gives an empty
// list. The order is the file system's, so the tests check that there is one page before they take
// the first.
std::vector<fs::path> Reports(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; ++entry) {
    if (entry->path().extension() == ".html") found.push_back(entry->path());
  }
  return found;
}

// What the fire runner burns, seed by seed, from the arguments given: acres burned, in order.
std::vector<int32_t> AcresOfRuns(const std::string& arguments, int runs) {
  std::vector<int32_t> acres;
  for (int seed = 1; seed <= runs; ++seed) {
    const std::string command =
        std::string(FIRE_RUNNER) + " " + arguments + " --seed " + std::to_string(seed);
    // popen starts a shell, so a runner that is missing shows up as a nonzero status from pclose
    // below rather than as a null pointer here.
    FILE* run = popen(command.c_str(), "r");
    if (run == nullptr) break;
    char line[256];
    while (fgets(line, sizeof line, run) != nullptr) {
      // The label is 14 characters long, so the number starts at line + 14: "acres burned: 37"
      // gives 37. Other lines of the runner's output are passed over.
      if (std::string(line).starts_with("acres burned: ")) acres.push_back(std::atoi(line + 14));
    }
    if (pclose(run) != 0) ADD_FAILURE() << command;
  }
  // Sorting loses the link between a seed and its figure, but AcresRow and the median need the
  // runs from least to most.
  std::sort(acres.begin(), acres.end());
  return acres;
}

// The report's row of acres burned as far as the runs' own figures: their least, median (the
// lower middle of 32) and most.
std::string AcresRow(const std::vector<int32_t>& runs) {
  if (runs.size() != 32) return "32 runs, not " + std::to_string(runs.size());
  return "<tr><th>Acres burned</th><td>" + std::to_string(runs[0]) + "</td><td>" +
         std::to_string(runs[15]) + "</td><td>" + std::to_string(runs[31]) + "</td>";
}

// That row whole, with the game's own figure at its end.
std::string AcresRowOf(const std::string& html) {
  const size_t at =
      html.find("<tr><th>Acres burned</th><td>", html.find("<section id=\"what-if\""));
  return at == std::string::npos ? "" : html.substr(at, html.find("</tr>", at) + 5 - at);
}

void ExpectAcresRow(const std::string& html, const std::vector<int32_t>& runs, int32_t played) {
  const std::string row = AcresRowOf(html);
  EXPECT_TRUE(row.starts_with(AcresRow(runs))) << AcresRow(runs) << "\n" << row;
  EXPECT_TRUE(row.ends_with("<td>" + std::to_string(played) + "</td></tr>")) << row;
}

// The fire runner as the game starts it, keeping a copy of the wind schedule and the start
// screen it is handed (the game removes its own once the runs have ended) in kept.
std::string KeepingRunner(const fs::path& folder, const fs::path& kept) {
  const fs::path wrapper = folder / "keeping-runner.sh";
  std::ofstream(wrapper) << "#!/bin/sh\nmkdir -p '" << kept.string()
                         << "'\nprev=\nfor a in \"$@\"; do\n  case $prev in\n"
                            "    --wind-schedule) cp \"$a\" '"
                         << (kept / "wind").string() << "' ;;\n    --screen) cp \"$a\" '"
                         << (kept / "screen.png").string() << "' ;;\n  esac\n  prev=$a\ndone\nexec "
                         << FIRE_RUNNER << " \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  return wrapper.string();
}

// Beside the report's listener, what the test sees of the game: the machine time at which the
// fire started (GO), stood still (STOP) and went on (RESUME), and the program's end.
class Spy : public GameListener {
 public:
  explicit Spy(GameListener& reports) : reports_(reports) {}
  void ClickComing(int row) override { reports_.ClickComing(row); }
  void ClickTaken(int row) override {
    const bool was = running_;
    running_ = game.running;
    if (!was && running_ && go_ == 0) {
      go_ = MachineMicros();
      goMinute_ = game.simHour * 60 + game.simMinute;
    }
    if (!was && running_ && stoppedAt_ != 0) stopped_ += MachineMicros() - stoppedAt_;
    if (was && !running_) stoppedAt_ = MachineMicros();
    if (!running_ && was) ranUntil_ = MachineMicros();
    reports_.ClickTaken(row);
  }
  void GroundMarked(int pixels, bool retardant) override {
    reports_.GroundMarked(pixels, retardant);
  }
  void MinutePassed() override { reports_.MinutePassed(); }
  std::string ProgramEnding() override {
    if (running_) ranUntil_ = MachineMicros();
    return reports_.ProgramEnding();
  }
  // The machine time the fire ran from GO to its last pause or the program's end.
  uint64_t RanFor() const { return ranUntil_ - go_ - stopped_; }
  // The status bar's minutes since GO, now.
  int MinutesSinceGo() const { return game.simHour * 60 + game.simMinute - goMinute_; }

 private:
  GameListener& reports_;
  bool running_ = false;
  uint64_t go_ = 0, stoppedAt_ = 0, stopped_ = 0, ranUntil_ = 0;
  int goMinute_ = 0;
};

class GameReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    char name[] = "/tmp/wildblaze-reports-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    reportFolder = name;
  }
  void TearDown() override {
    gameListener = nullptr;
    fs::remove_all(reportFolder);
    fs::remove_all(Kept());
    EXPECT_EQ(Said(), std::vector<std::string>{}) << "a failure said where none was";
  }

  // The listener of the program, as the window starts it, reporting into the test's folder.
  GameReports& Listen(const std::string& whatIfProgram = "", std::string folderName = "") {
    LaunchSettings settings;
    settings.reportFolder = folderName.empty() ? reportFolder.string() : folderName;
    settings.whatIfProgram = whatIfProgram;
    // Kept apart from the fixture: a run that ends after the test may still say something.
    reports = std::make_unique<GameReports>(settings, [said = said](const std::string& line) {
      const std::lock_guard<std::mutex> hold(said->lock);
      said->lines.push_back(line);
    });
    spy = std::make_unique<Spy>(*reports);
    gameListener = spy.get();
    return *reports;
  }

  // Wind set by hand before GO, one fire, a crew's fire line, a tanker's drop, the wind
  // turned; then Ctrl-Q with the fire still burning.
  headless::ProgramEnded PlayAndQuit() {
    // Seeded before the game is built, so that the random draws from its start on repeat from run
    // to run.
    SeedRandom(1);
    Game game_("");
    Game::Click(kManualWind);
    Game::Click(kFromWest);
    Game::Click(kSpeedUp);
    Game::OneFireAt(kFireSpot);
    Game::Wait(15 * kSecond);
    // The fire line is laid out from where crew 1 stands after the wait: its start is sought near
    // the point 8 further in x and y, its end near the point 50 less in x and 30 more in y than
    // that start. Both points stay in members because the recorded orders are compared with them.
    const Point crew = {game.unitX[1], game.unitY[1]};
    offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
    lineEnd = Game::CrewGroundNear(offRoad.x - 50, offRoad.y + 30);
    Game::CutFireLine(1, offRoad, lineEnd);
    // With the fire at 300, 180 the drop runs from 285, 180 to 315, 185, across the place where
    // the fire began.
    dropFrom = {kFireSpot.x - 15, kFireSpot.y};
    dropTo = {kFireSpot.x + 15, kFireSpot.y + 5};
    Game::TankerDrop(dropFrom, dropTo);
    Game::Click(kWind);
    Game::Click(kFromSouthEast);
    Game::Wait(40 * kSecond);
    // Copied while the game is still running, so the page and the output can be held against the
    // game's own numbers after Quit.
    playedAcres = game.acresBurned;
    playedStructures = game.structuresLost;
    return Game::Quit();
  }

  // Where the keeping runner puts what the runs were handed, outside the report folder.
  fs::path Kept() const { return reportFolder.string() + "-kept"; }
  std::string Runner() {
    fs::create_directories(Kept());
    return KeepingRunner(Kept(), Kept());
  }
  // The arguments that burn what the runs of the game were given.
  std::string KeptInputs() const {
    return " --wind-schedule " + (Kept() / "wind").string() + " --screen " +
           (Kept() / "screen.png").string();
  }

  // The failures the reports said, and taken so far.
  std::vector<std::string> Said() {
    const std::lock_guard<std::mutex> hold(said->lock);
    return std::exchange(said->lines, {});
  }

  struct Lines {
    std::mutex lock;
    std::vector<std::string> lines;
  };
  std::shared_ptr<Lines> said = std::make_shared<Lines>();
  testing_support::RunInFolder folder{testing_support::DataFolder()};
  fs::path reportFolder;
  std::unique_ptr<GameReports> reports;
  std::unique_ptr<Spy> spy;
  Point offRoad{}, lineEnd{}, dropFrom{}, dropTo{};
  int32_t playedAcres = 0, playedStructures = 0;
};

TEST_F(GameReportTest, TheRecordHoldsEveryMinuteAndTheOrdersGivenAfterGo) {
  const GameReports& listener = Listen();
  PlayAndQuit();
  const GameRecord& record = listener.Record();

  // Each minute from GO on, in order, none missing; the figures only grow.
  const auto& rows = record.Rows();
  // Besides asking for a game of some length, this stops the test before front() and back() are
  // used on an empty list.
  ASSERT_GT(rows.size(), 20u);
  for (size_t i = 0; i < rows.size(); ++i) {
    // The row's index is its minute, which holds while a row covers one minute; a game too long
    // for that gets wider rows, as the test of a game longer than a day shows.
    ASSERT_EQ(rows[i].minute, i);
    if (i > 0) {
      EXPECT_GE(rows[i].acresBurned, rows[i - 1].acresBurned);
      EXPECT_GE(rows[i].linePixels, rows[i - 1].linePixels);
    }
  }
  EXPECT_EQ(rows.front().windSpeed, rows.front().windSpeed);
  EXPECT_EQ(WindFromName(rows.front().windDirection), std::string("W"));
  EXPECT_EQ(WindFromName(rows.back().windDirection), std::string("SE"));
  EXPECT_GT(rows.back().linePixels, 0u) << "the crew cut a line";
  EXPECT_GT(rows.back().retardantPixels, 0u) << "the tanker dropped";

  // The wind set before GO is the game's start, not an order; what came after, in order.
  struct Expected {
    uint8_t unit;
    OrderKind kind;
    int x, y;
  };
  // One CutFireLine gives two orders: the crew goes to the start of the line, then cuts to its
  // end. An order about the wind has unit 0, and for its direction x holds the direction's number
  // instead of a place.
  const std::vector<Expected> expected = {
      {1, OrderKind::GoSector, offRoad.x, offRoad.y},
      {1, OrderKind::FireLine, lineEnd.x, lineEnd.y},
      {5, OrderKind::Drop, dropFrom.x, dropFrom.y},
      {0, OrderKind::WindDirection, 0, 0},  // 0: from the south-east
  };
  // Stops here on a wrong count, since the loop and the checks after it index the orders by
  // position.
  ASSERT_EQ(record.Orders().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Order& order = record.Orders()[i];
    SCOPED_TRACE("order " + std::to_string(i));
    EXPECT_EQ(order.unit, expected[i].unit);
    EXPECT_EQ(OrderName(order.kind), OrderName(expected[i].kind));
    EXPECT_EQ(order.x, expected[i].x);
    EXPECT_EQ(order.y, expected[i].y);
    if (i > 0) {
      EXPECT_GE(order.minute, record.Orders()[i - 1].minute);
    }
  }
  // The table holds one point for each order, so the far end of the drop is checked apart, at the
  // drop's index 2.
  EXPECT_EQ(record.Orders()[2].x2, dropTo.x);
  EXPECT_EQ(record.Orders()[2].y2, dropTo.y);
  ASSERT_EQ(record.FireStarts().size(), 1u);
  EXPECT_EQ(record.FireStarts()[0].x, kFireSpot.x);
  EXPECT_EQ(record.FireStarts()[0].y, kFireSpot.y);
}

TEST_F(GameReportTest, ExitAfterGoWritesThePageAndTellsTheFiguresOnStandardOutput) {
  const GameReports& listener = Listen();
  const headless::ProgramEnded ended = PlayAndQuit();
  const std::vector<fs::path> written = Reports(reportFolder);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(listener.LastPath(), written[0].string());
  EXPECT_EQ(headless::LastReportPath(), written[0].string()) << "the host hears of it";

  const std::string html = ReadAll(written[0]);
  // On a page without what-if runs the game's figure is the first cell of the row. The closing tag
  // belongs to the search, so that 12 does not match 123.
  EXPECT_NE(html.find("<tr><th>Acres burned</th><td>" + std::to_string(playedAcres) + "</td>"),
            std::string::npos);
  EXPECT_NE(html.find("ended by EXIT"), std::string::npos);
  EXPECT_NE(html.find("<circle cx=\"300\" cy=\"180\""), std::string::npos) << "the fire start";
  EXPECT_EQ(html.find("http"), std::string::npos) << "nothing from the network";
  // Both pictures are whole PNGs of the screen.
  size_t pictures = 0;
  // Each search starts one past the last hit; starting at the hit itself would find the same
  // picture forever.
  for (size_t at = html.find("data:image/png;base64,"); at != std::string::npos;
       at = html.find("data:image/png;base64,", at + 1)) {
    ++pictures;
  }
  EXPECT_EQ(pictures, 2u);
  EXPECT_NE(html.find("No what-if runs"), std::string::npos);

  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_NE(ended.output.find("acres burned " + std::to_string(playedAcres) + ","),
            std::string::npos)
      << ended.output;
  EXPECT_NE(ended.output.find("report: " + written[0].string()), std::string::npos);
}

TEST_F(GameReportTest, TheWhatIfRunsFillInThePageWithWhereTheGameLiesAmongThem) {
  GameReports& listener = Listen(Runner());
  PlayAndQuit();
  const std::vector<fs::path> written = Reports(reportFolder);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_NE(ReadAll(written[0]).find("still being computed"), std::string::npos);
  listener.WaitForWhatIfRuns();
  const std::string html = ReadAll(written[0]);
  ASSERT_EQ(html.find("still being computed"), std::string::npos) << html.substr(0, 400);

  // The fire runner burns seed by seed what the runs burned: the same fire with no orders, on
  // the machine the game played on (the scripted machine reads its clock every 20 us), to the
  // moment the game ended.
  const std::vector<int32_t> acres = AcresOfRuns(
      "fmap.dat --fire 300,180," + std::to_string(listener.Record().StartAges()[0]) + KeptInputs() +
          " --reads-per-second 50000 --running-micros " + std::to_string(spy->RanFor()),
      32);
  ExpectAcresRow(html, acres, playedAcres);
  ASSERT_EQ(acres.size(), 32u);
  int less = 0, more = 0;
  for (const int32_t a : acres) {
    less += a < playedAcres;
    more += a > playedAcres;
  }
  EXPECT_NE(html.find("Your game burned less than " + std::to_string(more) +
                      " of the 32 runs of other draws and more than " + std::to_string(less)),
            std::string::npos)
      << html.substr(html.find("<section id=\"what-if\""), 1500);
  EXPECT_GT(more, 16) << "the line and the drop held some of the fire";
  // The chart of the runs draws the game's own acres, minute by minute, from the page.
  const size_t band = html.find("<svg class=\"chart band-chart\"");
  ASSERT_NE(band, std::string::npos);
  const size_t line = html.find("<polyline class=\"played\"", band);
  ASSERT_NE(line, std::string::npos) << "the game's line";
  EXPECT_LT(line, html.find("</figure>", band));
  // And the runs' own minutes: their band and median.
  EXPECT_LT(html.find("<polygon class=\"band\" points=\"0,", band), line);
  EXPECT_LT(html.find("<polyline class=\"median\"", band), line);
}

// The runs of a game left burning: what the fire runner burns, seed by seed, to the moment
// the fire of the game stood still, against what the report says they burned.
void ExpectRunsToTheMomentOfTheEnd(const GameRecord& record, const std::string& report,
                                   const std::string& inputs, uint64_t ranFor, int32_t played,
                                   const std::string& options = "--humidity NORMAL") {
  const std::string html = ReadAll(report);
  ASSERT_NE(html.find("stopped at the moment the game was"), std::string::npos)
      << html.substr(html.find("<section id=\"what-if\""), 700);
  const std::string arguments = "fmap.dat --fire 300,180," + std::to_string(record.StartAges()[0]) +
                                inputs + " --reads-per-second 50000 " + options +
                                " --running-micros " + std::to_string(ranFor);
  ExpectAcresRow(html, AcresOfRuns(arguments, 32), played);
}

// START, one fire at the spot, and on until the game is late in a simulated minute: its
// figures at the end are then far from those of the minute's first pass.
void BurnUntilLateInAMinute() {
  Game::OneFireAt(kFireSpot);
  Game::Wait(20 * kSecond);
  const uint8_t minute = game.simMinute;
  ASSERT_TRUE(Game::WaitFor([minute] { return game.simMinute != minute; }, 10 * kSecond));
  Game::Wait(500 * kMilli);
}

TEST_F(GameReportTest, GamesEndedByNewAndByExitAreComparedWithRunsStoppedAtTheSameMoment) {
  for (const bool byNew : {true, false}) {
    SCOPED_TRACE(byNew ? "NEW" : "EXIT");
    GameReports& listener = Listen(Runner());
    SeedRandom(1);
    Game game_("");
    BurnUntilLateInAMinute();
    Game::Click(kStop);
    const int32_t played = game.acresBurned;
    // The player thinks it over: the fire stands still, its machine time runs on.
    Game::Wait(2 * kSecond);
    ASSERT_EQ(game.acresBurned, played);
    if (byNew) {
      Game::Click(kNew);
      Game::Click(kYes);
      ASSERT_FALSE(game.simulationStarted) << "NEW was taken";
    } else {
      Game::Click(OnColumnLine(Control::Exit));
      EXPECT_THROW(Game::Click(kYes), headless::ProgramEnded);
    }
    listener.WaitForWhatIfRuns();
    ASSERT_FALSE(listener.LastPath().empty());
    EXPECT_NE(ReadAll(listener.LastPath()).find(byNew ? "ended by NEW" : "ended by EXIT"),
              std::string::npos);
    ExpectRunsToTheMomentOfTheEnd(listener.Record(), listener.LastPath(), KeptInputs(),
                                  spy->RanFor(), played);
    if (byNew) Game::Quit();
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

TEST_F(GameReportTest, TheOptionsPlayedAreSaidAndTheRunsBurnWithThem) {
  const struct {
    Point option, choice;
    const char* row;        // the figures' row the report shows
    const char* arguments;  // what the runs are burned with
  } kOptions[] = {
      {kHumidity, kChoice[0], "<tr><th>Humidity</th><td>HIGH</td></tr>", "--humidity HIGH"},
      {kHumidity, kChoice[2], "<tr><th>Humidity</th><td>LOW</td></tr>", "--humidity LOW"},
      {kProMode, kChoice[0], "<tr><th>PRO MODE</th><td>ON</td></tr>", "--pro"},
  };
  for (const auto& option : kOptions) {
    SCOPED_TRACE(option.arguments);
    GameReports& listener = Listen(Runner());
    SeedRandom(1);
    Game game_("");
    Game::Click(kOption);
    Game::Click(option.option);
    Game::Click(option.choice);
    BurnUntilLateInAMinute();
    const int32_t played = game.acresBurned;
    Game::Quit();
    listener.WaitForWhatIfRuns();
    const std::string html = ReadAll(listener.LastPath());
    EXPECT_NE(html.find(option.row), std::string::npos);
    ExpectRunsToTheMomentOfTheEnd(listener.Record(), listener.LastPath(), KeptInputs(),
                                  spy->RanFor(), played, option.arguments);
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

TEST_F(GameReportTest, RunsThatFailSayItInTheReportAtOnce) {
  GameReports& listener = Listen("/bin/false");
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(5 * kSecond);
  Game::Quit();
  // No click, no minute of the game after it: the runner's end alone fills the part in.
  listener.WaitForWhatIfRuns();
  const std::string html = ReadAll(listener.LastPath());
  EXPECT_EQ(html.find("still being computed"), std::string::npos);
  EXPECT_NE(html.find("The runs without you failed: the fire runner ended with exit code 1."),
            std::string::npos)
      << html.substr(html.find("<section id=\"what-if\""), 300);
}

// The runner's end is heard on the reaping thread, with no caller to hand a failure back to:
// the line still reaches the program, and the report keeps what it said.
TEST_F(GameReportTest, AReportThatCannotBeRewrittenWhenItsRunsFailIsSaidWithTheCause) {
  // A runner that fails once it has moved the report under a name too long for the temporary
  // file beside it, with the report's name a link to it.
  const std::string longName = std::string(250, 'r');
  const fs::path wrapper = reportFolder / "runner.sh";
  std::ofstream(wrapper) << "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = --what-if ] && html=$2; "
                            "shift; done\nmv \"$html\" \"$(dirname \"$html\")/"
                         << longName << "\" && ln -s " << longName << " \"$html\"\nexit 1\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  GameReports& listener = Listen(wrapper.string());
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(5 * kSecond);
  Game::Quit();
  listener.WaitForWhatIfRuns();
  ASSERT_TRUE(fs::is_symlink(listener.LastPath())) << "the runner did not run";
  EXPECT_EQ(Said(), std::vector<std::string>{"cannot write " + (reportFolder / longName).string() +
                                             ": File name too long"});
  EXPECT_NE(ReadAll(reportFolder / longName).find("still being computed"), std::string::npos)
      << "the report is as it was";
}

// A game to its NEW within a few seconds of machine time; the report it wrote.
std::string PlayToNew() {
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(5 * kSecond);
  Game::Click(kStop);
  Game::Click(kNew);
  Game::Click(kYes);
  if (game.simulationStarted) throw ScriptBroken("NEW was not taken");
  Game::Quit();
  return headless::LastReportPath();
}

TEST_F(GameReportTest, TheRunsKeepTheirFilesInAFolderOfTheirOwnAndLeaveNoneThere) {
  // The runner as the game starts it, and where it was told to keep its files.
  const fs::path wrapper = reportFolder / "runner.sh";
  std::ofstream(wrapper) << "#!/bin/sh\necho \"$TMPDIR\" >" << (reportFolder / "tmpdir").string()
                         << "\nexec " << FIRE_RUNNER << " \"$@\"\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  GameReports& listener = Listen(wrapper.string());
  const std::string written = PlayToNew();
  listener.WaitForWhatIfRuns();
  EXPECT_EQ(ReadAll(reportFolder / "tmpdir"), (reportFolder / "what-if-runs").string() + "\n");
  EXPECT_NE(ReadAll(written).find("<section id=\"what-if\" class=\"done\">"), std::string::npos);
  // The report, the runs' folder, and the two files of this test: nothing else; and once the
  // runs have ended their folder is empty.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(reportFolder)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{fs::path(written).filename().string(), "runner.sh",
                                            "tmpdir", "what-if-runs"}));
  EXPECT_TRUE(fs::is_empty(reportFolder / "what-if-runs"));
}

TEST_F(GameReportTest, ARunnerThatSaysWhyItFailedIsNotSaidOver) {
  // The runner, given one option too many: it says so in the report and ends with code 2.
  const fs::path wrapper = reportFolder / "runner.sh";
  std::ofstream(wrapper) << "#!/bin/sh\nexec " << FIRE_RUNNER << " \"$@\" --bad-option\n";
  fs::permissions(wrapper, fs::perms::owner_all);
  GameReports& listener = Listen(wrapper.string());
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(5 * kSecond);
  Game::Quit();
  listener.WaitForWhatIfRuns();
  const std::string html = ReadAll(listener.LastPath());
  EXPECT_NE(html.find("could not be made: --bad-option needs a value."), std::string::npos)
      << html.substr(html.find("<section id=\"what-if\""), 300);
}

TEST_F(GameReportTest, AReportNeverTakesTheNameOfOneThere) {
  // Every name a report of the coming minute could take is a report of another game already.
  std::vector<fs::path> others;
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 2; t <= now + 60; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    others.push_back(reportFolder / (std::string(stamp) + ".html"));
    std::ofstream(others.back()) << "another game";
  }
  Listen();
  const std::string written = PlayToNew();
  for (const fs::path& other : others) ASSERT_EQ(ReadAll(other), "another game") << other;
  EXPECT_EQ(Reports(reportFolder).size(), others.size() + 1);
  EXPECT_NE(ReadAll(written).find("ended by NEW"), std::string::npos) << written;
  // Two games one after the other, in the same second or not: two reports.
  fs::remove_all(reportFolder);
  fs::create_directories(reportFolder);
  Listen();
  const std::string first = PlayToNew();
  const std::string second = PlayToNew();
  EXPECT_NE(first, second);
  EXPECT_EQ(Reports(reportFolder).size(), 2u);
}

TEST_F(GameReportTest, ACompanionThatCannotBeWrittenIsSaidInTheReportWithItsCause) {
  // Whatever second the game ends in, its wind schedule's name is taken by a folder.
  const std::time_t now = std::time(nullptr);
  for (std::time_t t = now - 2; t <= now + 60; ++t) {
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    fs::create_directories(reportFolder / "what-if-runs" / (std::string(stamp) + ".html.wind"));
  }
  GameReports& listener = Listen(FIRE_RUNNER);
  const std::string written = PlayToNew();
  listener.WaitForWhatIfRuns();
  const std::string html = ReadAll(written);
  const std::string wind =
      (reportFolder / "what-if-runs" / fs::path(written).filename()).string() + ".wind";
  EXPECT_NE(html.find("The runs without you could not be started: cannot write " + wind +
                      ": Is a directory"),
            std::string::npos)
      << html.substr(html.find("<section id=\"what-if\""), 300);
}

TEST_F(GameReportTest, TheHundredAndFirstReportRemovesTheOldestWithItsFiles) {
  // A hundred reports with their files; the oldest has the name that sorts last, the newest
  // the one that sorts first.
  const auto now = fs::file_time_type::clock::now();
  std::vector<fs::path> kept;
  for (int i = 0; i < 100; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "%04d-01-01_00-00-00.html",
                  i == 0    ? 9999
                  : i == 99 ? 1
                            : 3000 + i);
    const fs::path report = reportFolder / name;
    for (const char* suffix : {"", ".wind", ".start.png"}) {
      const fs::path file = report.string() + suffix;
      std::ofstream(file) << "game " << i;
      fs::last_write_time(file, now - std::chrono::hours(200 - i));
    }
    kept.push_back(report);
  }
  Listen();
  const std::string written = PlayToNew();
  EXPECT_EQ(Reports(reportFolder).size(), 100u);
  EXPECT_TRUE(fs::exists(written));
  for (const char* suffix : {"", ".wind", ".start.png"}) {
    EXPECT_FALSE(fs::exists(kept[0].string() + suffix)) << "the oldest went: " << suffix;
    for (size_t i = 1; i < kept.size(); ++i) {
      ASSERT_TRUE(fs::exists(kept[i].string() + suffix)) << kept[i] << suffix;
    }
  }
}

TEST_F(GameReportTest, TheWindsSettingsARoadArrowAndCrewStopAreOrdersToo) {
  const GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Click(kWind);
  Game::Click(kManualWind);
  for (int i = 0; i < 3; ++i) Game::Click(kSpeedUp);  // three presses, one setting
  const int speed = game.windSpeed;
  Game::Click(kAutoWind);
  // CREW 1 stands on its road, which runs north and south: the panel offers both arrows.
  Game::Click(kCrew[1]);
  ASSERT_TRUE(game.roadOpen[1][RoadN]) << "crew 1's road runs north";
  const Point home = {game.unitX[1], game.unitY[1]};
  Game::Click(At(Control::RoadN));
  ASSERT_NE(game.roadHeading[1], 0) << "the arrow was taken";
  Game::Wait(2 * kSecond);
  Game::Click(OnColumnLine(Control::CrewStop));
  struct Expected {
    uint8_t unit;
    OrderKind kind;
    int x;
  };
  const std::vector<Expected> expected = {{0, OrderKind::WindManual, 0},
                                          {0, OrderKind::WindSpeed, speed},
                                          {0, OrderKind::WindAuto, 0},
                                          {1, OrderKind::RoadNorth, home.x},
                                          {1, OrderKind::CrewStop, -1}};
  const auto& orders = listener.Record().Orders();
  ASSERT_EQ(orders.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("order " + std::to_string(i));
    EXPECT_EQ(orders[i].unit, expected[i].unit);
    EXPECT_EQ(OrderName(orders[i].kind), OrderName(expected[i].kind));
    if (expected[i].x >= 0) {
      EXPECT_EQ(orders[i].x, expected[i].x);
    }
  }
  EXPECT_EQ(orders[3].y, home.y) << "a road order is placed where the crew stood";
}

// Each road arrow is its own order, told apart by the control the press reached.
TEST_F(GameReportTest, EachRoadArrowIsNotedAsTheWayItSends) {
  const GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  game.selectedPanel = 1;
  const struct {
    Control arrow;
    OrderKind kind;
  } arrows[] = {{Control::RoadN, OrderKind::RoadNorth},
                {Control::RoadS, OrderKind::RoadSouth},
                {Control::RoadW, OrderKind::RoadWest},
                {Control::RoadE, OrderKind::RoadEast}};
  for (const auto& a : arrows) {
    game.roadHeading[1] = 0;
    const size_t before = listener.Record().Orders().size();
    gameListener->ClickComing(ControlRow(a.arrow));
    game.roadHeading[1] = 1;  // the crew took the way
    gameListener->ClickTaken(ControlRow(a.arrow));
    const auto& orders = listener.Record().Orders();
    ASSERT_EQ(orders.size(), before + 1) << OrderName(a.kind);
    EXPECT_EQ(OrderName(orders.back().kind), OrderName(a.kind));
  }
  game.roadHeading[1] = 0;
}

TEST_F(GameReportTest, AFirePlacedLongBeforeGoIsAsOldInTheWhatIfRuns) {
  const GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  // The clicks are spelled out here instead of using OneFireAt, so that ten seconds can pass
  // between placing the fire and GO.
  Game::Click(kStart);
  Game::Click(kFires);
  Game::Click(kManualFire);
  Game::Click(kFireSpot);
  Game::Wait(10 * kSecond);
  Game::Click(kGo);
  Game::Wait(2 * kSecond);
  // A clock unit is 16 ticks of 65,536 / 1,193,182 s: 10 s and the clicks around it are 11 to
  // 13 units.
  ASSERT_EQ(listener.Record().StartAges().size(), 1u);
  // A unit is 1,048,576 / 1,193,182 s, about 0.88 s, so the wait alone comes to about 11.4 units
  // and the clicks and their pauses make up the rest.
  EXPECT_GE(listener.Record().StartAges()[0], 11);
  EXPECT_LE(listener.Record().StartAges()[0], 13);
}

TEST_F(GameReportTest, NewAfterGoReportsTheGameItEndsBeforeTheFreshMapIsDrawn) {
  const GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(20 * kSecond);
  Game::Click(kStop);
  Game::Click(kNew);
  // Read with the simulation stopped and YES not yet clicked: this is the figure the page has to
  // carry, and after YES the game's state belongs to the fresh map.
  const int32_t burned = game.acresBurned;
  ASSERT_GT(burned, 1);
  Game::Click(kYes);
  ASSERT_FALSE(game.simulationStarted) << "NEW was taken";
  const std::vector<fs::path> written = Reports(reportFolder);
  ASSERT_EQ(written.size(), 1u);
  const std::string html = ReadAll(written[0]);
  EXPECT_NE(html.find("ended by NEW"), std::string::npos);
  EXPECT_NE(html.find("<tr><th>Acres burned</th><td>" + std::to_string(burned) + "</td>"),
            std::string::npos);
  // A game that never reached GO has nothing to report; the program's end tells the last one.
  EXPECT_NE(Game::Quit().output.find("ended by NEW"), std::string::npos);
  // Quitting from the fresh map adds no second page.
  EXPECT_EQ(Reports(reportFolder).size(), 1u);
  EXPECT_EQ(listener.LastPath(), written[0].string());
}

// An island of grass in a lake: a fire on it burns out within minutes of machine time.
class IslandReportTest : public GameReportTest {
 protected:
  // The base comes first because the island's folder is made inside its reportFolder and is
  // removed along with it. Reports does not look into subfolders, so the island's files cannot be
  // taken for pages.
  void SetUp() override {
    GameReportTest::SetUp();
    std::string text = "terrain\n";
    for (int row = 0; row < 116; ++row) {
      for (int column = 0; column < 160; ++column) {
        // Columns and rows 40 to 59 are grass and the rest is water: 400 of the 18,560 cells can
        // burn, with no way across for the fire.
        text += column >= 40 && column < 60 && row >= 40 && row < 60 ? '.' : '~';
      }
      text += '\n';
    }
    std::vector<uint8_t> map;
    std::string error;
    ASSERT_TRUE(ParseMapSource(text, map, error)) << error;
    island = reportFolder / "island";
    fs::create_directories(island);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a game opens the map. Binary mode keeps the bytes as they are.
    std::ofstream(island / "fmap.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(map.data()), static_cast<std::streamsize>(map.size()));
    fs::copy_file(fs::path(testing_support::DataFolder()) / "wb2ksw.pcx", island / "wb2ksw.pcx");
    // An optional, since the folder does not exist yet when the fixture is built and has to be let
    // go before the fixture ends.
    into.emplace(island.string());
    ASSERT_TRUE(into->Ok());
  }
  void TearDown() override {
    // Let go of the island's folder before the base removes the tree it lies in.
    into.reset();
    GameReportTest::TearDown();
  }
  fs::path island;
  std::optional<testing_support::RunInFolder> into;
};

TEST_F(IslandReportTest, AFireThatBurnsOutIsReportedAndBurnsOutAgainWithoutOrders) {
  GameReports& listener = Listen(Runner());
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt({200, 150});
  ASSERT_TRUE(Game::WaitFor([] { return game.fireOut; }, 900 * kSecond));
  const std::vector<fs::path> written = Reports(reportFolder);
  ASSERT_EQ(written.size(), 1u) << "written when the fire is out, before any NEW or EXIT";
  listener.WaitForWhatIfRuns();
  const std::string html = ReadAll(written[0]);
  EXPECT_NE(html.find("ended by the fire is out"), std::string::npos);
  EXPECT_NE(html.find("each until its fire was out"), std::string::npos);
  // Each run burns until its fire is out, as the game's did, on the game's screen at GO: the
  // parked crew's sprite at the island's north edge is no ground to burn.
  const std::vector<int32_t> acres =
      AcresOfRuns("fmap.dat --fire 200,150," + std::to_string(listener.Record().StartAges()[0]) +
                      KeptInputs() + " --reads-per-second 50000",
                  32);
  ExpectAcresRow(html, acres, listener.Record().Now().acresBurned);
  EXPECT_EQ(Game::Quit().output.find("ended by EXIT"), std::string::npos)
      << "the game was reported once, at its fire's end";
  EXPECT_EQ(Reports(reportFolder).size(), 1u);
}

TEST_F(GameReportTest, RunsThatCannotStartLeaveNoPageWaitingForThem) {
  Listen((reportFolder / "no-such-program").string());
  PlayAndQuit();
  const std::vector<fs::path> written = Reports(reportFolder);
  ASSERT_EQ(written.size(), 1u);
  // Read without WaitForWhatIfRuns: the page already has to tell of the failed start once the game
  // has quit.
  const std::string html = ReadAll(written[0]);
  EXPECT_EQ(html.find("still being computed"), std::string::npos);
  EXPECT_NE(html.find("could not be started"), std::string::npos);
}

TEST_F(GameReportTest, AFolderThatCannotBeWrittenIsSaidOnceAndTheGamePlaysOn) {
  const fs::path blocker = reportFolder / "a-file";
  std::ofstream(blocker) << "not a folder";
  const GameReports& listener = Listen("", (blocker / "reports").string());
  SeedRandom(1);
  Game game_("");
  for (int round = 0; round < 2; ++round) {
    Game::OneFireAt(kFireSpot);
    Game::Wait(5 * kSecond);
    Game::Click(kStop);
    Game::Click(kNew);
    Game::Click(kYes);
    ASSERT_FALSE(game.simulationStarted) << "NEW was taken";
  }
  // Once, in one line, with what the system said; the program chooses where it goes.
  EXPECT_EQ(Said(), std::vector<std::string>{"no report of this game: cannot make the folder " +
                                             (blocker / "reports").string() + ": Not a directory"});
  EXPECT_EQ(listener.LastPath(), "");
  EXPECT_NE(Game::Quit().output.find("acres burned"), std::string::npos)
      << "the figures are still told";
}

// The pictures of a page, in their order, decoded from their data: URLs.
std::vector<IndexedImage> PicturesOf(const std::string& html) {
  static const std::string kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<IndexedImage> pictures;
  const std::string mark = "data:image/png;base64,";
  for (size_t at = html.find(mark); at != std::string::npos; at = html.find(mark, at + 1)) {
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = at + mark.size(); i < html.size() && html[i] != '"'; ++i) {
      const size_t digit = kDigits.find(html[i]);
      if (digit == std::string::npos) continue;  // the padding
      bits = bits << 6 | static_cast<uint32_t>(digit);
      count += 6;
      if (count >= 8) {
        count -= 8;
        bytes.push_back(static_cast<uint8_t>(bits >> count));
      }
    }
    IndexedImage image;
    EXPECT_TRUE(DecodeIndexedPng(bytes.data(), bytes.size(), image));
    pictures.push_back(image);
  }
  return pictures;
}

// The screen's pixels in a box, as the machine shows them now or as a picture holds them.
std::vector<uint8_t> Box(int x1, int y1, int x2, int y2, const IndexedImage* picture = nullptr) {
  std::vector<uint8_t> pixels;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) {
      pixels.push_back(picture == nullptr ? GetPixel(x, y) & 15
                       : picture->pixels.empty()
                           ? 255
                           : picture->pixels[static_cast<size_t>(y) * picture->width + x]);
    }
  }
  return pixels;
}

TEST_F(GameReportTest, TheScarOfAGameEndedByAQuestionShowsTheMapAsItWasBeforeIt) {
  for (const bool byNew : {false, true}) {
    SCOPED_TRACE(byNew ? "NEW, YES" : "EXIT, YES");
    GameReports& listener = Listen();
    SeedRandom(1);
    Game game_("");
    Game::OneFireAt(kFireSpot);
    Game::Wait(20 * kSecond);
    // Where STOP's panel and its question come, and where PAUSED is written, as the game
    // shows them while it runs.
    const std::vector<uint8_t> panel = Box(0, 212, 86, 326), status = Box(540, 330, 639, 349);
    Game::Click(kStop);
    Game::Click(byNew ? kNew : OnColumnLine(Control::Exit));
    ASSERT_NE(Box(0, 212, 86, 326), panel) << "the question is up";
    ASSERT_NE(Box(540, 330, 639, 349), status) << "PAUSED is up";
    if (byNew) {
      Game::Click(kYes);
      ASSERT_FALSE(game.simulationStarted) << "NEW was taken";
    } else {
      EXPECT_THROW(Game::Click(kYes), headless::ProgramEnded);
    }
    const std::vector<IndexedImage> pictures = PicturesOf(ReadAll(listener.LastPath()));
    ASSERT_FALSE(pictures.empty());
    const IndexedImage& scar = pictures[0];
    ASSERT_EQ(scar.width, 640);
    EXPECT_EQ(Box(0, 212, 86, 326, &scar), panel) << "no question over the scar";
    EXPECT_EQ(Box(540, 330, 639, 349, &scar), status) << "no PAUSED on it";
    if (byNew) Game::Quit();
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

TEST_F(GameReportTest, AGameStillRunningAtItsEndShowsItsMapAsItIsThen) {
  // Stopped, resumed and left by Ctrl-Q: the map has burned on since STOP.
  GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(5 * kSecond);
  Game::Click(kStop);
  Game::Click(kResume);
  ASSERT_TRUE(game.running);
  Game::Wait(30 * kSecond);
  const std::vector<uint8_t> map = Box(92, 16, 634, 322);
  Game::Quit();
  const std::vector<IndexedImage> pictures = PicturesOf(ReadAll(listener.LastPath()));
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(Box(92, 16, 634, 322, &pictures[0]), map);
}

TEST_F(GameReportTest, AUnitTheFireTakesIsNamedWithTheMinuteItWasLost) {
  const GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::Click(kManualWind);
  Game::Click(kFromWest);
  for (int i = 0; i < 4; ++i) Game::Click(kSpeedUp);
  Game::OneFireAt(kFireSpot);
  // Crew 1 walks into the fire's way, downwind of it.
  Game::Click(kCrew[1]);
  Game::Click(kGoSector);
  Game::Click(Game::CrewGroundNear(kFireSpot.x + 30, kFireSpot.y));
  ASSERT_TRUE(Game::WaitFor([] { return game.unitLost[1]; }, 1800 * kSecond))
      << "the fire never reached the crew";
  const int lostAt = spy->MinutesSinceGo();
  Game::Wait(3 * kSecond);
  ASSERT_EQ(listener.Record().Losses().size(), 1u);
  EXPECT_EQ(listener.Record().Losses()[0].unit, 1);
  // Noted at the minute the status bar counted after the loss, or at a click in its minute.
  EXPECT_EQ(static_cast<int>(listener.Record().Losses()[0].minute), lostAt);
  char at[16];
  std::snprintf(at, sizeof at, "%d:%02d", lostAt / 60, lostAt % 60);
  const headless::ProgramEnded ended = Game::Quit();
  EXPECT_NE(ReadAll(listener.LastPath()).find(std::string("<td>CREW 1 lost at ") + at + "</td>"),
            std::string::npos);
  EXPECT_NE(ended.output.find(std::string("CREW 1 lost at ") + at), std::string::npos)
      << ended.output;
}

TEST_F(GameReportTest, AfterThirtyGamesTheFolderHoldsTheirReportsAndNoRunsFiles) {
  // What runs that outlived their games left: twenty of the last few minutes, the newest last,
  // and five given up long ago.
  const fs::path runs = reportFolder / "what-if-runs";
  fs::create_directories(runs);
  const auto now = fs::file_time_type::clock::now();
  for (int i = 0; i < 25; ++i) {
    const fs::path wind = runs / ("old-" + std::to_string(i) + ".html.wind");
    for (const fs::path& file : {wind, fs::path(wind.string() + ".png")}) {
      std::ofstream(file) << "old";
      fs::last_write_time(
          file, i < 20 ? now - std::chrono::seconds(200 - i) : now - std::chrono::minutes(11));
    }
  }
  // A runner that ends at once, having burned nothing.
  GameReports& listener = Listen("/bin/true");
  SeedRandom(1);
  Game game_("");
  for (int round = 0; round < 30; ++round) {
    Game::OneFireAt(kFireSpot);
    Game::Wait(2 * kSecond);
    Game::Click(kStop);
    Game::Click(kNew);
    Game::Click(kYes);
    ASSERT_FALSE(game.simulationStarted) << "NEW was taken";
    listener.WaitForWhatIfRuns();
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(reportFolder)) {
    if (entry.path() != runs) names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 30u);
  for (const std::string& name : names) EXPECT_TRUE(name.ends_with(".html")) << name;
  // Each game's own files went with its runs, and those given up with them; of the others,
  // the fifteen newest stay, so that with the files of the runs in flight there are never
  // more than sixteen.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(runs)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> expected;
  for (int i = 5; i < 20; ++i) {
    expected.push_back("old-" + std::to_string(i) + ".html.wind");
    expected.push_back("old-" + std::to_string(i) + ".html.wind.png");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  // Files of runs given up go by their age alone, with room to spare in the rotation: five
  // pairs of those kept taken away, two files of eleven minutes ago put in, and one game more.
  for (int i = 5; i < 10; ++i) {
    fs::remove(runs / ("old-" + std::to_string(i) + ".html.wind"));
    fs::remove(runs / ("old-" + std::to_string(i) + ".html.wind.png"));
  }
  for (const char* name :
       {"stale-1.html.wind", "stale-1.html.wind.png", "stale-2.html.wind", "not-the-runs.txt"}) {
    std::ofstream(runs / name) << "old";
    fs::last_write_time(runs / name, fs::file_time_type::clock::now() - std::chrono::minutes(11));
  }
  Game::OneFireAt(kFireSpot);
  Game::Wait(2 * kSecond);
  Game::Quit();
  listener.WaitForWhatIfRuns();
  left.clear();
  for (const auto& entry : fs::directory_iterator(runs)) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  expected = {"not-the-runs.txt"};  // no file of the runs': left as it is
  for (int i = 10; i < 20; ++i) {
    expected.push_back("old-" + std::to_string(i) + ".html.wind");
    expected.push_back("old-" + std::to_string(i) + ".html.wind.png");
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

TEST_F(GameReportTest, TheReportsRecordIsAPartOfTheStateAndComesBackWhole) {
  AddGameStateParts();  // as the program does
  GameReports& listener = Listen();
  SeedRandom(1);
  Game game_("");
  Game::OneFireAt(kFireSpot);
  Game::Wait(10 * kSecond);
  Game::Click(kWind);
  Game::Click(kManualWind);
  StateWriter saved;
  listener.SaveState(saved);
  const std::vector<uint8_t> state = SaveMachineState();
  const size_t rows = listener.Record().Rows().size();
  const size_t orders = listener.Record().Orders().size();
  const int32_t acres = game.acresBurned;
  ASSERT_EQ(orders, 1u);

  Game::Wait(20 * kSecond);
  Game::Click(kFromWest);
  const size_t laterRows = listener.Record().Rows().size();
  ASSERT_GT(laterRows, rows);
  ASSERT_EQ(listener.Record().Orders().size(), 2u);

  // Cut short anywhere, or a screen no game has: refused, and nothing changes.
  const std::vector<uint8_t>& bytes = saved.Written();
  for (size_t cut = 0; cut < bytes.size(); cut += 1 + bytes.size() / 97) {
    StateReader in(bytes.data(), cut);
    EXPECT_FALSE(listener.RestoreState(in, true)) << cut;
  }
  std::vector<uint8_t> wide = bytes;
  wide[5] = 0x81;  // the start screen 641 wide
  StateReader wrong(wide.data(), wide.size());
  EXPECT_FALSE(listener.RestoreState(wrong, true));
  // Read and checked only: nothing changes either.
  StateReader check(bytes.data(), bytes.size());
  EXPECT_TRUE(listener.RestoreState(check, false));
  EXPECT_EQ(listener.Record().Rows().size(), laterRows);
  EXPECT_EQ(listener.Record().Orders().size(), 2u);
  // The whole machine put back: the record is the one of that moment, and the game ends as it.
  std::string why;
  ASSERT_TRUE(RestoreMachineState(state, why)) << why;
  EXPECT_EQ(listener.Record().Rows().size(), rows);
  EXPECT_EQ(listener.Record().Orders().size(), orders);
  ASSERT_EQ(game.acresBurned, acres);
  // Back at that moment: a byte here and there set to all ones is refused, or taken whole, so
  // that saving it again gives it back as it was; never a value quietly changed.
  for (size_t at = 0; at < bytes.size(); at += 1 + bytes.size() / 1500) {
    std::vector<uint8_t> broken = bytes;
    broken[at] = 0xFF;
    StateReader in(broken.data(), broken.size());
    if (!listener.RestoreState(in, true)) continue;
    StateWriter again;
    listener.SaveState(again);
    ASSERT_EQ(again.Written(), broken) << "byte " << at;
  }
  // The part put back, and saved again: the same bytes, every figure of that moment.
  StateReader whole(bytes.data(), bytes.size());
  ASSERT_TRUE(listener.RestoreState(whole, true));
  StateWriter again;
  listener.SaveState(again);
  EXPECT_EQ(again.Written(), bytes);
  EXPECT_EQ(listener.Record().Rows().size(), rows);
  EXPECT_EQ(listener.Record().FireStarts().size(), 1u);

  Game::Quit();
  const std::string html = ReadAll(listener.LastPath());
  EXPECT_NE(html.find("<tr><th>Acres burned</th><td>" + std::to_string(acres) + "</td>"),
            std::string::npos);
  EXPECT_NE(html.find("<tr><th>Orders given</th><td>1</td></tr>"), std::string::npos);
}

// The no-order games: whatever chance did to their fire, the same fire burned again
// from their own recording burns as they did, and they are never told they saved anything.
TEST_F(GameReportTest, AGameWithNoOrderIsNeverToldItSavedAcres) {
  // Machines started at other times of day: other random fires, other draws. Left by STOP on
  // a machine with a sound card, whose click takes its time after the press came: the fire
  // burned no more from that moment.
  const struct {
    uint64_t hour;
    bool soundCardAndStop;
  } kGames[] = {{7, false}, {13, false}, {22, false}, {10, true}};
  for (const auto& g : kGames) {
    const uint64_t hour = g.hour;
    SCOPED_TRACE("started at " + std::to_string(hour) + " o'clock" +
                 (g.soundCardAndStop ? ", a sound card, left by STOP, EXIT and YES" : ""));
    std::optional<SoundCardAnnounced> card;
    if (g.soundCardAndStop) card.emplace(false);
    GameReports& listener = Listen(FIRE_RUNNER);
    const std::string recording = Kept().string() + "-" + std::to_string(hour) + ".wbreplay";
    {
      Machine machine;
      machine.timeOfDayMicros = hour * 3600 * kSecond + 1234567;
      Game game_(recording, machine);
      Game::RandomFires(2);
      Game::Wait((g.soundCardAndStop ? 150 : 40) * kSecond + 123 * kMilli);
      if (g.soundCardAndStop) {
        Game::Click(kStop);
        playedAcres = game.acresBurned;
        Game::Click(At(Control::Exit));
        try {
          Game::Click(kYes);
          Game::Wait(10 * kSecond);
          ADD_FAILURE() << "EXIT and YES did not end the program";
        } catch (const headless::ProgramEnded&) {
        }
      } else {
        playedAcres = game.acresBurned;
        Game::Quit();
      }
    }
    listener.WaitForWhatIfRuns();
    const std::string html = ReadAll(listener.LastPath());
    fs::remove(recording);
    EXPECT_NE(html.find("<td id=\"same-fire-acres\">" + std::to_string(playedAcres) + "</td>"),
              std::string::npos)
        << html.substr(html.find("<section id=\"what-if\""), 1500);
    EXPECT_NE(html.find("<p class=\"verdict none\">No difference that chance would not "
                        "explain.</p>"),
              std::string::npos);
    EXPECT_EQ(html.find("saved about"), std::string::npos);
    EXPECT_NE(html.find("wildblaze --replay '" + recording + "'"), std::string::npos)
        << "the commands name the recording";
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

// The same fire blows the game's own wind: through each minute since GO the speed, the
// direction and the panel's AUTO or MANUAL the game had at that minute's end, whether AUTO drew
// them (orders change what it draws) or the player set them, as the report hands them over.
TEST_F(GameReportTest, TheSameFireBlowsTheGamesWindMinuteByMinute) {
  const struct {
    const char* what;
    std::function<void(const std::function<void(uint64_t)>&)> play;  // given a wait that looks
  } kGames[] = {
      {"AUTO wind, a crew cutting a line and a tanker dropping",
       [this](const std::function<void(uint64_t)>& wait) {
         Game::OneFireAt(kFireSpot);
         wait(5 * kSecond);
         const Point crew = {game.unitX[1], game.unitY[1]};
         const Point from = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
         Game::CutFireLine(1, from, Game::CrewGroundNear(from.x - 50, from.y + 30));
         Game::TankerDrop({kFireSpot.x - 15, kFireSpot.y}, {kFireSpot.x + 15, kFireSpot.y + 5});
         wait(45 * kSecond);
       }},
      {"the player turns the wind after GO: MANUAL, faster, from the west, AUTO again",
       [](const std::function<void(uint64_t)>& wait) {
         Game::OneFireAt(kFireSpot);
         wait(6 * kSecond);
         Game::Click(kManualWind);
         wait(6 * kSecond);
         for (int k = 0; k < 5; ++k) Game::Click(kSpeedUp);
         wait(6 * kSecond);
         Game::Click(kFromWest);
         wait(8 * kSecond);
         Game::Click(kAutoWind);
         wait(25 * kSecond);
       }},
  };
  for (const auto& g : kGames) {
    SCOPED_TRACE(g.what);
    fs::remove_all(Kept());
    GameReports& listener = Listen(Runner());
    const std::string recording = reportFolder.string() + "-wind.wbreplay";
    // The wind of each minute as it stood at the minute's last pass.
    std::vector<std::string> gameWind;
    const auto look = [&] {
      const auto minute = static_cast<size_t>(spy->MinutesSinceGo());
      if (!game.simulationStarted || !game.running) return;
      if (gameWind.size() <= minute) gameWind.resize(minute + 1);
      gameWind[minute] = std::to_string(game.windSpeed) + " " +
                         WindFromName(game.windDirection & 7) +
                         (game.autoWind ? " AUTO" : " MANUAL");
    };
    const auto wait = [&](uint64_t micros) {
      const uint64_t until = MachineMicros() + micros;
      Game::WaitFor(
          [&] {
            look();
            return MachineMicros() >= until;
          },
          micros + kSecond);
    };
    int minutes = 0;
    {
      Game game_(recording);
      g.play(wait);
      minutes = spy->MinutesSinceGo() - 1;  // the last minute seen to its end
      Game::Quit();
    }
    listener.WaitForWhatIfRuns();
    ASSERT_GT(minutes, 30);
    const std::string command = std::string(FIRE_RUNNER) + " " + testing_support::DataFolder() +
                                "/fmap.dat --same-fire " + recording + KeptInputs() +
                                " --minutes " + std::to_string(minutes);
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string out;
    char line[4096];
    while (fgets(line, sizeof line, run) != nullptr) out += line;
    EXPECT_EQ(pclose(run), 0) << command;
    fs::remove(recording);
    const std::string name = "same fire wind by minute: ";
    const size_t at = out.find(name);
    ASSERT_NE(at, std::string::npos) << out;
    std::vector<std::string> sameWind;
    std::istringstream words(out.substr(at + name.size(), out.find('\n', at) - at - name.size()));
    for (std::string wind; std::getline(words, wind, ',');) {
      if (wind.starts_with(" ")) wind.erase(0, 1);
      if (!wind.empty()) sameWind.push_back(wind);
    }
    ASSERT_EQ(sameWind.size(), static_cast<size_t>(minutes) + 1) << out;
    std::set<std::string> winds;
    for (int m = 0; m <= minutes; ++m) {
      if (gameWind[m].empty()) continue;  // counted within a click's passes, never looked at
      winds.insert(gameWind[m]);
      EXPECT_EQ(sameWind[m], gameWind[m]) << "at minute " << m;
    }
    EXPECT_GT(winds.size(), 3u) << "the game's wind must have changed";
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

// A game that goes on from another moment is reported whole, from its GO, and says from where:
// a save put back (the session starts a recording from its state), or a recording taken over.
TEST_F(GameReportTest, AGameThatWentOnFromASaveOrATakeOverSaysWhere) {
  AddGameStateParts();  // as the program does
  for (const bool fromSave : {true, false}) {
    SCOPED_TRACE(fromSave ? "a save" : "a take-over");
    GameReports& listener = Listen();
    // As the program does: its recordings keep the game's minutes, and so where a game was
    // taken over.
    ListenForReplayMinutes();
    const std::string first = Kept().string() + "-first.wbreplay";
    const std::string second = Kept().string() + "-second.wbreplay";
    std::string error;
    int wentOnAt = 0;
    {
      Game game_(first);
      Game::OneFireAt(kFireSpot);
      Game::Wait(20 * kSecond);
      wentOnAt = spy->MinutesSinceGo();
      const std::vector<uint8_t> state = SaveMachineState();
      if (fromSave) {
        // Played on, then that moment loaded again.
        Game::Wait(20 * kSecond);
        ASSERT_TRUE(RestoreMachineState(state, error)) << error;
        ASSERT_TRUE(StartRecordingFromState(state, second, error)) << error;
      } else {
        ASSERT_TRUE(StartRecordingFrom(RecordedSoFar(), InputPoint(), second, error)) << error;
      }
      Game::Wait(20 * kSecond);
      Game::Quit();
    }
    SetGameClock(nullptr);
    fs::remove(first);
    fs::remove(second);
    char at[16];
    std::snprintf(at, sizeof at, "%d:%02d", wentOnAt / 60, wentOnAt % 60);
    const std::string html = ReadAll(listener.LastPath());
    const std::string words = fromSave ? "Played on from a saved game at "
                                       : "Played on from an earlier recording of this game "
                                         "(continued, or taken over from its replay) at ";
    EXPECT_NE(html.find("<p class=\"went-on\">" + words + at + ".</p>"), std::string::npos)
        << html.substr(html.find("<h1>"), 600);
    // Whole from its GO: the first minute is minute 0, and the last is where the game ended.
    EXPECT_EQ(listener.Record().Rows().front().minute, 0u);
    EXPECT_GE(static_cast<int>(listener.Record().Rows().back().minute), wentOnAt);
    EXPECT_NE(html.find("wildblaze --replay '" + second + "'"), std::string::npos);
    fs::remove_all(reportFolder);
    fs::create_directories(reportFolder);
  }
}

// A record read back from a state holds only what a game can: two records that differ in one
// value show where it lies, and a value there that no game has is refused.
TEST(GameRecordTest, AValueNoGameHasIsRefusedFromAState) {
  headless::Start();
  const struct Case {
    const char* what;
    std::function<void()> one, other;  // the game before GO
    Order order, otherOrder;           // or an order given after it
    uint8_t bad;
  } kCases[] = {
      {"humidity", [] { game.humidity = 6; }, [] { game.humidity = 8; }, {}, {}, 9},
      {"humidity", [] { game.humidity = 6; }, [] { game.humidity = 8; }, {}, {}, 5},
      {"wind speed", [] { game.windSpeed = 30; }, [] { game.windSpeed = 31; }, {}, {}, 61},
      {"an order's unit", nullptr, nullptr, {1, 1, OrderKind::Drop}, {1, 2, OrderKind::Drop}, 7},
      {"an order's kind",
       nullptr,
       nullptr,
       {1, 1, OrderKind::GoSector},
       {1, 1, OrderKind::FireLine},
       13},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes[2];
    for (int k = 0; k < 2; ++k) {
      ResetGameState();
      game.simDay = 1;
      game.humidity = 7;
      game.windSpeed = 30;
      if (c.one) (k == 0 ? c.one : c.other)();
      GameRecord record;
      record.Begin(IndexedImage{});
      if (!c.one) record.AddOrder(k == 0 ? c.order : c.otherOrder);
      StateWriter out;
      record.Save(out);
      bytes[k] = out.Written();
    }
    ASSERT_EQ(bytes[0].size(), bytes[1].size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < bytes[0].size(); ++i) {
      if (bytes[0][i] != bytes[1][i]) differ.push_back(i);
    }
    // Where they differ (for a speed, first in the minute's row, then in the wind's change).
    ASSERT_FALSE(differ.empty());
    const size_t at = differ.front();
    GameRecord read;
    StateReader good(bytes[0].data(), bytes[0].size());
    ASSERT_TRUE(GameRecord::Read(good, read)) << good.Error();
    std::vector<uint8_t> bad = bytes[0];
    bad[at] = c.bad;
    StateReader in(bad.data(), bad.size());
    EXPECT_FALSE(GameRecord::Read(in, read));
    EXPECT_FALSE(in.Error().empty());
  }
}

TEST(GameRecordTest, AGameLongerThanADayKeepsItsWholeCourseInADaysRows) {
  headless::Start();
  ResetGameState();
  game.simDay = 1;
  GameRecord record;
  // The clock stands at day 1 with hour and minute reset, so the record counts its minutes from
  // here and its first row is minute 0.
  record.Begin(IndexedImage{});
  for (int minute = 1; minute <= 3000; ++minute) {
    // Splits the running minute into the game's clock: minute 1,500 is day 2, hour 1, minute 0.
    game.simDay = static_cast<uint8_t>(1 + minute / 1440);
    game.simHour = static_cast<uint8_t>(minute % 1440 / 60);
    game.simMinute = static_cast<uint8_t>(minute % 60);
    // The acres equal the minute, so each row tells which minute its figures were taken at. The
    // loop below uses this to see that merging rows never pairs one minute with another's figures.
    game.acresBurned = minute;
    record.AddMinute();
  }
  const auto& rows = record.Rows();
  EXPECT_LE(rows.size(), GameRecord::kMostRows);
  // At 2 minutes a row, 3,000 minutes would take 1,500 rows, more than the 1,440 of a day; at 4
  // they take about 750.
  EXPECT_EQ(record.MinutesPerRow(), 4u);
  EXPECT_EQ(rows.front().minute, 0u);
  // The end of the game may not have a row of its own yet, so the last row may trail it by up to
  // one row's width.
  EXPECT_GE(rows.back().minute, 3000u - 4);
  for (size_t i = 1; i < rows.size(); ++i) {
    ASSERT_LE(rows[i].minute - rows[i - 1].minute, 4u) << "row " << i;
    ASSERT_EQ(rows[i].acresBurned, static_cast<int32_t>(rows[i].minute));
  }
}

// The page from a record made by hand: what it says of the fires, the orders and the chart's
// last minute, which the rows kept may not reach.
TEST(ReportPageTest, ThePageSaysTheFiresTheOrdersKeptAndNotAndTheLastMinute) {
  headless::Start();
  struct Case {
    int fires;
    size_t ordersNotKept;
    std::string opening;
  } cases[] = {
      {1, 0, "<p>1 fire, 1:30 of simulated time, ended by NEW, the fire still burning.</p>"},
      {2, 3, "<p>2 fires, 1:30 of simulated time, ended by NEW, the fire still burning.</p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fires) + " fires");
    ResetGameState();
    game.simDay = 1;
    game.markerCount = static_cast<uint8_t>(c.fires);
    for (int k = 1; k <= c.fires; ++k) game.fireStarts[k] = {static_cast<int16_t>(100 * k), 50};
    GameReport report;
    report.record.Begin(IndexedImage{1, 1, {0}, {0}});
    report.record.AddOrder({3, 5, OrderKind::Drop, 10, 20, 30, 40});
    for (size_t i = 1; i < GameRecord::kMostOrders + c.ordersNotKept; ++i) {
      report.record.AddOrder({4, 0, OrderKind::WindAuto});
    }
    report.end = GameEnd::New;
    report.final.minute = 90;
    report.final.acresBurned = 40;
    const std::string html = ReportHtml(report, "");
    EXPECT_NE(html.find(c.opening), std::string::npos) << html.substr(0, 1200);
    EXPECT_NE(html.find("<td>from 10,20 to 30,40</td>"), std::string::npos) << "the drop's line";
    const std::string given = std::to_string(GameRecord::kMostOrders + c.ordersNotKept);
    EXPECT_NE(html.find("<tr><th>Orders given</th><td>" + given + "</td></tr>"), std::string::npos);
    EXPECT_EQ(html.find("<p>and 3 more.</p>") != std::string::npos, c.ordersNotKept == 3);
    // 40 acres on an axis to 50, at minute 90 of 90: the right end of the chart, a fifth down
    // its panel of 130 from 20.
    EXPECT_NE(html.find("900.0,46.0 \"/>"), std::string::npos) << "the last minute is drawn";
  }
}

// The runs' schedule from a record: its wind changes, and the player's switches of the mode
// after GO, the last of each minute (the fire of the minutes after blew in it).
TEST(WindScheduleTest, TheModesAreThePlayersLastSwitchOfEachMinute) {
  headless::Start();
  GameRecord record;
  record.Begin(CaptureScreen());
  const auto order = [&](uint32_t minute, OrderKind kind) { record.AddOrder({minute, 0, kind}); };
  order(2, OrderKind::WindManual);
  order(2, OrderKind::WindSpeed);
  order(3, OrderKind::WindAuto);
  order(3, OrderKind::WindManual);
  order(4, OrderKind::FireLine);
  order(9, OrderKind::WindAuto);
  const WindSchedule schedule = RecordedWind(record, false);
  EXPECT_EQ(schedule.modes, (std::vector<WindMode>{{2, false}, {3, false}, {9, true}}));
}

TEST(WindScheduleTest, ReadsWhatTheGameWritesAndRefusesAnythingElse) {
  const WindSchedule schedule{{{0, 30, 3}, {7, 31, 3}, {12, 31, 0}}, true};
  const std::string text = WriteWindSchedule(schedule);
  EXPECT_EQ(text, "WILDBLAZE WIND 1\nthen auto\n0 30 W\n7 31 W\n12 31 SE\n");
  WindSchedule read;
  std::string error;
  ASSERT_TRUE(ReadWindSchedule(text, read, error)) << error;
  EXPECT_EQ(WriteWindSchedule(read), text);
  // The player's switches of the mode after GO come after the changes, each minute once.
  const WindSchedule switched{{{0, 30, 3}, {7, 31, 3}}, false, {{0, false}, {4, true}, {9, false}}};
  const std::string switchedText = WriteWindSchedule(switched);
  EXPECT_EQ(switchedText,
            "WILDBLAZE WIND 1\nthen fixed\n0 30 W\n7 31 W\n0 MANUAL\n4 AUTO\n9 MANUAL\n");
  ASSERT_TRUE(ReadWindSchedule(switchedText, read, error)) << error;
  EXPECT_EQ(read.modes, switched.modes);
  EXPECT_EQ(WriteWindSchedule(read), switchedText);

  const char* const kBad[] = {
      "",
      "WILDBLAZE WIND 2\nthen auto\n0 30 W\n",
      "WILDBLAZE WIND 1\nthen sometimes\n0 30 W\n",
      "WILDBLAZE WIND 1\nthen auto\n",                  // no wind at all
      "WILDBLAZE WIND 1\nthen auto\n3 30 W\n",          // not from minute 0
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\n0 31 W\n",  // a minute twice
      "WILDBLAZE WIND 1\nthen auto\n0 61 W\n",          // beyond the wind's 60 knots
      "WILDBLAZE WIND 1\nthen auto\n0 0 W\n",
      "WILDBLAZE WIND 1\nthen auto\n0 30 WSW\n",
      "WILDBLAZE WIND 1\nthen auto\n0 30 W",  // cut short
      "WILDBLAZE WIND 1\nthen auto\n0 30\n",
      "WILDBLAZE WIND 1\nthen auto\n-1 30 W\n",
      "WILDBLAZE WIND 1\nthen auto\n0  30 W\n",
      "WILDBLAZE WIND 1\nthen auto\n00 30 W\n",
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\n4 AUTO\n4 MANUAL\n",  // a minute twice
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\n4 AUTO\n2 MANUAL\n",  // going back
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\n4 MANUAL\n7 31 W\n",  // a change after them
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\nx AUTO\n",
      "WILDBLAZE WIND 1\nthen auto\n0 30 W\n4 AUTO",  // cut short
  };
  for (const char* bad : kBad) {
    WindSchedule untouched = schedule;
    EXPECT_FALSE(ReadWindSchedule(bad, untouched, error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(WriteWindSchedule(untouched), text) << "a refused file changes nothing";
  }
}

TEST(WhatIfTest, TheRunsFiguresAreTheirLeastMedianAndMostBesideTheGame) {
  // An even count: the lower of the two middle runs, so a figure is always one a run burned.
  const Range range = RangeOf({90, 10, 40, 70, 20, 30, 80, 60});
  EXPECT_EQ(range.least, 10);
  EXPECT_EQ(range.median, 40);
  EXPECT_EQ(range.most, 90);

  WhatIfFigures figures;
  figures.runs = 3;
  figures.acresBurned = {500, 300, 400};
  figures.structuresLost = {2, 0, 1};
  std::string html = "<p>before</p>" + PendingWhatIfSection(0) + "<p>after</p>";
  ASSERT_TRUE(ReplaceWhatIfSection(html, WhatIfSection(figures, 350, 3)));
  EXPECT_EQ(html.find("still being computed"), std::string::npos);
  EXPECT_TRUE(html.starts_with("<p>before</p>"));
  EXPECT_TRUE(html.ends_with("<p>after</p>"));
  EXPECT_NE(html.find("<tr><th>Acres burned</th><td>300</td><td>400</td><td>500</td><td "
                      "id=\"same-fire-acres\">-</td><td>350</td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr><th>Structures lost</th><td>0</td><td>1</td><td>2</td><td>-</td><td>3"
                      "</td></tr>"),
            std::string::npos);
  std::string none = "<p>no part</p>";
  EXPECT_FALSE(ReplaceWhatIfSection(none, "x"));
  EXPECT_EQ(none, "<p>no part</p>");
}

}  // namespace
