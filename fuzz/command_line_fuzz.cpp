// libFuzzer target for the command line: any bytes as arguments (split at each zero byte),
// parsed as the program parses its own; a bad line must be refused with a line, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "session/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments = {"wildblaze"};
  std::string current;
  for (size_t i = 0; i < size && arguments.size() < 64; ++i) {
    if (data[i] == 0) {
      arguments.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  arguments.push_back(current);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  LaunchSettings settings;
  std::string error;
  bool help = false;
  const bool accepted =
      ParseCommandLine(static_cast<int>(arguments.size()), argv.data(), settings, error, help);
  // A refusal always says why, on one line with nothing a terminal would act on.
  if (!accepted && error.empty()) __builtin_trap();
  for (const char c : error) {
    if (static_cast<unsigned char>(c) < 32) __builtin_trap();
  }
  if (accepted && settings.windowWidth != 0 &&
      (settings.windowWidth < 320 || settings.windowHeight < 240)) {
    __builtin_trap();
  }
  return 0;
}
