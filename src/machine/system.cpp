// Ending the program: the host closes its window before anything is written.
#include "machine/system.h"

#include <csignal>

#include "machine/backend.h"

namespace {

std::string (*programEnding)() = nullptr;
volatile std::sig_atomic_t endingSignal = 0;

extern "C" void NoteEndingSignal(int signal) {
  // The first one counts: a second Ctrl-C while the first is being seen to changes nothing.
  if (endingSignal == 0) endingSignal = signal;
}

}  // namespace

void EndProgram(int exitCode, const std::string& output) {
  host::Exit(exitCode, output);
}

void SetProgramEnding(std::string (*ending)()) {
  programEnding = ending;
}

std::string ProgramEndingText() {
  return programEnding != nullptr ? programEnding() : "";
}

void CatchEndingSignals() {
#ifndef __EMSCRIPTEN__
  struct sigaction action {};
  action.sa_handler = NoteEndingSignal;
  sigemptyset(&action.sa_mask);
  // A sleep or a read the signal interrupts goes on; the host sees the flag within its wait.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
#endif
}

int EndingSignal() {
  return endingSignal;
}

void RaiseEndingSignal() {
#ifndef __EMSCRIPTEN__
  const int signal = endingSignal;
  if (signal == 0) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
#endif
}
