// libFuzzer target for the save reader: any bytes as a save file, read as --load reads it.
#include <cstdint>
#include <string>
#include <vector>

#include "session/save_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  SavedGame save;
  std::string error;
  const bool read = ParseSave(bytes, "fuzz", save, error);
  // A refusal always says why, in one line, and takes nothing of the file.
  if (!read && (error.empty() || error.find('\n') != std::string::npos)) __builtin_trap();
  if (!read && (!save.state.empty() || !save.gameVersion.empty())) __builtin_trap();
  if (read) {
    // A save read is one the writer gives back alike, byte for byte.
    if (save.state.empty() || SerializeSave(save) != bytes) __builtin_trap();
    SavedGame again;
    std::string ignored;
    if (!ParseSave(SerializeSave(save), "again", again, ignored)) __builtin_trap();
    if (again.state != save.state || again.files != save.files || again.clock != save.clock ||
        again.blaster != save.blaster || again.savedAt != save.savedAt) {
      __builtin_trap();
    }
  }
  return 0;
}
