// The entry: reads the command line, opens the host and hands over to the game.
#include <cstdio>
#include <string>

#include "hosts/host.h"
#include "machine/clock.h"
#include "machine/data_files.h"
#include "machine/system.h"
#include "map/load_map.h"
#include "replay_minutes.h"
#include "report/game_report.h"
#include "session/command_line.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  const CommandLineAnswer answer = ReadCommandLine(argc, argv);
  if (!answer.start) {
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.err.c_str(), stderr);
    return answer.exitCode;
  }
  const LaunchSettings& settings = answer.settings;
  // A logout or Ctrl-C ends the game as EXIT does; until the host is open it ends at once.
  CatchEndingSignals();
  // The machine's disk and clock are settled before it powers on: a recording keeps both.
  SetDataFolder(settings.dataFolder);
  SetDataFileInPlace(kMapFileName, settings.mapPath);
  if (settings.seeded) HoldDosTime(settings.seed);
  SetStateDigest(&GameStateDigest);
  SetRecordStateDigest(&GameStateRecordDigest);
  AddGameStateParts();
  // A report that fails is said on standard error, and the game plays on.
  StartGameReports(settings, [](const std::string& line) {
    std::fprintf(stderr, "wildblaze: %s\n", line.c_str());
  });
  ListenForReplayMinutes();
  // The close button and a signal end the program as EXIT does: the report of a game after GO,
  // and its figures.
  SetProgramEnding([] { return gameListener != nullptr ? gameListener->ProgramEnding() : ""; });
  host::Start(settings);
  RunProgram();
}
