// The report of each game: kept as the game runs, written when its fire is out or at NEW or
// EXIT after GO, a self-contained HTML file in the user's report folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "report/game_record.h"
#include "session/command_line.h"
#include "shell/game_events.h"

// Everything one report shows, gathered when the game ends.
struct GameReport {
  GameRecord record;
  IndexedImage endScreen;
  GameEnd end = GameEnd::FireOut;
  MinuteRow final;
  uint64_t runningMicros = 0;  // machine time the simulation ran from GO to the end
  std::string when;            // the local date and time the report was written, as people read it
};

// The whole HTML page, its what-if part as given.
std::string ReportHtml(const GameReport& report, const std::string& whatIfSection);
// The same figures in a few lines, for standard output at the program's end.
std::string ReportText(const GameReport& report, const std::string& path);

// The listener that keeps the record and writes the reports.
class GameReports : public GameListener {
 public:
  explicit GameReports(const LaunchSettings& settings);

  void ClickComing(int row) override;
  void ClickTaken(int row) override;
  void GroundMarked(int pixels, bool retardant) override;
  void MinutePassed() override;
  std::string ProgramEnding() override;

  const GameRecord& Record() const { return record_; }
  // Waits until every what-if run started so far has ended: for tests; the game never waits.
  void WaitForWhatIfRuns();
  // The last report written, "" when none.
  const std::string& LastPath() const { return lastPath_; }

 private:
  struct Before {
    bool awaitingTarget = false;
    bool dropStartPending = false;
    bool newConfirmPending = false;
    uint8_t panel = 0;
    uint8_t roadHeading = 0;
  };

  void Finish(GameEnd end);
  // False, and why, when the runs could not be started.
  bool StartWhatIf(const GameReport& report, const std::string& html, const std::string& mapPath,
                   std::string& why);
  void NoteOrder(OrderKind kind, uint8_t unit, int x, int y, int x2 = 0, int y2 = 0);

  std::string folder_;
  std::string whatIfProgram_;
  PaletteId palette_ = PaletteId::Ega;  // the colours the game was started in
  GameRecord record_;
  bool reported_ = true;
  bool folderFailed_ = false;
  Before before_;
  std::string lastPath_;
  std::string lastText_;
  std::vector<pid_t> whatIfRuns_;
};

// Starts the reports for this program's games: the game's listener from now on.
void StartGameReports(const LaunchSettings& settings);
