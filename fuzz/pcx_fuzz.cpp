// libFuzzer target for the picture reader: any bytes as the picture file, shown from the start.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input_file.h"
#include "platform/host_headless.h"
#include "title/pcx_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headless::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = fuzz::AsFile(data, size, "pcx_fuzz", ".pcx");

  std::memset(picturePalette256, 0, sizeof picturePalette256);  // as at program start
  try {
    ShowPicture(path);
  } catch (const headless::ProgramEnded& ended) {
    // A refusal is an answer, as long as it is the one kind of answer there is.
    if (ended.exitCode != 0 || ended.output.rfind("ERROR\n", 0) != 0) std::abort();
  }
  return 0;
}
