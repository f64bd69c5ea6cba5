// Test support for runs of the whole program: the folders it reads its files from.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "hosts/headless.h"

namespace testing_support {

// The game reads its files from the current directory; this makes it a given folder for a scope.
class RunInFolder {
 public:
  explicit RunInFolder(const std::string& folder) {
    char* previous = getcwd(nullptr, 0);
    if (previous != nullptr) previous_ = previous;
    free(previous);
    chdirOk_ = chdir(folder.c_str()) == 0;
  }
  ~RunInFolder() {
    if (!previous_.empty() && chdir(previous_.c_str()) != 0) {
      // Nothing sensible is left to do: the next test starts from wherever this one ended.
    }
  }
  RunInFolder(const RunInFolder&) = delete;
  RunInFolder& operator=(const RunInFolder&) = delete;
  bool Ok() const { return chdirOk_; }

 private:
  std::string previous_;
  bool chdirOk_ = false;
};

inline std::string DataFolder() {
  return std::string(WILDBLAZE_SOURCE_DIR) + "/data";
}

// The picture fixtures. The picture reader keeps only the first 80 characters of a file name,
// as the game always did, so a test opens them by their short names from inside this folder:
// by full path they would not open once the checkout lies deep enough.
inline std::string PictureFolder() {
  return std::string(WILDBLAZE_FIXTURES) + "/pcx";
}

}  // namespace testing_support
