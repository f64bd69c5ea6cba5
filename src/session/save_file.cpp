// Saved games: written whole, read only when whole, well-formed and of this format.
#include "session/save_file.h"

// (Being built.)
std::vector<uint8_t> SerializeSave(const SavedGame&) {
  return {};
}

bool ParseSave(const std::vector<uint8_t>&, const std::string& name, SavedGame&,
               std::string& error) {
  error = name + ": saves are not read yet";
  return false;
}

bool ReadSaveFile(const std::string& path, SavedGame& save, std::string& error) {
  return ParseSave({}, path, save, error);
}

bool WriteSaveFile(const std::string& path, const SavedGame&, std::string& error) {
  error = "cannot write " + path + ": saves are not written yet";
  return false;
}

std::string SaveFolder() {
  return "";
}

std::string SaveSlotPath(const std::string& folder, int slot) {
  return folder + "/slot-" + std::to_string(slot) + ".wbsave";
}
