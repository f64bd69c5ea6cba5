// For fuzz targets whose reader opens its file by name: each input written to one file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// data as the whole of a file of this process (named by stem and extension) and its path. The
// file is in memory-backed storage where there is some, which keeps a run fast.
inline const std::string& AsFile(const uint8_t* data, size_t size, const char* stem,
                                 const char* extension) {
  static const std::string path = [&] {
    const char* directory = std::getenv("TMPDIR");
    const std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                               : directory != nullptr        ? directory
                                                             : "/tmp";
    return folder + "/" + stem + "_" + std::to_string(getpid()) + extension;
  }();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
  return path;
}

}  // namespace fuzz
