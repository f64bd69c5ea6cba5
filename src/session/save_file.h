// Saved games: a whole state of the machine and the game, with what it needs to be put back.
//
// A save is read from a file anyone could have written: the reader takes nothing but a whole,
// well-formed save of this format, whose state's digest matches, and says in one line why it
// refuses any other (docs/save_format.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "session/replay.h"

constexpr uint16_t kSaveFormat = 1;
// A state is about 300 kB; no save is larger than this.
constexpr size_t kMostSaveBytes = 8u << 20;
// Slots of the menu: 1 to kSaveSlots.
constexpr int kSaveSlots = 8;

struct SavedGame {
  uint16_t format = kSaveFormat;
  std::string gameVersion;
  std::string savedAt;  // the local date and time it was saved, as people read it
  GameClock clock;      // the game's clock when it was saved
  // The environment the game was in: a loaded game must be in it too.
  uint32_t clockReadsPerSecond = 0;
  bool soundCard = false;
  std::string blaster;
  std::vector<DataFileDigest> files;
  // machine/machine_state.h: everything, and its digest (MachineStateDigest).
  std::vector<uint8_t> state;
  uint64_t stateDigest = 0;
};

// The file's bytes. The digest written is the state's own, whatever stateDigest holds: a save
// never names a state it does not hold.
std::vector<uint8_t> SerializeSave(const SavedGame& save);
// On failure, a one-line reason naming the save by name.
bool ParseSave(const std::vector<uint8_t>& bytes, const std::string& name, SavedGame& save,
               std::string& error);
bool ReadSaveFile(const std::string& path, SavedGame& save, std::string& error);
// Written whole or not at all; what was at path stays until the new file is complete.
bool WriteSaveFile(const std::string& path, const SavedGame& save, std::string& error);

// The folder of the menu's slots ($XDG_DATA_HOME/wildblaze/saves, else
// ~/.local/share/wildblaze/saves); "" when there is no home to keep them in.
std::string SaveFolder();
// slot-N.wbsave in folder.
std::string SaveSlotPath(const std::string& folder, int slot);
