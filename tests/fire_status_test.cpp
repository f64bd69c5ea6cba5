// The status bar, the simulated minute, the fire-out check and the automatic wind.
#include "fire/fire_status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "hosts/headless.h"
#include "machine/graphics.h"
#include "machine/mouse.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "shell/services.h"
#include "sound_card.h"
#include "test_machine.h"

namespace {

using harness::ReadText;

class FireStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_machine::StartWithGraphics();
    ResetMouse();
    ShowMouse();
    game.simDay = 1;
    game.acresOnFire = 1;
    game.windSpeed = 30;
    game.windDirection = 3;
  }

  // The spread has seen a new clock value.
  void NextMinute() {
    // UpdateFireStatus counts a minute when spreadClock differs from lastStatusClock. Raising it
    // by hand stands in for a visit by SpreadFire that read a new clock value.
    ++game.spreadClock;
    UpdateFireStatus();
  }

  static std::string DayAndTime() { return ReadText(502, 2, 17, 4); }
};

TEST_F(FireStatusTest, StatusBarAndFireOut) {
  const SoundCardAnnounced soundCard(true);
  struct Case {
    int16_t onFire;
    // The 224000 of the second case needs more than 16 bits, unlike the two counts beside it.
    int32_t burned;
    int16_t lost;
    const char* text;
  } cases[] = {
      {5, 950, 2, "ACRES ON FIRE:5  ACRES BURNED:950  STRUCTURES LOST:2"},
      {6000, 224000, 0, "ACRES ON FIRE:6000  ACRES BURNED:224000  STRUCTURES LOST:0"},
  };
  for (const Case& c : cases) {
    game.acresOnFire = c.onFire;
    game.acresBurned = c.burned;
    game.structuresLost = c.lost;
    NextMinute();
    const std::string text = c.text;
    EXPECT_EQ(ReadText(2, 2, static_cast<int>(text.size()), 4), text);
    EXPECT_FALSE(game.fireOut);
  }
  EXPECT_TRUE(headless::SoundLog().empty());
  EXPECT_EQ(GetPixel(0, 0), 12) << "light red outline";
  EXPECT_EQ(GetPixel(639, 10), 12);
  EXPECT_EQ(GetPixel(1, 1), 14) << "yellow bar";
  EXPECT_EQ(GetPixel(638, 9), 14);

  game.acresOnFire = 0;
  game.acresBurned = 950;
  game.structuresLost = 2;
  game.awaitingTarget = true;
  SetMouseCursor(crossCursor);
  NextMinute();
  EXPECT_TRUE(game.fireOut);
  EXPECT_FALSE(game.awaitingTarget) << "the waiting command is given up";
  const MousePointerShape pointer = MousePointer();
  // The masks array holds the screen mask in words 0 to 15 and the cursor mask in words 16 to 31.
  for (int row = 0; row < 16; ++row) {
    EXPECT_EQ(pointer.masks[row], arrowCursor.screenMask[row]) << "arrow again, row " << row;
    EXPECT_EQ(pointer.masks[16 + row], arrowCursor.cursorMask[row]) << "row " << row;
  }
  EXPECT_EQ(ReadText(2, 2, 12, 8), "    FIRE OUT");
  // The blank covers "ACRES ON FIRE:0  " and no more of the statistics.
  for (int y = 2; y <= 9; ++y) {
    for (int x = 0; x <= 130; ++x) ASSERT_NE(GetPixel(x, y), 4) << x << "," << y;
  }
  // The first statistic with its two blanks is 17 characters of 8 pixels, so the next one begins
  // at x = 2 + 136 = 138, and the blanking must stop before it.
  EXPECT_EQ(ReadText(2 + 17 * 8, 2, 35, 4), "ACRES BURNED:950  STRUCTURES LOST:2");
  EXPECT_EQ(DayAndTime(), "DAY: 1 TIME 00:03") << "the minute still passes";
  ASSERT_EQ(headless::SoundLog().size(), 1u);
  EXPECT_EQ(headless::SoundLog()[0].fileName, "rave.wav");
  // The spread stops once the fire is out, so its clock value stays: no second "rave".
  UpdateFireStatus();
  EXPECT_EQ(headless::SoundLog().size(), 1u);
  EXPECT_EQ(MouseVisibilityLevel(), 0);
}

TEST_F(FireStatusTest, TheLastCellsBurningOutInAShownMinuteStillEndTheFire) {
  NextMinute();
  ASSERT_FALSE(game.fireOut);
  // Later in the same minute the last cells burn out; the spread reads no clock after that.
  game.acresOnFire = 0;
  // The clock value is unchanged, so the check for a dead fire must not depend on a new minute;
  // otherwise the fire would stay on for good, as no further value arrives.
  UpdateFireStatus();
  EXPECT_TRUE(game.fireOut);
  EXPECT_EQ(ReadText(2, 2, 12, 8), "    FIRE OUT");
}

TEST_F(FireStatusTest, OneMinutePerNewClockValue) {
  game.autoWind = false;
  NextMinute();
  EXPECT_EQ(DayAndTime(), "DAY: 1 TIME 00:01");

  // The same clock value again: nothing is drawn, no minute passes.
  PutPixel(600, 5, 0);
  UpdateFireStatus();
  // The black dot at (600, 5) is a probe: a redraw of the bar would paint it over.
  EXPECT_EQ(GetPixel(600, 5), 0);
  EXPECT_EQ(game.simMinute, 1);

  // A clock that jumped (the program was held up) still counts one minute.
  game.spreadClock += 7;
  UpdateFireStatus();
  EXPECT_EQ(DayAndTime(), "DAY: 1 TIME 00:02");
  // The stored value catches up with the clock in one go. If it moved up by 1 instead, later calls
  // at the same clock value would go on counting minutes.
  EXPECT_EQ(game.lastStatusClock, game.spreadClock);

  struct Stop {
    int update;  // counted from the first
    const char* shown;
  } stops[] = {{10, "DAY: 1 TIME 00:10"},
               {60, "DAY: 1 TIME 01:00"},
               {61, "DAY: 1 TIME 01:01"},
               {600, "DAY: 1 TIME 10:00"},
               {1439, "DAY: 1 TIME 23:59"},
               {1440, "DAY: 2 TIME 00:00"},
               {2 * 1440 + 9 * 60 + 5, "DAY: 3 TIME 09:05"}};
  // Two minutes have passed by now. The last stop is 2 * 1440 + 545 = 3425 minutes after the
  // start, which is day 3 at 09:05.
  int update = 2;
  for (const Stop& s : stops) {
    while (update < s.update) {
      NextMinute();
      ++update;
    }
    EXPECT_EQ(DayAndTime(), s.shown);
  }
  // The clock wraps from 4095 to 0 without a pause in the minutes.
  game.lastStatusClock = 4095;
  // The new value 0 is below the stored 4095, so a minute has to follow from the values being
  // different, not from the new one being greater.
  game.spreadClock = 0;
  UpdateFireStatus();
  EXPECT_EQ(DayAndTime(), "DAY: 3 TIME 09:06");
}

TEST_F(FireStatusTest, AutomaticWindFollowsItsTable) {
  // Knots and points (clockwise positive) for each draw of Random(34).
  struct Change {
    int knots, points;
  };
  // Draws 18 to 33 keep {0, 0}, so 16 of the 34 leave the wind as it was.
  Change table[34] = {};
  for (int r : {0, 1, 2}) table[r] = {1, 0};
  for (int r : {3, 4}) table[r] = {2, 0};
  table[5] = {3, 0};
  table[6] = {4, 0};
  for (int r : {7, 8, 9}) table[r] = {-1, 0};
  for (int r : {10, 11}) table[r] = {-2, 0};
  table[12] = {-3, 0};
  table[13] = {-4, 0};
  for (int r : {14, 15}) table[r] = {0, -1};
  for (int r : {16, 17}) table[r] = {0, 1};

  // The starts sit at the edges: 58 + 4 stops at 60, 3 - 4 stops at 1, direction 7 turned
  // clockwise becomes 0, and 0 turned back becomes 7.
  struct Start {
    int8_t speed;
    uint8_t direction;
  } starts[] = {{30, 3}, {58, 7}, {3, 0}, {1, 7}, {60, 0}};
  std::set<int> seen;
  // The loop ends once all 34 draws have turned up. The cap on seeds turns a draw that does not
  // come into a failure of the final check, not an endless loop.
  for (uint64_t seed = 1; seen.size() < 34 && seed < 10000; ++seed) {
    SeedRandom(seed);
    const int r = Random(34);
    seen.insert(r);
    for (const Start& s : starts) {
      SeedRandom(seed);
      game.autoWind = true;
      // A counter of 2 makes the coming minute the third, the one that draws, and the seed set
      // just before makes that draw equal r.
      game.windChangeCounter = 2;
      game.windSpeed = s.speed;
      game.windDirection = s.direction;
      NextMinute();
      const int speed = std::clamp(s.speed + table[r].knots, 1, 60);
      // Adding 8 keeps the operand from going below 0, for which % in C++ would give a negative
      // direction.
      const int direction = (s.direction + table[r].points + 8) % 8;
      ASSERT_EQ(game.windSpeed, speed) << "r " << r << " from " << int{s.speed};
      ASSERT_EQ(game.windDirection, direction) << "r " << r << " from " << int{s.direction};
      ASSERT_EQ(game.windChangeCounter, 0);
    }
  }
  EXPECT_EQ(seen.size(), 34u);
}

TEST_F(FireStatusTest, WindIsDrawnForEveryThirdMinute) {
  game.autoWind = true;
  SeedRandom(5);
  const uint16_t first = Random(34);
  const uint16_t second = Random(34);

  SeedRandom(5);
  for (int minute = 1; minute <= 2; ++minute) {
    NextMinute();
    EXPECT_EQ(game.windChangeCounter, minute);
  }
  // This check uses up a draw itself, which is why the generator is seeded once more before the
  // third minute.
  EXPECT_EQ(Random(34), first) << "no draw in the first two minutes";

  SeedRandom(5);
  NextMinute();
  EXPECT_EQ(game.windChangeCounter, 0);
  EXPECT_EQ(Random(34), second) << "exactly one draw in the third";
}

TEST_F(FireStatusTest, ManualWindKeepsCountingAsAByte) {
  game.autoWind = false;
  game.windChangeCounter = 254;
  // With AUTO off no change resets the counter, so it runs 255, 0, 1, 2, 3.
  for (int i = 0; i < 5; ++i) NextMinute();
  EXPECT_EQ(game.windChangeCounter, 3) << "254 + 5 wraps past 255";
  EXPECT_EQ(game.windSpeed, 30);
  EXPECT_EQ(game.windDirection, 3);

  // Back to AUTO with the counter past 2: the very next minute draws a change.
  game.autoWind = true;
  // The counter goes from 3 to 4 here, so a change must be due at 3 or more; a test for exactly 3
  // would let it run on through 255 first.
  NextMinute();
  EXPECT_EQ(game.windChangeCounter, 0);
}

TEST(WindSteps, StayWithinOneToSixtyKnots) {
  struct Case {
    int8_t from;
    bool stronger;
    uint8_t knots;
    int8_t to;
  } cases[] = {{58, true, 4, 60}, {56, true, 4, 60}, {55, true, 4, 59}, {60, true, 1, 60},
               {1, true, 1, 2},   {3, false, 4, 1},  {5, false, 4, 1},  {6, false, 4, 2},
               {1, false, 1, 1},  {60, false, 2, 58}};
  // The cases stand on both sides of each limit: 55 + 4 = 59 fits and 58 + 4 stops at 60, while 6
  // - 4 = 2 fits and 3 - 4 stops at 1.
  for (const Case& c : cases) {
    game.windSpeed = c.from;
    c.stronger ? WindStronger(c.knots) : WindWeaker(c.knots);
    EXPECT_EQ(game.windSpeed, c.to) << int{c.from} << (c.stronger ? " + " : " - ") << int{c.knots};
  }
}

}  // namespace
