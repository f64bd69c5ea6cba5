// The entry: opens the host and hands over to the game.
#include "platform/host.h"
#include "shell/program.h"

int main() {
  host::Start();
  RunProgram();
}
