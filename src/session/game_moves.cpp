// Saves, continuing a kept game, and seeking in and taking over a replay, done at rests.
#include "session/host_session.h"

// (Being built.)
void SaveToSlot(int) {}

void LoadFromSlot(int) {}

std::vector<SaveSlot> SaveSlots() {
  return {};
}

ReplayTimeline Timeline() {
  return {};
}

void PauseReplay(bool) {}

void StepReplay() {}

void SeekReplay(uint32_t) {}

void TakeOver() {}

ContinueOffer OfferedContinue() {
  return {};
}

void TakeContinueOffer() {}

bool HostBackend::WriteSaveSlot(int, const std::vector<uint8_t>&, std::string& error) {
  error = "saves are not kept yet";
  return false;
}

bool HostBackend::ReadSaveSlot(int, std::vector<uint8_t>&, std::string& error) {
  error.clear();
  return false;
}

bool HostBackend::KeptGameToContinue(std::string&, Replay&) {
  return false;
}

void HostBackend::StartAgainContinuing(const std::string&) {}
