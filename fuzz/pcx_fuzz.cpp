// libFuzzer target for the picture reader: any bytes as the picture file, shown from the start.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_headless.h"
#include "title/pcx_reader.h"

namespace {

// The reader opens its file by name; a file in memory-backed storage keeps a run fast.
std::string PicturePath() {
  const char* directory = std::getenv("TMPDIR");
  std::string path = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : directory ? directory : "/tmp";
  return path + "/pcx_fuzz_" + std::to_string(getpid()) + ".pcx";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  headless::Start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = PicturePath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  std::memset(picturePalette256, 0, sizeof picturePalette256);  // as at program start
  try {
    ShowPicture(path);
  } catch (const headless::ProgramEnded& ended) {
    // A refusal is an answer, as long as it is the one kind of answer there is.
    if (ended.exitCode != 0 || ended.output.rfind("ERROR\n", 0) != 0) std::abort();
  }
  return 0;
}
