// The report of each game: kept as the game runs, written when its fire is out or at NEW or
// EXIT after GO, a self-contained HTML file in the user's report folder.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "report/game_record.h"
#include "report/report_page.h"
#include "session/command_line.h"
#include "shell/game_events.h"

// Where the reports say what failed, one line with its cause and no program name ("no report
// of this game: cannot make the folder F: Not a directory"); the game plays on. The program
// chooses where the line goes. It may be called on the thread that reaps the what-if runs.
using SayFailure = std::function<void(const std::string& line)>;

// The listener that keeps the record and writes the reports.
class GameReports : public GameListener {
 public:
  GameReports(const LaunchSettings& settings, SayFailure sayFailure);
  ~GameReports() override;
  GameReports(const GameReports&) = delete;
  GameReports& operator=(const GameReports&) = delete;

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

  // The game being kept, as the part "report" of a saved state: the newest GameReports made
  // is the one a state saves and puts back, so that a game loaded or continued is reported
  // whole, from its GO.
  void SaveState(StateWriter& out) const;
  bool RestoreState(StateReader& in, bool apply);

 private:
  struct Before {
    bool awaitingTarget = false;
    bool dropStartPending = false;
    bool newConfirmPending = false;
    uint8_t panel = 0;
    uint8_t roadHeading = 0;
    bool running = false;
    uint64_t micros = 0;  // machine time as the press came, before any of its work
  };

  void Finish(GameEnd end);
  // False, and why, when the runs could not be started.
  bool StartWhatIf(const GameReport& report, const std::string& html, const std::string& mapPath,
                   std::string& why);
  void NoteOrder(OrderKind kind, uint8_t unit, int x, int y, int x2 = 0, int y2 = 0);

  // Where the runs' own files are kept while they burn.
  std::string RunsFolder() const;

  std::string folder_;
  // Where a game taken over from a replay being watched is reported: the replay is not.
  std::string takenOverFolder_;
  std::string whatIfProgram_;
  PaletteId palette_ = PaletteId::Ega;  // the colours the game was started in
  SayFailure sayFailure_;
  GameRecord record_;
  bool reported_ = true;
  bool folderFailed_ = false;
  Before before_;
  IndexedImage sceneBeforeStop_;  // the screen at the last STOP of the game being kept
  std::string lastPath_;
  std::string lastText_;
  std::vector<pid_t> whatIfRuns_;
};

// Starts the reports for this program's games: the game's listener from now on.
void StartGameReports(const LaunchSettings& settings, SayFailure sayFailure);
