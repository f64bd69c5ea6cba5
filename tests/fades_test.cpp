// Palette fades: one level a step, 64 steps a frame each, the saved colours reached, colour
// register 0 kept by the fade-out, and the picture itself never touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/headless.h"
#include "machine/video.h"
#include "tests/run_in_folder.h"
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

TEST_F(Fades, EveryOneOfTheSixtyFourStepsWaitsForItsOwnRetrace) {
  // The headless host presents 60 frames a second, each frame beginning with a retrace. The
  // machine is stopped just after the k-th retrace since the fade began: by then exactly k
  // steps must have been made. A step made before its retrace, or a retrace skipped, shows.
  constexpr uint64_t kFrame = 1000000 / 60;
  auto level = [](int i, int c) { return static_cast<uint8_t>((i * (c + 1) + 13 * c) % 64); };
  for (const bool in : {true, false}) {
    for (const int k : {0, 1, 2, 37, 63, 64}) {
      SCOPED_TRACE(std::string(in ? "in, " : "out, ") + std::to_string(k) + " retraces");
      // The beam runs on from one machine to the next, and the last case may have stopped it
      // anywhere: a retrace seen out first leaves it where a fresh machine's is, one frame
      // from the next retrace.
      headless::Start();
      WaitVerticalRetrace();
      headless::Start({.virtualTimeLimitMicros = k * kFrame + kFrame / 2});
      SetVideoMode(VideoModeVga256);
      for (int i = 0; i < 256; ++i) {
        for (int c = 0; c < 3; ++c) savedPalette[i][c] = in ? level(i, c) : 0;
        const Rgb6 start = in ? Rgb6{0, 0, 0} : Rgb6{level(i, 0), level(i, 1), level(i, 2)};
        SetColourRegister(i, start);
      }
      bool stopped = false;
      try {
        in ? FadeIn() : FadeOut();
      } catch (const headless::ScriptExhausted&) {
        stopped = true;
      }
      EXPECT_EQ(stopped, k < 64) << "a fade is 64 steps, each after a retrace";
      for (int i = 0; i < 256; ++i) {
        const Rgb6 now = ColourRegister(i);
        const uint8_t levels[3] = {now.red, now.green, now.blue};
        for (int c = 0; c < 3; ++c) {
          const int wanted = in       ? std::min(int{level(i, c)}, k)
                             : i == 0 ? level(i, c)
                                      : std::max(level(i, c) - k, 0);
          ASSERT_EQ(levels[c], wanted) << "register " << i << " channel " << c;
        }
      }
    }
  }
}

TEST_F(Fades, TheTitleSequenceFadesInToTheSavedColoursAndOutToBlackAFrameAStep) {
  // A picture whose colour 0 is not black: it keeps that colour on the faded screen.
  {
    const testing_support::RunInFolder pictures(testing_support::PictureFolder());
    ShowPicture("vga256_magick.pcx");
  }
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
