// Palette fades: one level a step, 64 steps a frame each, the saved colours reached, colour
// register 0 kept by the fade-out, and the picture itself never touched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host_headless.h"
#include "platform/video.h"
#include "title/palette_fades.h"
#include "title/pcx_reader.h"

namespace {

class Fades : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    SetVideoMode(VideoModeVga256);
    std::memset(savedPalette, 0, sizeof savedPalette);
  }
};

bool Equal(Rgb6 a, Rgb6 b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST_F(Fades, SavePaletteReadsEveryRegister) {
  for (int i = 0; i < 256; ++i) {
    SetColourRegister(i, {static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                          static_cast<uint8_t>(63 - i % 64)});
  }
  SavePalette();
  for (int i = 0; i < 256; ++i) {
    const Rgb6 levels = ColourRegister(i);
    ASSERT_EQ(savedPalette[i][0], levels.red) << i;
    ASSERT_EQ(savedPalette[i][1], levels.green) << i;
    ASSERT_EQ(savedPalette[i][2], levels.blue) << i;
  }
}

TEST_F(Fades, AStepMovesEachLevelByOneAndNeverPastItsGoal) {
  struct Case {
    int index;
    Rgb6 start, saved, afterIn, afterOut;
  } cases[] = {
      {5, {0, 0, 0}, {63, 1, 0}, {1, 1, 0}, {0, 0, 0}},
      {6, {10, 40, 63}, {20, 20, 0}, {11, 40, 63}, {9, 39, 62}},  // fading in only raises
      {7, {63, 63, 63}, {63, 63, 63}, {63, 63, 63}, {62, 62, 62}},
      {0, {30, 20, 10}, {40, 40, 40}, {31, 21, 11}, {30, 20, 10}},  // register 0 stays out
  };
  for (const bool in : {true, false}) {
    for (const Case& c : cases) {
      SetColourRegister(c.index, c.start);
      savedPalette[c.index][0] = c.saved.red;
      savedPalette[c.index][1] = c.saved.green;
      savedPalette[c.index][2] = c.saved.blue;
    }
    in ? FadeInStep() : FadeOutStep();
    for (const Case& c : cases) {
      const Rgb6 now = ColourRegister(c.index);
      const Rgb6 wanted = in ? c.afterIn : c.afterOut;
      EXPECT_TRUE(Equal(now, wanted)) << (in ? "in " : "out ") << c.index << ": " << int{now.red}
                                      << "," << int{now.green} << "," << int{now.blue};
    }
  }
}

TEST_F(Fades, TheTitleSequenceFadesInToTheSavedColoursAndOutToBlackAFrameAStep) {
  // A picture whose colour 0 is not black: it keeps that colour on the faded screen.
  ShowPicture(std::string(WILDBLAZE_FIXTURES) + "/pcx/vga256_magick.pcx");
  SetColourRegister(0, {12, 34, 56});
  SetColourRegister(200, {0, 0, 0});
  std::vector<uint8_t> picture(&videoMemory[0][0], &videoMemory[0][0] + sizeof videoMemory);
  Rgb6 shown[256];
  for (int i = 0; i < 256; ++i) shown[i] = ColourRegister(i);

  SavePalette();
  BlackOutPalette();
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(Equal(ColourRegister(i), {0, 0, 0})) << i;

  const uint64_t before = headless::Now();
  FadeIn();
  const uint64_t fadeTime = headless::Now() - before;
  EXPECT_GT(fadeTime, 63u * 1000000 / 60) << "64 steps, one a frame";
  EXPECT_LE(fadeTime, 64u * 1000000 / 60 + 1);
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(Equal(ColourRegister(i), shown[i])) << i;

  FadeOut();
  EXPECT_TRUE(Equal(ColourRegister(0), {12, 34, 56}));
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(Equal(ColourRegister(i), {0, 0, 0})) << i;
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), &videoMemory[0][0]))
      << "only the colours change";
}

}  // namespace
