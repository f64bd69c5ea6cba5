// The SDL host on its dummy drivers: a fresh folder for each test (ctest runs them side by
// side), and what the host writes to standard output and standard error meanwhile.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hosts/host.h"

namespace sdl_host_test {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

struct Said {
  std::string out, err;
};

// Runs action with standard output and error going to files in folder; what they were given.
inline Said Capture(const fs::path& folder, const std::function<void()>& action) {
  std::fflush(stdout);
  std::fflush(stderr);
  const int savedOut = dup(1), savedErr = dup(2);
  std::FILE* out = std::fopen((folder / "out.txt").c_str(), "w");
  std::FILE* err = std::fopen((folder / "err.txt").c_str(), "w");
  dup2(fileno(out), 1);
  dup2(fileno(err), 2);
  action();
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(savedOut, 1);
  dup2(savedErr, 2);
  close(savedOut);
  close(savedErr);
  std::fclose(out);
  std::fclose(err);
  Said said{Slurp(folder / "out.txt"), Slurp(folder / "err.txt")};
  fs::remove(folder / "out.txt");
  fs::remove(folder / "err.txt");
  return said;
}

// A key pressed and let go on the window, queued for the host's next look at its events.
inline void PushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

class SdlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    char name[] = "/tmp/wildblaze-sdl-host-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
  }
  void TearDown() override {
    host::Stop();
    fs::remove_all(folder);
  }
  fs::path folder;
};

}  // namespace sdl_host_test
