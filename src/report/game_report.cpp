// The report of a game as it is kept and written: its record, its file, its what-if runs.
#include "report/game_report.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <utility>

#include "machine/data_files.h"
#include "machine/graphics.h"
#include "machine/machine_time.h"
#include "map/load_map.h"
#include "report/what_if.h"
#include "session/child_process.h"
#include "session/output_file.h"
#include "session/png_writer.h"
#include "session/replay.h"
#include "session/report_written.h"
#include "shell/controls.h"

namespace {

// Enough that the lowest twentieth of them is a run: the verdict's rule needs as many.
[[maybe_unused]] constexpr int kWhatIfRuns = kLeastRunsForAVerdict;  // the page makes none
#ifdef __EMSCRIPTEN__
constexpr const char* kNoWhatIfRuns =
    "No what-if runs: a page cannot start the programs that burn them; the game installed on a "
    "computer makes them after every game.";
#else
constexpr const char* kNoWhatIfRuns =
    "No what-if runs: they are made by the fire runner, which is not beside this game's program.";
#endif
// The files the runs read, in a folder of their own beside the reports: each is removed once its
// runs have ended, and those of runs that never ended go with the oldest, as reports do. The
// suffixes beside a report are those an older game left there; they go with their report.
constexpr const char* kRunsFolder = "what-if-runs";
constexpr const char* kWindSuffix = ".wind";
constexpr const char* kStartScreenSuffix = ".start.png";
constexpr const char* kRunsScreenSuffix = ".png";
// Runs in flight at once, at most: a game a few seconds long after another.
constexpr size_t kKeptRunFiles = 16;
// As long as a report waits for its runs (PendingWhatIfSection).
constexpr int kRunsGivenUpMinutes = 10;

void RemoveRunsFilesOlderThan(const std::string& folder, std::chrono::minutes age) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_time_type before = fs::file_time_type::clock::now() - age;
  std::vector<fs::path> old;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const bool ours =
        name.ends_with(kWindSuffix) || name.ends_with(std::string(kWindSuffix) + kRunsScreenSuffix);
    std::error_code timeError;
    const fs::file_time_type written = entry->last_write_time(timeError);
    if (ours && entry->is_regular_file(timeError) && !timeError && written < before) {
      old.push_back(entry->path());
    }
  }
  for (const fs::path& path : old) fs::remove(path, error);
}
// Reports beyond this many are removed, the oldest first: each is a few hundred kilobytes.
constexpr size_t kKeptReports = 100;

// Rows of the control table whose press may be an order.
constexpr int kGoRow = ControlRow(Control::Go), kWindAutoRow = ControlRow(Control::AutoWind),
              kWindManualRow = ControlRow(Control::ManualWind),
              kSpeedUpRow = ControlRow(Control::SpeedUp),
              kSpeedDownRow = ControlRow(Control::SpeedDown),
              kFirstCompassRow = ControlRow(Control::CompassN),
              kLastCompassRow = ControlRow(Control::CompassW),
              kRoadNorthRow = ControlRow(Control::RoadN), kRoadEastRow = ControlRow(Control::RoadE),
              kCrewStopRow = ControlRow(Control::CrewStop), kYesRow = ControlRow(Control::Yes),
              kStopRow = ControlRow(Control::Stop);

// The report at path says why its what-if part will never be filled in, if it still waits.
void SayRunsFailed(const std::string& path, const std::string& why, const SayFailure& say) {
  std::string html, error;
  if (!ReadInputFile(path, kMostReportBytes, html, error)) return;  // gone with the rotation
  if (html.find(kPendingMark) == std::string::npos) return;         // the runner said it first
  if (!ReplaceWhatIfSection(html, MissingWhatIfSection(why))) return;
  if (!WriteWholeFile(path, html, error) && say) say(error);
}

GameReports* keptReports = nullptr;

void SaveReportPart(StateWriter& out) {
  out.Bool(keptReports != nullptr);
  if (keptReports != nullptr) keptReports->SaveState(out);
}

void RestoreReportPart(StateReader& in, bool apply) {
  // A state saved with no report kept puts back none; one with a report and no listener to
  // hear it (a tool's run) is read and checked all the same.
  if (!in.Bool()) return;
  if (keptReports != nullptr) {
    keptReports->RestoreState(in, apply);
    return;
  }
  GameRecord ignored;
  GameRecord::Read(in, ignored);
  in.Bool();
}

}  // namespace

GameReports::GameReports(const LaunchSettings& settings, SayFailure sayFailure)
    : folder_(settings.reportFolder),
      takenOverFolder_(settings.takenOverReportFolder),
      whatIfProgram_(settings.whatIfProgram),
      palette_(settings.palette),
      sayFailure_(std::move(sayFailure)) {
  static const bool added = [] {
    AddStatePart({"report", SaveReportPart, RestoreReportPart});
    return true;
  }();
  (void)added;
  keptReports = this;
}

GameReports::~GameReports() {
  if (keptReports == this) keptReports = nullptr;
}

void GameReports::SaveState(StateWriter& out) const {
  record_.Save(out);
  out.Bool(reported_);
  out.Bool(!sceneBeforeStop_.pixels.empty());
  if (!sceneBeforeStop_.pixels.empty()) {
    out.Bytes(sceneBeforeStop_.pixels.data(), sceneBeforeStop_.pixels.size());
    for (const uint32_t colour : sceneBeforeStop_.colours) out.U32(colour);
  }
}

bool GameReports::RestoreState(StateReader& in, bool apply) {
  GameRecord record;
  if (!GameRecord::Read(in, record)) return false;
  const bool reported = in.Bool();
  IndexedImage scene;
  if (in.Bool()) {
    scene.width = kScreenWidth;
    scene.height = kScreenHeight;
    scene.pixels.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    if (!in.Bytes(scene.pixels.data(), scene.pixels.size())) return false;
    for (const uint8_t pixel : scene.pixels) {
      if (!in.Check(pixel < 16, "the report's screen has a colour beyond 16")) return false;
    }
    scene.colours.resize(16);
    for (uint32_t& colour : scene.colours) {
      colour = in.U32();
      in.Check(colour <= 0xFFFFFF, "the report's screen has a colour no screen shows");
    }
  }
  if (!in.Ok() || !apply) return in.Ok();
  record_ = std::move(record);
  reported_ = reported;
  sceneBeforeStop_ = std::move(scene);
  return true;
}

void GameReports::ClickComing(int row) {
  // STOP brings the pause panel and PAUSED over the screen, and after it come NEW's and EXIT's
  // questions: the scar of the game is the map as it stood just before.
  if (record_.Begun() && !reported_ && row == kStopRow && game.running &&
      !game.exitConfirmPending && !game.newConfirmPending) {
    sceneBeforeStop_ = CaptureScreen(palette_);
  }
  const uint8_t p = game.selectedPanel;
  before_ = {game.awaitingTarget,
             game.dropStartPending,
             game.newConfirmPending,
             p,
             static_cast<uint8_t>(p >= 1 && p <= kCrewCount ? game.roadHeading[p] : 0),
             game.running,
             MachineMicros()};
  // NEW draws a fresh map at once: the report of this game must see the old one first.
  if (row == kYesRow && game.newConfirmPending && game.simulationStarted && !reported_) {
    Finish(GameEnd::New);
  }
}

// Successive wind settings of one kind within one minute become one order, with just x replaced,
// where their value lies. A speed taken from 5 to 8 in three presses leaves one order of 8 knots.
// An order of another kind between them starts a new entry.
void GameReports::NoteOrder(OrderKind kind, uint8_t unit, int x, int y, int x2, int y2) {
  const uint32_t minute = record_.Minute();
  const auto& orders = record_.Orders();
  // Held speed arrows and a run of compass presses are one setting of the wind.
  if ((kind == OrderKind::WindSpeed || kind == OrderKind::WindDirection) && !orders.empty() &&
      orders.back().kind == kind && orders.back().minute == minute) {
    const_cast<Order&>(orders.back()).x = static_cast<int16_t>(x);
    return;
  }
  record_.AddOrder({minute, unit, kind, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<int16_t>(x2), static_cast<int16_t>(y2)});
}

void GameReports::ClickTaken(int row) {
  if (row == kGoRow && game.simulationStarted && game.running) {
    record_.Begin(CaptureScreen(palette_));
    sceneBeforeStop_ = {};
    reported_ = false;
    return;
  }
  if (!record_.Begun() || reported_) return;
  // The fire burned no more from the moment a press that stopped it came: its sound and the
  // rest of its work take machine time in which no pass ran.
  if (before_.running && !game.running) {
    record_.NoteRunning(false, before_.micros);
  } else {
    record_.NoteRunning(game.running);
  }
  const uint8_t u = before_.panel;
  const bool crew = u >= 1 && u <= kCrewCount;
  const bool tanker = u >= kFirstTanker && u <= kUnitCount;
  if (row == 0 && before_.awaitingTarget && !game.awaitingTarget) {
    if (crew) {
      const OrderKind kind = game.stopAtRoad[u]    ? OrderKind::Return
                             : game.cuttingLine[u] ? OrderKind::FireLine
                                                   : OrderKind::GoSector;
      NoteOrder(kind, u, game.clickX, game.clickY);
    } else if (tanker && !before_.dropStartPending) {
      NoteOrder(OrderKind::Drop, u, game.dropStartX[u], game.dropStartY[u], game.dropEndX[u],
                game.dropEndY[u]);
    }
  } else if (crew && row >= kRoadNorthRow && row <= kRoadEastRow &&
             game.roadHeading[u] != before_.roadHeading) {
    static constexpr OrderKind kRoads[] = {OrderKind::RoadNorth, OrderKind::RoadSouth,
                                           OrderKind::RoadWest, OrderKind::RoadEast};
    NoteOrder(kRoads[row - kRoadNorthRow], u, game.unitX[u], game.unitY[u]);
  } else if (crew && row == kCrewStopRow) {
    NoteOrder(OrderKind::CrewStop, u, game.unitX[u], game.unitY[u]);
  } else if (row == kWindAutoRow || row == kWindManualRow) {
    NoteOrder(row == kWindAutoRow ? OrderKind::WindAuto : OrderKind::WindManual, 0, 0, 0);
  } else if (row == kSpeedUpRow || row == kSpeedDownRow) {
    NoteOrder(OrderKind::WindSpeed, 0, game.windSpeed, 0);
  } else if (row >= kFirstCompassRow && row <= kLastCompassRow) {
    NoteOrder(OrderKind::WindDirection, 0, game.windDirection, 0);
  }
  record_.AddMinute();
}

// Needs no test for a begun game, because AddMarks makes that test itself.
void GameReports::GroundMarked(int pixels, bool retardant) {
  if (!reported_) record_.AddMarks(pixels, retardant);
}

void GameReports::MinutePassed() {
  if (!record_.Begun() || reported_) return;
  record_.NoteLosses(true);
  record_.AddMinute();
  if (game.fireOut) Finish(GameEnd::FireOut);
}

std::string GameReports::ProgramEnding() {
  // A game reported earlier is not reported again; its text is still in lastText_ and is what goes
  // back.
  if (record_.Begun() && !reported_) Finish(GameEnd::Exit);
  return lastText_;
}

void GameReports::Finish(GameEnd end) {
  reported_ = true;
  GameReport report;
  record_.NoteLosses();
  report.record = record_;
  // A game still running shows its map as it is; one stopped shows the pause panel, PAUSED and
  // perhaps a question, and its map stands as it was at STOP.
  const bool clear = game.running && !game.exitConfirmPending && !game.newConfirmPending;
  report.endScreen =
      clear || sceneBeforeStop_.pixels.empty() ? CaptureScreen(palette_) : sceneBeforeStop_;
  report.replayPath = RecordingPath();
#ifdef __EMSCRIPTEN__
  report.playedOnPage = true;
#endif
  // A game that went on from another moment says from where: its recording knows how.
  const Replay recorded = RecordedSoFar();
  if (recorded.takenOver) {
    const GameClock& at = recorded.takenOverClock;
    const uint32_t clock = (at.day > 0 ? at.day - 1 : 0) * 1440u + at.hour * 60u + at.minute;
    report.wentOn = true;
    report.wentOnMinute = clock > record_.StartMinute() ? clock - record_.StartMinute() : 0;
    report.wentOnHow =
        "Played on from an earlier recording of this game (continued, or taken "
        "over from its replay)";
  } else if (!recorded.startState.empty()) {
    report.wentOn = true;
    report.wentOnMinute = record_.RestoredAtMinute();
    report.wentOnHow = "Played on from a saved game";
  }
  report.end = end;
  report.final = record_.Now();
  report.runningMicros = record_.RunningMicros();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[64], stamp[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  report.when = when;
  // A watched replay records nothing; one taken over is the player's game from there on.
  if (folder_.empty() && Recording()) folder_ = takenOverFolder_;
  if (folder_.empty()) {
    lastText_ = ReportText(report, "");
    return;
  }

  namespace fs = std::filesystem;
  // The map the game read, wherever the data folder or --map put it, for the runs to read.
  std::error_code mapError;
  const fs::path map = fs::absolute(DataFilePath(kMapFileName), mapError);
  const std::string mapPath = mapError ? "" : map.string();
  const bool runs = !whatIfProgram_.empty() && !mapPath.empty() && record_.WindComplete();
  const std::string html =
      ReportHtml(report, runs ? PendingWhatIfSection(static_cast<long long>(now) * 1000)
                              : MissingWhatIfSection(kNoWhatIfRuns));
  // A new name for every game: two ending in the same second are two reports.
  std::string path, error;
  if (!MakeFolder(folder_, error) || !WriteNewFile(folder_, stamp, ".html", html, path, error)) {
    // Said once: a folder that cannot be written now will not be writable at the next fire.
    if (!folderFailed_ && sayFailure_) sayFailure_("no report of this game: " + error);
    folderFailed_ = true;
    lastText_ = ReportText(report, "");
    return;
  }
  lastPath_ = path;
  lastText_ = ReportText(report, path);
  if (runs) {
    std::string why;
    if (!StartWhatIf(report, path, mapPath, why)) {
      // Nothing will fill the part in: it says so rather than wait.
      SayRunsFailed(path, "The runs without you could not be started: " + why, sayFailure_);
    }
  }
  // The oldest reports beyond the kept number go, by the time they were written, with the
  // files that belong to them.
  KeepNewest(folder_, ".html", kKeptReports, {kWindSuffix, kStartScreenSuffix});
  host::ReportWritten(path);
}

bool GameReports::StartWhatIf(const GameReport& report, const std::string& html,
                              const std::string& mapPath, std::string& why) {
#ifdef __EMSCRIPTEN__
  (void)report;
  (void)html;
  (void)mapPath;
  why = "a page cannot start programs";
  return false;
#else
  const WindSchedule schedule = RecordedWind(report.record, report.final.autoWind);
  const std::string windPath =
      RunsFolder() + "/" + std::filesystem::path(html).filename().string() + kWindSuffix;
  const std::string screenPath = windPath + kRunsScreenSuffix;
  const std::vector<uint8_t> png = EncodeIndexedPng(report.record.StartScreen());
  if (!MakeFolder(RunsFolder(), why)) return false;
  // A game that ends by EXIT leaves before its runs do, and nobody is left to remove their
  // files: once a report has given its runs up (ten minutes on) they go, and whatever a burst
  // of short games leaves makes room for these.
  RemoveRunsFilesOlderThan(RunsFolder(), std::chrono::minutes(kRunsGivenUpMinutes));
  KeepNewest(RunsFolder(), kWindSuffix, kKeptRunFiles - 1, {kRunsScreenSuffix});
  if (!WriteWholeFile(windPath, WriteWindSchedule(schedule), why) ||
      !WriteWholeFile(screenPath,
                      std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
                      why)) {
    return false;
  }
  std::vector<std::string> args = {whatIfProgram_, mapPath};
  const std::vector<ScreenPoint>& starts = report.record.FireStarts();
  const std::vector<int>& ages = report.record.StartAges();
  for (size_t k = 0; k < starts.size(); ++k) {
    args.insert(args.end(),
                {"--fire", std::to_string(starts[k].x) + "," + std::to_string(starts[k].y) + "," +
                               std::to_string(k < ages.size() ? ages[k] : 0)});
  }
  // The fire's pace is the machine's: each burning cell is visited once a main-loop pass.
  if (ClockReadsPerSecond() != 0) {
    args.insert(args.end(), {"--reads-per-second", std::to_string(ClockReadsPerSecond())});
  }
  args.insert(args.end(), {"--humidity", HumidityName(report.record.Humidity()), "--wind-schedule",
                           windPath, "--screen", screenPath, "--ensemble",
                           std::to_string(kWhatIfRuns), "--what-if", html, "--played",
                           std::to_string(report.final.acresBurned) + "," +
                               std::to_string(report.final.structuresLost)});
  if (report.record.ProMode()) args.emplace_back("--pro");
  // The same fire without orders is the game's own recording played to GO and left to burn:
  // its random draws are the game's. The data folder is the one the game read.
  if (!report.replayPath.empty()) {
    args.insert(args.end(), {"--same-fire", report.replayPath, "--same-fire-go",
                             std::to_string(report.record.GoMicros())});
    std::error_code error;
    const std::filesystem::path data = std::filesystem::absolute(
        DataFolder().empty() ? std::filesystem::path(".") : std::filesystem::path(DataFolder()),
        error);
    if (!error) args.insert(args.end(), {"--data", data.string()});
  }
  // A game left burning is compared with fires that burned as long, to the same moment of the
  // machine's time: the figures played were taken at that moment, not at its minute's start.
  if (report.end != GameEnd::FireOut) {
    args.insert(args.end(), {"--running-micros", std::to_string(report.runningMicros)});
  }
  ChildSpec child;
  child.argv = std::move(args);
  child.quiet = true;
  // The runs keep their masks for the moment in the report folder: the game writes nothing
  // outside the user's data folder.
  child.environment = {"TMPDIR=" + RunsFolder()};
  // A runner that dies says nothing; the game says it for it, as soon as it has ended.
  child.ended = [html, windPath, screenPath, say = sayFailure_](int status) {
    std::error_code ignored;
    std::filesystem::remove(windPath, ignored);
    std::filesystem::remove(screenPath, ignored);
    if (status != 0 && status != kStatusUnknown) {
      SayRunsFailed(
          html,
          "The runs without you failed: the fire runner ended with " + ChildEndWords(status) + ".",
          say);
    }
  };
  const pid_t pid = StartChild(child, why);
  if (pid < 0) return false;
  whatIfRuns_.push_back(pid);
  return true;
#endif
}

std::string GameReports::RunsFolder() const {
  return folder_ + "/" + kRunsFolder;
}

void GameReports::WaitForWhatIfRuns() {
  for (const pid_t pid : whatIfRuns_) WaitForChild(pid);
  whatIfRuns_.clear();
}

void StartGameReports(const LaunchSettings& settings, SayFailure sayFailure) {
  static std::unique_ptr<GameReports> reports;
  reports = std::make_unique<GameReports>(settings, std::move(sayFailure));
  gameListener = reports.get();
}
