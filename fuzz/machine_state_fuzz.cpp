// libFuzzer target for putting a state in place: any bytes as a state, and one taken played on.
//
// An input is either a whole state (as given, and again sealed with its right digest, so that a
// mutation gets past the digest to every check behind it), or edits to a real state of a short
// game made at start-up: a byte set at an offset, each, then sealed. A state that is refused must
// say why in one line and change nothing; a state that is taken is played on for a few hundred
// passes of the main loop, where the address and behaviour checkers watch every array it reaches.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/data_files.h"
#include "machine/digest.h"
#include "machine/machine_state.h"
#include "session/output_file.h"
#include "shell/controls.h"
#include "shell/game_state.h"
#include "shell/game_state_parts.h"
#include "shell/program.h"

namespace {

constexpr uint64_t kMilli = 1000;
constexpr uint64_t kSecond = 1000 * kMilli;
constexpr int kPassesPlayed = 300;

headless::Options MachineOptions() {
  headless::Options options;
  options.microsPerClockRead = 20;
  return options;
}

void PowerOn() {
  headless::Start(MachineOptions());
  ResetGameState();
  AddGameStateParts();
}

// Passes until the machine's time has moved on by micros; false when the game stopped first.
bool Play(uint64_t micros) {
  const uint64_t until = headless::Now() + micros;
  try {
    while (headless::Now() < until && !game.exitRequested && !game.mapMissing) MainLoopPass();
  } catch (const headless::ScriptExhausted&) {
    return false;
  } catch (const headless::ProgramEnded&) {
    return false;
  }
  return true;
}

void ClickOn(Control c) {
  const ControlPoint p = ControlCentre(c);
  headless::Click(headless::Now() + 20 * kMilli, p.x, p.y);
  Play(200 * kMilli);
}

void ClickAt(int x, int y) {
  headless::Click(headless::Now() + 20 * kMilli, x, y);
  Play(200 * kMilli);
}

// States of a short game on our map: at the set-up screen, three fires burning, a crew on its
// way, an air tanker flying, the pause panel open.
std::vector<std::vector<uint8_t>> MakeRealStates() {
  std::vector<std::vector<uint8_t>> states;
  const std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
  SetDataFolder((source / "data").string());
  PowerOn();
  headless::TypeKey(500 * kMilli, ' ');
  headless::MoveMouse(10 * 3600 * kSecond, 40, 100);
  try {
    StartUp();
  } catch (const headless::ScriptExhausted&) {
  } catch (const headless::ProgramEnded&) {
  }
  states.push_back(SaveMachineState());
  if (game.mapMissing) return states;
  ClickOn(Control::Start);
  for (int i = 0; i < 3; ++i) ClickOn(Control::FireCount);
  ClickOn(Control::RandomStart);
  ClickOn(Control::Go);
  Play(20 * kSecond);
  states.push_back(SaveMachineState());
  ClickOn(Control::Crew1);
  ClickOn(Control::GoSector);
  ClickAt(300, 200);
  Play(2 * kSecond);
  states.push_back(SaveMachineState());
  ClickOn(Control::Air1);
  ClickOn(Control::AirEnter);
  ClickAt(350, 150);
  ClickAt(380, 170);
  Play(3 * kSecond);
  states.push_back(SaveMachineState());
  ClickOn(Control::Stop);
  Play(kSecond);
  states.push_back(SaveMachineState());
  return states;
}

void Seal(std::vector<uint8_t>& state) {
  if (state.size() < 8) return;
  const uint64_t digest = Fnv1a(state.data(), state.size() - 8);
  for (int i = 0; i < 8; ++i) state[state.size() - 8 + i] = static_cast<uint8_t>(digest >> (8 * i));
}

void Try(const std::vector<uint8_t>& state, const std::vector<uint8_t>& start) {
  PowerOn();
  std::string why;
  if (!RestoreMachineState(start, why)) __builtin_trap();
  const std::vector<uint8_t> before = SaveMachineState();
  if (!RestoreMachineState(state, why)) {
    if (why.empty() || why.find('\n') != std::string::npos) __builtin_trap();
    if (SaveMachineState() != before) __builtin_trap();
    return;
  }
  // A state taken is one the machine can save and take again.
  if (!RestoreMachineState(SaveMachineState(), why)) __builtin_trap();
  headless::MoveMouse(headless::Now() + 3600 * kSecond, 40, 100);
  try {
    for (int pass = 0; pass < kPassesPlayed && !game.exitRequested && !game.mapMissing; ++pass) {
      MainLoopPass();
    }
  } catch (const headless::ScriptExhausted&) {
  } catch (const headless::ProgramEnded&) {
  }
}

}  // namespace

// WILDBLAZE_STATE_SEEDS=FOLDER writes the real states there as whole-state inputs: the seed
// corpus, made again whenever the state's format changes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("WILDBLAZE_STATE_SEEDS");
  if (folder == nullptr) return 0;
  const std::vector<std::vector<uint8_t>> states = MakeRealStates();
  for (size_t i = 0; i < states.size(); ++i) {
    std::string bytes{'\0', static_cast<char>(i)};
    bytes.append(states[i].begin(), states[i].end());
    std::string error;
    const std::string path = std::string(folder) + "/real-" + std::to_string(i) + ".state";
    if (!WriteWholeFile(path, bytes, error))
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::vector<uint8_t>> real = MakeRealStates();
  if (size < 2) return 0;
  const std::vector<uint8_t>& start = real[data[1] % real.size()];
  if (data[0] % 2 == 0) {
    std::vector<uint8_t> state(data + 2, data + size);
    Try(state, start);
    Seal(state);
    Try(state, start);
    return 0;
  }
  // Edits: three bytes of offset, low first, and the byte to put there.
  std::vector<uint8_t> state = start;
  for (size_t at = 2; at + 4 <= size; at += 4) {
    const size_t offset = (data[at] | data[at + 1] << 8 | data[at + 2] << 16) % state.size();
    state[offset] = data[at + 3];
  }
  Seal(state);
  Try(state, start);
  return 0;
}
