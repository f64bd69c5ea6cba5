// A sound card announced and the game's own sounds at hand, for tests that listen to the game.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/host_headless.h"

// While it lives: BLASTER is set and the current directory is the data folder.
class SoundCardInData {
 public:
  SoundCardInData() : savedDirectory_(std::filesystem::current_path()) {
    if (const char* blaster = std::getenv("BLASTER")) savedBlaster_ = blaster;
    setenv("BLASTER", "A220 I5 D1 T4", 1);
    std::filesystem::current_path(std::filesystem::path(WILDBLAZE_SOURCE_DIR) / "data");
  }
  ~SoundCardInData() {
    std::filesystem::current_path(savedDirectory_);
    if (savedBlaster_) {
      setenv("BLASTER", savedBlaster_->c_str(), 1);
    } else {
      unsetenv("BLASTER");
    }
  }
  SoundCardInData(const SoundCardInData&) = delete;
  SoundCardInData& operator=(const SoundCardInData&) = delete;

  // The files played since the last call, in order.
  std::vector<std::string> TakeHeard() {
    std::vector<std::string> heard;
    const std::vector<headless::SoundRequest>& log = headless::SoundLog();
    for (size_t i = seen_; i < log.size(); ++i) heard.push_back(log[i].fileName);
    seen_ = log.size();
    return heard;
  }

 private:
  std::filesystem::path savedDirectory_;
  std::optional<std::string> savedBlaster_;
  size_t seen_ = 0;
};
