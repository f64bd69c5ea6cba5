// The machine stand-in: mouse driver rules, keyboard buffer, tick count, video modes, frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "hosts/headless.h"
#include "hosts/host.h"
#include "machine/clock.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "presentation/picture_geometry.h"

namespace {

// Fixture shared, through aliases, by the mouse, keyboard and video suites. The machine's state is
// reached through free functions rather than held in this object, so SetUp restarts it before each
// test; otherwise a range, a hidden pointer or a queued key could carry over from the test before.
class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Start();
    SetVideoMode(VideoModeEga16);
  }
};

using MouseDriverTest = Machine;

// The level runs -1 after the reset, 0, 0, -1, -2, -1, 0, and the pointer is visible only at 0.
TEST_F(MouseDriverTest, VisibilityNestsAndNeverRisesAboveShown) {
  MouseReset();
  EXPECT_EQ(MouseVisibilityLevel(), -1);
  MouseShowCursor();
  EXPECT_TRUE(MousePointer().visible);
  MouseShowCursor();  // already shown: stays at 0
  // Had the second show been counted, this hide would only cancel it and the pointer would still
  // be visible.
  MouseHideCursor();
  EXPECT_FALSE(MousePointer().visible);
  MouseHideCursor();
  MouseShowCursor();
  EXPECT_FALSE(MousePointer().visible) << "two hides need two shows";
  MouseShowCursor();
  EXPECT_TRUE(MousePointer().visible);
}

TEST_F(MouseDriverTest, ResetAnswersPresenceCentresAndOpensTheWholeScreen) {
  EXPECT_EQ(MouseReset(), 0xFFFF);
  // A point beyond both edges of the 640x350 screen comes back as its last pixel, which shows that
  // the reset left the ranges spanning the screen up to 639 and 349.
  MouseHostMovedTo(700, 400);
  const MouseStatus status = MouseGetStatus();
  EXPECT_EQ(status.x, 639);
  EXPECT_EQ(status.y, 349);

  // SetUp starts the machine with default options, so the case without a mouse needs a start of
  // its own.
  headless::Start(headless::Options{.mousePresent = false});
  EXPECT_EQ(MouseReset(), 0);
}

TEST_F(MouseDriverTest, RangeClampsAtOnceAndHoldsTheHostPointer) {
  MouseReset();
  MouseSetPosition(300, 200);
  MouseSetHorizontalRange(2, 84);
  // No host move happens between setting the range and this read: the range call itself has to
  // pull x from 300 to 84.
  EXPECT_EQ(MouseGetStatus().x, 84) << "clamped right after the range is set";
  MouseSetVerticalRange(10, 330);
  // Both bounds are inclusive, and each axis is clamped by itself. The last case lies exactly on a
  // corner and must pass unchanged.
  struct Case {
    int hostX, hostY, x, y;
  } cases[] = {{-50, -50, 2, 10}, {40, 100, 40, 100}, {639, 349, 84, 330}, {84, 10, 84, 10}};
  for (const Case& c : cases) {
    MouseHostMovedTo(c.hostX, c.hostY);
    const MouseStatus status = MouseGetStatus();
    EXPECT_EQ(status.x, c.x) << c.hostX;
    EXPECT_EQ(status.y, c.y) << c.hostY;
  }
  MouseSetHorizontalRange(84, 2);  // the driver puts the bounds in order
  // The pointer was left at x 84 by the last case, so reading 50 proves that the reversed range
  // still lets it move between its bounds.
  MouseHostMovedTo(50, 50);
  EXPECT_EQ(MouseGetStatus().x, 50);
}

TEST_F(MouseDriverTest, AQuickClickBetweenTwoReadsIsReportedOnceThenUp) {
  MouseReset();
  // Press and release both come before the first read. The press has to be remembered until a read
  // has reported it, or a click shorter than the polling interval would be lost.
  MouseHostButton(0, true);
  MouseHostButton(0, false);
  EXPECT_EQ(MouseGetStatus().buttons, 1);
  EXPECT_EQ(MouseGetStatus().buttons, 0);
  MouseHostButton(1, true);
  // The status is a bit mask: button 0 is bit 0 (value 1), button 1 is bit 1 (value 2).
  EXPECT_EQ(MouseGetStatus().buttons, 2);
  EXPECT_EQ(MouseGetStatus().buttons, 2) << "held buttons stay down";
  MouseHostButton(1, false);
  EXPECT_EQ(MouseGetStatus().buttons, 0);
}

TEST_F(MouseDriverTest, GameMovesAskTheHostToMoveTheDesktopPointer) {
  MouseReset();
  int x = 0, y = 0;
  // Takes whatever request the reset may have left pending, so that the one asserted below can
  // only come from MouseSetPosition.
  MouseHostTakeWarp(x, y);
  MouseSetPosition(100, 120);
  ASSERT_TRUE(MouseHostTakeWarp(x, y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  EXPECT_FALSE(MouseHostTakeWarp(x, y)) << "once per change";
  MouseHostMovedTo(30, 40);
  EXPECT_FALSE(MouseHostTakeWarp(x, y)) << "the player's own moves are not echoed";
}

TEST_F(MouseDriverTest, PointerIsComposedOverTheFrameAndNeverWrittenToMemory) {
  MouseReset();
  // The first 16 words are the screen mask, the next 16 the cursor mask, one word a row with the
  // leftmost pixel in the highest bit. A pixel becomes (screen AND first mask) XOR second mask. In
  // row 0, 0xF800 covers pixels 0-4 while 0x0FFF clears only 0-3, so pixel 4 is the inverted one.
  const uint16_t blackSquare[32] = {0x0FFF, 0x0FFF, 0x0FFF, 0x0FFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                    0xFFFF, 0xFFFF, 0xF800, 0,      0,      0};
  // Rows 0-3: pixels 0-3 black; row 0 also inverted where the cursor mask is set.
  MouseSetGraphicsCursor(1, 1, blackSquare);
  MouseSetPosition(101, 51);  // top-left of the shape at (100, 50)
  // A background of 2 keeps the four outcomes apart: white 15, black 0, inverted 13, untouched 2.
  for (int y = 45; y < 60; ++y)
    for (int x = 95; x < 110; ++x) videoMemory[y][x] = 2;
  MouseShowCursor();
  const headless::Frame frame = headless::CaptureFrame();
  EXPECT_EQ(frame.At(100, 50), 15) << "screen 0, cursor 1: white";
  EXPECT_EQ(frame.At(101, 51), 0) << "screen 0, cursor 0: black";
  EXPECT_EQ(frame.At(104, 50), 2 ^ 15) << "screen 1, cursor 1: inverted";
  EXPECT_EQ(frame.At(105, 52), 2) << "screen 1, cursor 0: transparent";
  // The same pixel read as 0 in the captured frame, yet video memory still holds the background.
  EXPECT_EQ(videoMemory[51][101], 2);
  MouseHideCursor();
  EXPECT_EQ(headless::CaptureFrame().At(101, 51), 2);
}

using KeyboardTest = Machine;

TEST_F(KeyboardTest, ExtendedKeysArriveAsZeroThenScanCodeAndAFullBufferDrops) {
  KeyboardHostPush('a');
  KeyboardHostPushExtended(0x48);
  ASSERT_TRUE(KeyboardHasKey());
  EXPECT_EQ(KeyboardReadChar(), 'a');
  EXPECT_EQ(KeyboardReadChar(), 0);
  EXPECT_EQ(KeyboardReadChar(), 0x48);
  EXPECT_FALSE(KeyboardHasKey());

  // Twenty letters, 'A' to 'T', meet a buffer that holds 15. The newest are dropped, so 'A' to 'O'
  // remain in order.
  for (int i = 0; i < 20; ++i) KeyboardHostPush(static_cast<uint8_t>('A' + i));
  KeyboardHostPushExtended(0x50);  // no room for both halves: dropped whole
  int read = 0;
  while (KeyboardHasKey()) {
    EXPECT_EQ(KeyboardReadChar(), 'A' + read);
    ++read;
  }
  EXPECT_EQ(read, 15);
}

TEST_F(KeyboardTest, ReadingWithNothingScriptedEndsTheRunInsteadOfHanging) {
  EXPECT_THROW(KeyboardReadChar(), headless::ScriptExhausted);
  headless::Start();
  // The key is due two seconds into the run. The read must carry the clock forward to that moment
  // instead of throwing as it did above.
  headless::TypeKey(2000000, 'x');
  EXPECT_EQ(KeyboardReadChar(), 'x');
  EXPECT_GE(headless::Now(), 2000000u);
}

TEST(BiosClockTest, CountsFromTheTimeOfDayAtTheTimerRate) {
  headless::Start(headless::Options{.timeOfDayMicros = 3600ull * 1000000});
  // One hour after midnight: 3600 s x 1193182 / 65536 = 65543.6 ticks.
  EXPECT_EQ(BiosTickCount(), 65543u);
  headless::Advance(10ull * 1000000);
  // 3610 s make about 65725.5 ticks; the count is rounded down.
  EXPECT_EQ(BiosTickCount(), 65725u) << "182 ticks in 10 s";
  const DosTime time = DosGetTime();
  EXPECT_EQ(time.hour, 1);
  EXPECT_EQ(time.second, 10);
}

TEST(BiosClockTest, NeverRestartsAtMidnight) {
  // One second before midnight, so the two-second advance crosses it.
  headless::Start(headless::Options{.timeOfDayMicros = 86399ull * 1000000});
  const uint32_t before = BiosTickCount();
  headless::Advance(2ull * 1000000);
  EXPECT_GT(BiosTickCount(), before);
  EXPECT_EQ(DosGetTime().hour, 0) << "the time of day itself does wrap";
}

TEST(BiosClockTest, WaitForNextTickReturnsOnTheNextTick) {
  headless::Start();
  for (int i = 0; i < 50; ++i) {
    const uint32_t before = BiosTickCount();
    WaitForNextTick();
    // Exactly one more, fifty times running: a wait that skipped a tick or returned early would
    // fail.
    EXPECT_EQ(BiosTickCount(), before + 1);
  }
}

using VideoTest = Machine;

TEST_F(VideoTest, AModeSetRestoresTheStandardColours) {
  const uint8_t allBlack[17] = {};
  // Both the palette registers and a colour register are disturbed, so the mode set has to restore
  // each of them.
  SetAllPaletteRegisters(allBlack);
  SetColourRegister(7, {63, 0, 0});
  SetVideoMode(VideoModeEga16);
  headless::Frame frame = headless::CaptureFrame();
  EXPECT_EQ(frame.width, 640);
  EXPECT_EQ(frame.height, 350);
  // Index 6 is the irregular one: brown, with its green halved, not dark yellow.
  struct Case {
    int index;
    uint32_t rgb;
  } colours[] = {{0, 0x000000}, {1, 0x0000AA}, {6, 0xAA5500},  {7, 0xAAAAAA},
                 {8, 0x555555}, {9, 0x5555FF}, {14, 0xFFFF55}, {15, 0xFFFFFF}};
  for (const Case& c : colours) EXPECT_EQ(frame.colours[c.index], c.rgb) << c.index;
}

// At 1920x1080 the largest whole multiple of 640x480 is 2, giving 1280x960 with margins of 320 and
// 60. Below 640x480 no multiple fits and the largest 4:3 box is used: 500x300 gives 400x300 at x
// 50.
TEST(PictureFitTest, FourByThreeWholeMultiplesWhereTheOutputAllows) {
  struct Case {
    int outputWidth, outputHeight;
    PictureRect expected;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},   {1920, 1080, {320, 60, 1280, 960}},
      {1280, 960, {0, 0, 1280, 960}}, {1300, 1000, {10, 20, 1280, 960}},
      {400, 300, {0, 0, 400, 300}},   {500, 300, {50, 0, 400, 300}},
  };
  for (const Case& c : cases) {
    const PictureRect picture = FitPicture(c.outputWidth, c.outputHeight);
    EXPECT_EQ(picture.x, c.expected.x) << c.outputWidth;
    EXPECT_EQ(picture.y, c.expected.y) << c.outputWidth;
    EXPECT_EQ(picture.width, c.expected.width) << c.outputWidth;
    EXPECT_EQ(picture.height, c.expected.height) << c.outputWidth;
  }
}

TEST(PictureFitTest, EveryScreenPixelMapsBackToItself) {
  for (const PictureRect picture :
       {FitPicture(640, 480), FitPicture(1937, 1111), FitPicture(800, 700)}) {
    for (int y = 0; y < 350; y += 7) {
      for (int x = 0; x < 640; x += 3) {
        int outputX = 0, outputY = 0, backX = 0, backY = 0;
        PictureFromScreen(picture, 640, 350, x, y, outputX, outputY);
        ScreenFromPicture(picture, 640, 350, outputX, outputY, backX, backY);
        ASSERT_EQ(backX, x) << picture.width;
        ASSERT_EQ(backY, y) << picture.width;
      }
    }
  }
  int x = 0, y = 0;
  const PictureRect picture = FitPicture(1920, 1080);
  // This picture starts at (320, 60), so (10, 10) lies in the border. The result is not clamped to
  // 0, which lets a caller tell the border from the first pixel.
  ScreenFromPicture(picture, 640, 350, 10, 10, x, y);
  EXPECT_LT(x, 0) << "left of the picture is left of the screen";
  EXPECT_LT(y, 0);
}

TEST(PictureFillTest, TheLargestFourByThreeBoxOfAnyOutputAndEveryPixelMapsBackToItself) {
  // Windows and pages from a small laptop's to a 4K screen's, portrait ones too.
  const int sizes[][2] = {{800, 600},   {1000, 700}, {1024, 768},  {1366, 657},
                          {1280, 1024}, {1920, 950}, {1920, 1080}, {2560, 1440},
                          {3840, 2160}, {390, 844},  {1111, 1937}, {640, 480}};
  for (const auto& size : sizes) {
    const int w = size[0], h = size[1];
    const PictureRect picture = FillPicture(w, h);
    const std::string which = std::to_string(w) + "x" + std::to_string(h);
    // 4:3 within a pixel, as large as fits, touching two opposite sides, centred.
    EXPECT_LE(std::abs(picture.width * 3 - picture.height * 4), 4) << which;
    EXPECT_TRUE(picture.width == w || picture.height == h) << which;
    EXPECT_LE(picture.width, w) << which;
    EXPECT_LE(picture.height, h) << which;
    // This compares the left and right margins; an odd leftover cannot be split evenly, hence the
    // tolerance of 1.
    EXPECT_LE(std::abs(2 * picture.x + picture.width - w), 1) << which;
    EXPECT_LE(std::abs(2 * picture.y + picture.height - h), 1) << which;
    // Smaller than the screen, several of its pixels share one of the output's.
    if (picture.width < 640 || picture.height < 480) continue;
    for (const auto& [modeWidth, modeHeight] : {std::pair{640, 350}, std::pair{640, 480}}) {
      for (int y = 0; y < modeHeight; y += 3) {
        for (int x = 0; x < modeWidth; x += 5) {
          int outputX = 0, outputY = 0, backX = 0, backY = 0;
          PictureFromScreen(picture, modeWidth, modeHeight, x, y, outputX, outputY);
          ScreenFromPicture(picture, modeWidth, modeHeight, outputX, outputY, backX, backY);
          ASSERT_EQ(backX, x) << which;
          ASSERT_EQ(backY, y) << which;
        }
      }
    }
  }
}

// Each axis takes its own whole multiple, rounded down but at least 1. For 3840x2160 the picture
// is 2880x2160: 2880/640 = 4.5 gives 4, and 2160/350 = 6.17 gives 6. At 400x300 both quotients are
// below 1 and are raised to 1.
TEST(PictureFillTest, SharpScalingStepsByTheWholeMultiplesThatFit) {
  struct Case {
    int w, h;
    SharpScale scale;
  } cases[] = {
      {640, 480, {1, 1}},   {800, 600, {1, 1}}, {1280, 960, {2, 2}},
      {1920, 1440, {3, 4}}, {400, 300, {1, 1}}, {3840, 2160, {4, 6}},
  };
  for (const Case& c : cases) {
    const SharpScale scale = SharpScaleFor(FillPicture(c.w, c.h), 640, 350);
    EXPECT_EQ(scale.x, c.scale.x) << c.w << "x" << c.h;
    EXPECT_EQ(scale.y, c.scale.y) << c.w << "x" << c.h;
  }
}

}  // namespace
