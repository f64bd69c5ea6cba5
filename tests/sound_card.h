// Announcing a sound card for one test: BLASTER set and, if asked, the game's sound files at
// hand in the current directory; both put back as they were afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class SoundCardAnnounced {
 public:
  // With inDataFolder the test runs in data/, where the game's WAV files are.
  explicit SoundCardAnnounced(bool inDataFolder) {
    if (const char* blaster = std::getenv("BLASTER")) savedBlaster = blaster;
    setenv("BLASTER", "A220 I5 D1 T4", 1);
    if (inDataFolder) {
      savedFolder = std::filesystem::current_path();
      std::filesystem::current_path(std::string(WILDBLAZE_SOURCE_DIR) + "/data");
    }
  }
  ~SoundCardAnnounced() {
    if (savedFolder) std::filesystem::current_path(*savedFolder);
    if (savedBlaster) {
      setenv("BLASTER", savedBlaster->c_str(), 1);
    } else {
      unsetenv("BLASTER");
    }
  }
  SoundCardAnnounced(const SoundCardAnnounced&) = delete;
  SoundCardAnnounced& operator=(const SoundCardAnnounced&) = delete;

 private:
  std::optional<std::string> savedBlaster;
  std::optional<std::filesystem::path> savedFolder;
};
