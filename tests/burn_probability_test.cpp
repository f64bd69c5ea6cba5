// The burn-probability report: its colour scale for every eye, its steps, and its mask files.
#include "report/burn_probability.h"

#include <gtest/gtest.h>

#include "presentation/palettes.h"

namespace {

// Checks the burn-probability report from its colours through its mask files to its sums. The
// scale tests look at the steps through each of these kinds of vision. The file tests write a mask
// or build its bytes by hand, then expect it to read back or to be refused with a reason.
// SmallMask gives the same small burn under a chosen seed, so masks differ only where a test
// changes them.
constexpr Vision kVisions[] = {Vision::Normal, Vision::Protan, Vision::Deutan, Vision::Tritan};

// Strictly greater between neighbours is enough to order the whole scale by lightness, so a higher
// step can be told from a lower one without its hue.
TEST(BurnProbabilityScale, GetsLighterAtEveryStepToEveryEye) {
  for (const Vision vision : kVisions) {
    for (int step = 1; step < kScaleSteps; ++step) {
      EXPECT_GT(SeenAs(ScaleColour(step), vision).l, SeenAs(ScaleColour(step - 1), vision).l)
          << VisionName(vision) << " at step " << step;
    }
  }
}

// Each map colour is faded first, then both colours are turned into what that eye sees; even so
// they must stay at least 10 apart by CIEDE2000.
TEST(BurnProbabilityScale, NoMapColourReadsAsABurn) {
  const uint32_t* map = PresentationColours(PaletteId::Ega);
  for (const Vision vision : kVisions) {
    for (int colour = 0; colour < 16; ++colour) {
      for (int step = 0; step < kScaleSteps; ++step) {
        EXPECT_GE(Ciede2000(SeenAs(FaintMapColour(map[colour]), vision),
                            SeenAs(ScaleColour(step), vision)),
                  10.0)
            << VisionName(vision) << ": map colour " << colour << " and step " << step;
      }
    }
  }
}

// A cell that no run burned gets -1. The other results fit count * (kScaleSteps - 1) / runs
// rounded down: 100 of 200 gives half the top step, and 199 of 200 still falls short of it.
TEST(BurnProbabilityScale, TheLastStepOnlyForEveryRun) {
  EXPECT_EQ(ScaleStep(0, 200), -1);
  EXPECT_EQ(ScaleStep(1, 200), 0);
  EXPECT_EQ(ScaleStep(100, 200), (kScaleSteps - 1) / 2);
  EXPECT_LT(ScaleStep(199, 200), kScaleSteps - 1);
  EXPECT_EQ(ScaleStep(200, 200), kScaleSteps - 1);
}

// Cells run row by row, five to a row, so the burned ones are (1,0), (2,0), (2,1), (0,2) and
// (4,2).
BurnedMask SmallMask(uint32_t seed) {
  return {.width = 5,
          .height = 3,
          .setup = "--fires 2",
          .figures = {seed, 61, 4, 1, 3},
          .burned = {0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1}};
}

TEST(BurnedMaskFile, ReadsBackAsWrittenAndRefusesAShortOne) {
  const std::string bytes = WriteBurnedMask(SmallMask(7));
  BurnedMask read;
  std::string error;
  ASSERT_TRUE(ReadBurnedMask(bytes, read, error)) << error;
  EXPECT_EQ(read.width, 5);
  EXPECT_EQ(read.height, 3);
  EXPECT_EQ(read.setup, "--fires 2");
  EXPECT_EQ(read.figures.seed, 7u);
  EXPECT_EQ(read.figures.minutes, 61);
  EXPECT_EQ(read.figures.peakBurning, 3);
  EXPECT_EQ(read.burned, SmallMask(7).burned);
  EXPECT_FALSE(ReadBurnedMask(bytes.substr(0, bytes.size() - 1), read, error));
  EXPECT_FALSE(ReadBurnedMask(bytes + "x", read, error));
}

// A head the runner never writes: each is refused with its reason, whatever pixels follow.
TEST(BurnedMaskFile, RefusesSizesAndSetUpsBeyondWhatAMaskCanBe) {
  // Pixels take one bit each with no padding between rows: 5 by 3 is 15 bits in 2 bytes. The
  // filler sets the sixteenth bit too, and the reader has to accept it.
  const auto mask = [](const std::string& size, const std::string& setup, size_t pixels) {
    return "wildblaze burned mask\nsize " + size + "\nsetup " + setup +
           "\nseed 1\nminutes 1\nacres burned 1\nstructures lost 0\nmost burning at once 1\n"
           "pixels\n" +
           std::string(pixels, '\xff');
  };
  BurnedMask read;
  std::string error;
  ASSERT_TRUE(ReadBurnedMask(mask("5 3", "--fires 2", 2), read, error)) << error;
  ASSERT_TRUE(ReadBurnedMask(mask("4096 1", std::string(kMostSetupBytes, 'x'), 512), read, error))
      << error;
  // Sides of 4097 come with the 513 bytes they would need, so it is the size that is refused and
  // not a lack of pixels.
  const struct {
    std::string bytes;
    const char* why;
  } kRefused[] = {
      {mask("0 3", "", 0), "damaged size"},
      {mask("5 0", "", 0), "damaged size"},
      {mask("4097 1", "", 513), "damaged size"},
      {mask("1 4097", "", 513), "damaged size"},
      {mask("-5 3", "", 2), "damaged size"},
      {mask("5 3", std::string(kMostSetupBytes + 1, 'x'), 2), "set-up line longer"},
  };
  for (const auto& refused : kRefused) {
    // A reason left from the previous case must not satisfy the search below.
    error.clear();
    EXPECT_FALSE(ReadBurnedMask(refused.bytes, read, error)) << refused.bytes.substr(0, 40);
    EXPECT_NE(error.find(refused.why), std::string::npos) << error;
  }
}

// Each run's acres minute by minute go through its mask to the sum, by seed; a mask written
// before the runs kept them still reads, with none.
TEST(BurnedMaskFile, KeepsTheAcresOfEveryMinute) {
  BurnedMask mask = SmallMask(9);
  // The last value is the largest an int32_t holds, and the five entries need not agree with the
  // mask's 61 minutes.
  mask.figures.acresByMinute = {1, 1, 3, 120000, 2147483647};
  BurnedMask read;
  std::string error;
  ASSERT_TRUE(ReadBurnedMask(WriteBurnedMask(mask), read, error)) << error;
  EXPECT_EQ(read.figures.acresByMinute, mask.figures.acresByMinute);

  BurnProbability sum;
  ASSERT_TRUE(sum.Add(read, error)) << error;
  BurnedMask earlier = SmallMask(4);
  earlier.figures.acresByMinute = {2, 5};
  ASSERT_TRUE(sum.Add(earlier, error)) << error;
  ASSERT_EQ(sum.Figures().size(), 2u);
  EXPECT_EQ(sum.Figures()[0].acresByMinute, (std::vector<int32_t>{2, 5}));
  EXPECT_EQ(sum.Figures()[1].acresByMinute, mask.figures.acresByMinute);

  // The first mask left five entries in read, so the empty list also proves that reading clears
  // old acres.
  const std::string withoutMinutes =
      "wildblaze burned mask\nsize 5 3\nsetup s\nseed 1\nminutes 1\nacres burned 1\n"
      "structures lost 0\nmost burning at once 1\npixels\n\xff\xff";
  ASSERT_TRUE(ReadBurnedMask(withoutMinutes, read, error)) << error;
  EXPECT_TRUE(read.figures.acresByMinute.empty());
}

TEST(BurnedMaskFile, RefusesAcresByMinuteItNeverWrites) {
  const auto mask = [](const std::string& line) {
    return "wildblaze burned mask\nsize 5 3\nsetup s\nseed 1\nminutes 1\nacres burned 1\n"
           "structures lost 0\nmost burning at once 1\nacres by minute " +
           line + "\npixels\n\xff\xff";
  };
  BurnedMask read;
  std::string error;
  ASSERT_TRUE(ReadBurnedMask(mask("2 1 4"), read, error)) << error;
  ASSERT_TRUE(ReadBurnedMask(mask("0"), read, error)) << error;
  // The loop runs from 0 through kMostMinutesKept, which makes kMostMinutesKept + 1 entries, the
  // most accepted. In tooMany the count again agrees with the entries, so the limit alone can
  // cause the refusal.
  std::string most = std::to_string(kMostMinutesKept + 1);
  for (size_t m = 0; m <= kMostMinutesKept; ++m) most += " 7";
  ASSERT_TRUE(ReadBurnedMask(mask(most), read, error)) << error;
  EXPECT_EQ(read.figures.acresByMinute.size(), kMostMinutesKept + 1);
  std::string tooMany = std::to_string(kMostMinutesKept + 2);
  for (size_t m = 0; m <= kMostMinutesKept + 1; ++m) tooMany += " 7";
  const std::string kRefused[] = {
      "3 1 4",            // fewer than it says
      "1 1 4",            // more
      "2 1 -4",           // no acres are fewer than none
      "2 1 x",            //
      "2 1  4",           // two spaces
      "2 1 4 ",           //
      "",                 // no count
      "-1",               //
      "2 1 99999999999",  // beyond any count of acres
      tooMany,
  };
  for (const std::string& line : kRefused) {
    error.clear();
    EXPECT_FALSE(ReadBurnedMask(mask(line), read, error)) << "'" << line.substr(0, 40) << "'";
    EXPECT_NE(error.find("acres by minute"), std::string::npos) << error;
  }
}

// Where a game lies among the runs: each run below, level with or above it counted once.
TEST(GameAmongTheRuns, CountsTheRunsBelowLevelAndAbove) {
  // A rank holds the runs below, level and above, in that order, and the runs need not be sorted:
  // 20 among 30, 20, 10, 20 has one below, two level and one above.
  const struct {
    int32_t played;
    std::vector<int32_t> runs;
    Rank rank;
  } kCases[] = {
      {50, {}, {0, 0, 0}},          {50, {10, 20, 30}, {3, 0, 0}},
      {5, {10, 20, 30}, {0, 0, 3}}, {20, {30, 20, 10, 20}, {1, 2, 1}},
      {0, {0, 0}, {0, 2, 0}},       {21, {20, 22}, {1, 0, 1}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RankAmong(c.played, c.runs), c.rank) << c.played << " among " << c.runs.size();
  }
}

TEST(BurnProbabilitySum, CountsEachSeedOnceAndOnlyLikeRuns) {
  BurnProbability sum;
  std::string error;
  ASSERT_TRUE(sum.Add(SmallMask(2), error));
  BurnedMask other = SmallMask(1);
  // Cell (0,0) burns in this run alone, which gives the count of 1 below; (1,0) burns in both and
  // gives 2.
  other.burned[0] = 1;
  ASSERT_TRUE(sum.Add(other, error));
  EXPECT_FALSE(sum.Add(SmallMask(2), error)) << "the same seed twice";
  BurnedMask calm = SmallMask(3);
  // The seed is new, so the differing set-up is what gets this mask refused.
  calm.setup = "--fires 2 --wind-speed 5";
  EXPECT_FALSE(sum.Add(calm, error));
  // Both refused masks must have left the sum as it was.
  EXPECT_EQ(sum.Runs(), 2);
  EXPECT_EQ(sum.Count(0, 0), 1u);
  EXPECT_EQ(sum.Count(1, 0), 2u);
  EXPECT_EQ(sum.Count(3, 0), 0u);
  // Rows come out by seed, although seed 2 was added first.
  EXPECT_EQ(sum.Csv(),
            "seed,minutes,acres_burned,structures_lost,most_burning_at_once\n"
            "1,61,4,1,3\n2,61,4,1,3\n");
}

}  // namespace
