// The mouse, keyboard and timing services, the text helpers and the random generator.
#include "shell/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "hosts/headless.h"
#include "machine/clock.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/harness/harness.h"

namespace {

// Only tests that need a powered-on machine use this fixture. The clock delay tests start the
// headless host themselves, once per case, because they choose its time of day.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::PowerOn(); }
};

TEST_F(ServicesTest, ClickInIsInclusiveOnAllSidesWithBothXBoundsFirst) {
  struct Case {
    int16_t x, y;
    bool inside;
  } cases[] = {
      {12, 15, true},  {68, 33, true},  {12, 33, true},   {68, 15, true},
      {40, 20, true},  {11, 20, false}, {69, 20, false},  {40, 14, false},
      {40, 34, false}, {-1, 20, false}, {40, -20, false}, {-32768, -32768, false},
  };
  for (const Case& c : cases) {
    game.clickX = c.x;
    game.clickY = c.y;
    // The order is left, right, top, bottom. The cases take the four corners, then one pixel
    // beyond each side: 11 and 69 across, 14 and 34 down.
    EXPECT_EQ(ClickIn(12, 68, 15, 33), c.inside) << c.x << "," << c.y;
  }
  // Bounds above 32767 are unsigned: a negative click must not wrap into them.
  game.clickX = -1;
  game.clickY = -1;
  // Read as an unsigned word, -1 would be 65535 and lie inside these bounds, so the click has to
  // keep its sign in the comparison.
  EXPECT_FALSE(ClickIn(0, 65535, 0, 65535));
  game.clickX = 32767;
  game.clickY = 0;
  EXPECT_TRUE(ClickIn(32000, 65535, 0, 0));
}

// The first microsecond of the day at which the tick count reaches ticks.
uint64_t MicrosOfTick(uint64_t ticks) {
  // Division rounds up: rounded down, the result could fall just before the tick begins and still
  // count as the one before.
  return (ticks * kPitDivisor * 1000000 + kPitHertz - 1) / kPitHertz;
}

// Whole hundreds count, so 199 units wait 2 ticks and 99 wait none. The target is the low word of
// the start plus the ticks: 65533 + 2 = 65535 is waited for, while 65534 + 2 = 65536 cannot be
// reached by a 16-bit word and the call returns at once. From 65576 the low word is 40 and the
// wait is ordinary.
TEST(ClockDelayTest, WaitsTwoTicksPerHundredUnitsOnTheLowWordOfTheCount) {
  struct Case {
    uint16_t units;
    uint32_t startTick;
    uint32_t advance;  // 0: returns without letting any time pass
  } cases[] = {
      {0, 1000, 0},      {99, 1000, 0},   {100, 1000, 2},   {199, 1000, 2},  {1000, 1000, 20},
      {1000, 65500, 20}, {100, 65534, 0}, {1000, 65530, 0}, {100, 65533, 2}, {100, 65536 + 40, 2},
  };
  for (const Case& c : cases) {
    // Halfway into the start tick, so a wait cannot pass for free on a tick boundary.
    headless::Start(headless::Options{
        .timeOfDayMicros = (MicrosOfTick(c.startTick) + MicrosOfTick(c.startTick + 1)) / 2});
    ASSERT_EQ(BiosTickCount(), c.startTick);
    ClockDelay(c.units);
    EXPECT_EQ(BiosTickCount() - c.startTick, c.advance) << c.units << " at " << c.startTick;
    if (c.advance == 0) {
      // The tick count alone would miss a wait shorter than the half tick left, so the host's
      // clock must not have moved at all.
      EXPECT_EQ(headless::Now(), 0u) << c.units << " at " << c.startTick;
    }
  }
}

TEST(ClockDelayTest, EndsOnceItsTimeHasPassedHoweverSlowlyTheCountIsRead) {
  // A slow machine, or a page in a background tab, reads the count a tick late or more: just
  // before the low word turns over, that must not make the wait last until it comes round.
  const auto tickAt = [](uint64_t micros) { return micros * kPitHertz / (kPitDivisor * 1000000); };
  for (const uint64_t readMicros : {30000, 60000, 200000}) {
    for (const uint16_t units : {100, 1000}) {
      const uint32_t ticks = units / 100 * 2;
      // Starts on both sides of the point where the target passes the turn: from 65528 for 2
      // ticks, from 65510 for 20.
      for (uint32_t startTick = 65536 - ticks - 6; startTick < 65536; ++startTick) {
        headless::Start(headless::Options{.timeOfDayMicros = MicrosOfTick(startTick)});
        // From here a read of the clock itself takes readMicros, including the reads this test
        // makes.
        headless::SetMicrosPerClockRead(readMicros);
        // Where the delay's own first read of the count lands.
        const uint32_t first = static_cast<uint32_t>(tickAt(MicrosOfTick(startTick) + readMicros));
        ClockDelay(units);
        const std::string which = std::to_string(units) + " units from tick " +
                                  std::to_string(first) + ", " + std::to_string(readMicros) +
                                  " us a read";
        // Taken before the BiosTickCount check below, which is a slow read too and would lengthen
        // the measured wait.
        const uint64_t waited = headless::Now();
        // First may already lie past the turn. With 2 ticks, a first read of 65534 gives 65536 and
        // no wait, but 65536 has low word 0 and gets an ordinary wait.
        if (first % 65536 + ticks > 65535) {
          EXPECT_LE(waited, readMicros) << which << ": a target past the turn is met at once";
          continue;
        }
        EXPECT_GE(BiosTickCount() - first, ticks) << which;
        // Its own length, and a few slow reads more.
        EXPECT_LT(waited, MicrosOfTick(ticks + 1) + 4 * readMicros) << which;
      }
    }
  }
}

// Hides add up but shows do not: in "SHHS" two hides need two shows, so the pointer stays hidden,
// while in "SSSH" a single hide undoes three shows. After a reset the pointer is hidden and one
// show is enough.
TEST_F(ServicesTest, HideAndShowNestAsTheDriverDoes) {
  struct Case {
    const char* calls;  // H hide, S show, after a reset
    bool visible;
  } cases[] = {{"", false},     {"S", true},     {"SS", true},   {"SHHS", false},
               {"SHHSS", true}, {"SSSH", false}, {"SHSHS", true}};
  for (const Case& c : cases) {
    // The reset starts the nesting over, so no case inherits hides from the one before.
    ASSERT_TRUE(ResetMouse());
    for (const char* call = c.calls; *call != '\0'; ++call)
      *call == 'H' ? HideMouse() : ShowMouse();
    EXPECT_EQ(MousePointer().visible, c.visible) << c.calls;
  }
}

TEST_F(ServicesTest, RangeConfinesXThenYAndPositionIsClamped) {
  ASSERT_TRUE(ResetMouse());
  // The order is least x, greatest x, least y, greatest y. A host pointer at 0,0 therefore reads
  // as 62,290.
  SetMouseRange(62, 84, 290, 324);
  struct Case {
    int hostX, hostY;
    int16_t x, y;
  } cases[] = {{0, 0, 62, 290}, {639, 349, 84, 324}, {70, 300, 70, 300}, {70, 0, 70, 290}};
  for (const Case& c : cases) {
    headless::MoveMouse(headless::Now(), c.hostX, c.hostY);
    const MouseReading reading = ReadMouse();
    EXPECT_EQ(reading.x, c.x) << c.hostX << "," << c.hostY;
    EXPECT_EQ(reading.y, c.y) << c.hostX << "," << c.hostY;
  }
  // A position set by the game is clamped as well as one that comes from the host: 500 becomes 84
  // and 10 becomes 290.
  SetMousePosition(500, 10);
  const MouseReading reading = ReadMouse();
  EXPECT_EQ(reading.x, 84);
  EXPECT_EQ(reading.y, 290);
}

TEST_F(ServicesTest, CursorRecordsReachTheDriverWithTheirHotSpots) {
  struct Case {
    const CursorRecord* record;
    int hotX, hotY;
  } cases[] = {{&crossCursor, 8, 7}, {&fireStartCursor, 7, 7}, {&arrowCursor, 1, 1}};
  ASSERT_TRUE(ResetMouse());
  for (const Case& c : cases) {
    SetMouseCursor(*c.record);
    const MousePointerShape shape = MousePointer();
    EXPECT_EQ(shape.hotX, c.hotX);
    EXPECT_EQ(shape.hotY, c.hotY);
    // The pointer's masks hold the 16 screen words first and the 16 cursor words after them.
    EXPECT_TRUE(std::equal(c.record->screenMask, c.record->screenMask + 16, shape.masks));
    EXPECT_TRUE(std::equal(c.record->cursorMask, c.record->cursorMask + 16, shape.masks + 16));
  }
}

bool ScreenMaskBit(const CursorRecord& record, int x, int y) {
  // The highest bit is the leftmost pixel, so x = 0 shifts by 15. Both x and y must lie in 0 to
  // 15.
  return (record.screenMask[y] >> (15 - x)) & 1;
}

TEST(CursorShapeTest, TheCrossPointsWithItsLoneCentrePixel) {
  const int x = crossCursor.hotX, y = crossCursor.hotY;
  EXPECT_FALSE(ScreenMaskBit(crossCursor, x, y)) << "the hot spot is drawn black";
  // From the hot spot at 8,7 the step to the right finds a gap at 9,7 and the arm at 10,7. A set
  // screen bit keeps the background; a clear one, with a clear cursor bit, draws black.
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
    EXPECT_TRUE(ScreenMaskBit(crossCursor, x + dx, y + dy)) << "gap at " << dx << "," << dy;
    EXPECT_FALSE(ScreenMaskBit(crossCursor, x + 2 * dx, y + 2 * dy))
        << "arm at " << dx << "," << dy;
  }
  for (const CursorRecord* record : {&crossCursor, &fireStartCursor}) {
    EXPECT_TRUE(std::all_of(record->cursorMask, record->cursorMask + 16, [](uint16_t word) {
      return word == 0;
    })) << "black only";
  }
}

TEST_F(ServicesTest, WaitMouseReleaseReturnsOnlyOnceEveryButtonIsUp) {
  ASSERT_TRUE(ResetMouse());
  // The presses overlap: button 0 goes up at 200000 while button 1 stays down until 700000, so
  // returning at the first release would fail.
  headless::PressButton(0, 0);
  headless::PressButton(100000, 1);
  headless::ReleaseButton(200000, 0);
  headless::ReleaseButton(700000, 1);
  WaitMouseRelease();
  EXPECT_GE(headless::Now(), 700000u);
  EXPECT_EQ(ReadMouse().buttons, 0);

  headless::PressButton(headless::Now(), 0);
  // No release is scripted, so the wait runs out of events and the host throws instead of looping
  // forever.
  EXPECT_THROW(WaitMouseRelease(), headless::ScriptExhausted) << "a held button waits, not spins";
}

TEST_F(ServicesTest, EveryKeyReadIsKeptInLastKey) {
  headless::TypeKey(0, 'a');
  headless::TypeKey(0, 'b');
  headless::TypeKey(0, 17);
  ASSERT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(game.lastKey, 'a');
  // The flush reads 'b' and then 17, and lastKey keeps the later one.
  FlushKeyboard();
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(game.lastKey, 17);
  FlushKeyboard();
  EXPECT_EQ(game.lastKey, 17) << "an empty flush reads nothing";
}

TEST_F(ServicesTest, XorLinesLightOnePixelInEightAndEraseThemselves) {
  OpenGameScreen();
  SetColor(14);
  BeginXorLines();
  Line(0, 100, 63, 100);
  std::vector<int> lit;
  for (int x = 0; x < 64; ++x) {
    if (GetPixel(x, 100) != 0) lit.push_back(x);
  }
  // 64 pixels at one in eight make 8, evenly spaced wherever the pattern starts.
  ASSERT_EQ(lit.size(), 8u);
  for (size_t i = 1; i < lit.size(); ++i) EXPECT_EQ(lit[i] - lit[i - 1], 8);
  Line(0, 100, 63, 100);
  for (int x = 0; x < 64; ++x) ASSERT_EQ(GetPixel(x, 100), 0) << x;

  SetColor(3);
  Line(0, 101, 63, 101);
  EndXorLines();
  SetColor(9);
  Line(0, 101, 63, 101);
  // The dots left in colour 3 show whether XOR really ended: 3 XOR 9 would give 10 there, and a
  // line still dotted would leave zeros between them.
  for (int x = 0; x < 64; ++x) ASSERT_EQ(GetPixel(x, 101), 9) << "solid and copied, at " << x;
}

TEST(TextTest, IntegersInDecimalWithoutPadding) {
  struct Case {
    int16_t value;
    const char* text;
  } shortCases[] = {{-5, "-5"}, {0, "0"}, {7, "7"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const Case& c : shortCases) EXPECT_EQ(IntToText(c.value), c.text);

  struct LongCase {
    int32_t value;
    const char* text;
  } longCases[] = {{0, "0"},
                   {-5, "-5"},
                   {1234567, "1234567"},
                   {2147483647, "2147483647"},
                   {-999999999, "-999999999"},
                   {-2147483647 - 1, "-214748364"}};  // cut to ten characters
  // "-2147483648" has eleven characters and loses its last digit, while "-999999999" has exactly
  // ten and stays whole.
  for (const LongCase& c : longCases) EXPECT_EQ(LongToText(c.value), c.text);
}

TEST(RandomTest, StaysInRangeReachesEveryValueAndReplaysFromItsSeed) {
  SeedRandom(42);
  EXPECT_EQ(Random(0), 0);
  EXPECT_EQ(Random(1), 0);
  int counts[7] = {};
  for (int i = 0; i < 7000; ++i) {
    const uint16_t value = Random(7);
    ASSERT_LT(value, 7);
    ++counts[value];
  }
  // An even spread gives 1000 of each value, and the limits allow 150 either way. The fixed seed
  // makes the counts repeat from run to run.
  for (int count : counts) {
    EXPECT_GT(count, 850);
    EXPECT_LT(count, 1150);
  }
  for (uint16_t n : {2, 59, 1000, 65535}) {
    for (int i = 0; i < 1000; ++i) ASSERT_LT(Random(n), n);
  }

  // Seeding inside the helper makes a draw depend on its argument alone, not on the numbers taken
  // before it.
  auto draw = [](uint64_t seed) {
    SeedRandom(seed);
    std::vector<uint16_t> values;
    for (int i = 0; i < 20; ++i) values.push_back(Random(60));
    return values;
  };
  EXPECT_EQ(draw(7), draw(7));
  EXPECT_NE(draw(7), draw(8));
}

TEST(RandomTest, RandomizeSeedsFromTheTimeOfDay) {
  auto drawAt = [](uint64_t timeOfDayMicros) {
    headless::Start(headless::Options{.timeOfDayMicros = timeOfDayMicros});
    Randomize();
    std::vector<uint16_t> values;
    for (int i = 0; i < 20; ++i) values.push_back(Random(60));
    return values;
  };
  // The product is 28,800,000,000, too large for 32 bits, hence the ull.
  const uint64_t morning = 8ull * 3600 * 1000000;
  EXPECT_EQ(drawAt(morning), drawAt(morning));
  // The two times differ by less than one BIOS tick, so the seed needs a finer measure than the
  // tick count.
  EXPECT_NE(drawAt(morning), drawAt(morning + 10000)) << "a hundredth of a second apart";
}

}  // namespace
