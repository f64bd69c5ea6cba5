// Palette fades through the colour registers' ports, paced by the vertical retrace.
#include "title/palette_fades.h"

#include "machine/video.h"

namespace {

constexpr int kFadeSteps = 64;

void ReadRegister(int index, uint8_t levels[3]) {
  OutPortByte(PortDacReadIndex, static_cast<uint8_t>(index));
  for (int c = 0; c < 3; ++c) levels[c] = InPortByte(PortDacData);
}

void WriteRegister(int index, const uint8_t levels[3]) {
  OutPortByte(PortDacWriteIndex, static_cast<uint8_t>(index));
  for (int c = 0; c < 3; ++c) OutPortByte(PortDacData, levels[c]);
}

}  // namespace

void WaitVerticalRetrace() {
  // A retrace already under way is too late to start a step in: wait for the next one.
  while (InPortByte(PortInputStatus) & kInputStatusRetrace) {
  }
  while (!(InPortByte(PortInputStatus) & kInputStatusRetrace)) {
  }
}

void SavePalette() {
  for (int i = 0; i < 256; ++i) ReadRegister(i, savedPalette[i]);
}

void BlackOutPalette() {
  WaitVerticalRetrace();
  constexpr uint8_t kBlack[3] = {0, 0, 0};
  for (int i = 0; i < 256; ++i) WriteRegister(i, kBlack);
}

void FadeInStep() {
  for (int i = 0; i < 256; ++i) {
    uint8_t levels[3];
    ReadRegister(i, levels);
    for (int c = 0; c < 3; ++c) {
      if (levels[c] < savedPalette[i][c]) ++levels[c];
    }
    WriteRegister(i, levels);
  }
}

void FadeOutStep() {
  // Colour register 0 is left alone: a picture whose colour 0 is not black keeps it.
  for (int i = 1; i < 256; ++i) {
    uint8_t levels[3];
    ReadRegister(i, levels);
    for (int c = 0; c < 3; ++c) {
      if (levels[c] > 0) --levels[c];
    }
    WriteRegister(i, levels);
  }
}

// Each step starts with a retrace, so the picture changes once a displayed frame; levels are
// at most 63, so 64 steps always arrive.
void FadeIn() {
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitVerticalRetrace();
    FadeInStep();
  }
}

void FadeOut() {
  for (int step = 0; step < kFadeSteps; ++step) {
    WaitVerticalRetrace();
    FadeOutStep();
  }
}
