// The entry: reads the command line, opens the host and hands over to the game.
#include "platform/command_line.h"
#include "platform/host.h"
#include "platform/replay.h"
#include "shell/game_state.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  const LaunchSettings settings = ReadCommandLine(argc, argv);
  SetStateDigest(&GameStateDigest);
  host::Start(settings);
  RunProgram();
}
