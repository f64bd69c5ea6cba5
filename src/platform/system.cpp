// Ending the program: the host closes its window before anything is written.
#include "platform/system.h"

#include "platform/host.h"

void EndProgram(int exitCode, const std::string& output) {
  host::Exit(exitCode, output);
}
