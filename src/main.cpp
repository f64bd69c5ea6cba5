// The entry: reads the command line, opens the host and hands over to the game.
#include "map/load_map.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/data_files.h"
#include "platform/host.h"
#include "platform/replay.h"
#include "report/game_report.h"
#include "shell/game_state.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  const LaunchSettings settings = ReadCommandLine(argc, argv);
  // The machine's disk and clock are settled before it powers on: a recording keeps both.
  SetDataFolder(settings.dataFolder);
  SetDataFileInPlace(kMapFileName, settings.mapPath);
  if (settings.seeded) HoldDosTime(settings.seed);
  SetStateDigest(&GameStateDigest);
  StartGameReports(settings);
  host::Start(settings);
  RunProgram();
}
