// The machine's own time, its cost per clock read, and keeping it in step with real time.
#include "platform/pacing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/machine_time.h"

namespace {

TEST(MachineTimeTest, EachClockReadCostsTheMachineItsShareOfASecondExactly) {
  struct Case {
    uint32_t readsPerSecond;
    int reads;
    uint64_t micros;
  } cases[] = {
      {20000, 1, 50},  {20000, 1000, 50000}, {30000, 3, 100}, {30000, 30000, 1000000},
      {1000000, 7, 7}, {3, 3, 1000000},      {0, 1000, 0},
  };
  for (const Case& c : cases) {
    SetClockReadsPerSecond(c.readsPerSecond);
    PowerOnMachineTime();
    for (int i = 0; i < c.reads; ++i) ReadMachineClock();
    EXPECT_EQ(MachineMicros(), c.micros) << c.reads << " reads at " << c.readsPerSecond << "/s";
  }
  // A wait moves time on, never back, and costs no read.
  SetClockReadsPerSecond(20000);
  PowerOnMachineTime();
  PassMachineTimeTo(1000);
  PassMachineTimeTo(400);
  EXPECT_EQ(MachineMicros(), 1000u);
  EXPECT_EQ(ReadMachineClock(), 1050u);
}

TEST(PacerTest, MachineTimeGoesWithRealTimeAtItsSpeedUp) {
  Pacer pacer;
  PacerAnchor(pacer, 5000, 100);
  EXPECT_EQ(PacerRealAt(pacer, 100), 5000u);
  EXPECT_EQ(PacerRealAt(pacer, 1100), 6000u);
  EXPECT_EQ(PacerMachineAt(pacer, 7000), 2100u);
  EXPECT_EQ(PacerRealAt(pacer, 50), 5000u) << "a machine behind its anchor is due at once";

  // At 8x the machine's second passes in an eighth of real time, from the moment it is chosen.
  PacerSetSpeedUp(pacer, 8, 6000, 1100);
  EXPECT_EQ(PacerRealAt(pacer, 1100 + 8000), 7000u);
  EXPECT_EQ(PacerMachineAt(pacer, 6500), 1100u + 4000);
}

TEST(PacerTest, AMachineAheadStaysAheadAcrossASpeedChange) {
  Pacer pacer;
  PacerAnchor(pacer, 0, 0);
  // The machine has run 3 ms ahead of real time 1 ms: that work is done, at any new speed.
  PacerSetSpeedUp(pacer, 2, 1000, 3000);
  EXPECT_EQ(PacerRealAt(pacer, 3000), 3000u);
  EXPECT_EQ(PacerRealAt(pacer, 5000), 4000u);
}

TEST(PacerTest, AMachineThatFellFarBehindTakesUpFromWhereItIsWithNoBurst) {
  Pacer pacer;
  PacerAnchor(pacer, 0, 0);
  // A little behind: it may catch up, the anchor stays.
  PacerKeepUp(pacer, 100000, 90000);
  EXPECT_EQ(PacerMachineAt(pacer, 100000), 100000u);
  // A whole second behind: from now on it runs on from where it is, at its own pace.
  PacerKeepUp(pacer, 2000000, 1000000);
  EXPECT_EQ(PacerMachineAt(pacer, 2000000), 1000000u);
  EXPECT_EQ(PacerMachineAt(pacer, 2500000), 1500000u);
}

TEST(CommandLineTest, OptionsBecomeSettingsAndABadOneSaysWhich) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" when accepted
  } cases[] = {
      {{}, ""},
      {{"--record", "game.wbreplay"}, ""},
      {{"--replay", "game.wbreplay", "--headless", "--screenshot", "last.png"}, ""},
      {{"--machine-speed", "100"}, ""},
      {{"--palette", "deutan"}, ""},
      {{"--palette", "Deutan"}, "--palette is ega, deutan, tritan or contrast, not 'Deutan'"},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--record"}, "--record needs a value"},
      {{"--replay", ""}, "--replay needs a value"},
      {{"--machine-speed", "0"}, "--machine-speed takes a number from 1 to 100000, not '0'"},
      {{"--machine-speed", "20k"}, "--machine-speed takes a number from 1 to 100000, not '20k'"},
      {{"--headless"}, "--headless and --screenshot go with --replay"},
      {{"--replay", "a", "--screenshot", "b.png"}, "--screenshot goes with --headless"},
      {{"--replay", "a", "--machine-speed", "5"},
       "--replay plays the recording's own machine: no --record, --machine-speed or --mute"},
      {{"--replay", "a", "--mute"},
       "--replay plays the recording's own machine: no --record, --machine-speed or --mute"},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("wildblaze")};
    for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
    LaunchSettings settings;
    std::string error;
    bool help = true;
    const bool accepted =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, error, help);
    EXPECT_EQ(accepted, c.error.empty()) << (c.args.empty() ? "" : c.args[0]);
    if (!accepted) {
      EXPECT_EQ(error, c.error);
    }
    EXPECT_FALSE(help);
  }
}

TEST(CommandLineTest, TheMachineHasASoundCardUnlessTheHostSaysOtherwiseOrItIsMuted) {
  struct Case {
    const char* hostBlaster;  // nullptr: not set
    bool mute;
    std::string blaster;
  } cases[] = {
      {nullptr, false, "A220 I5 D1 T4"},
      {"A240 I7 D3 T6", false, "A240 I7 D3 T6"},
      {"", false, ""},
      {nullptr, true, ""},
      {"A240 I7 D3 T6", true, ""},
  };
  for (const Case& c : cases) {
    if (c.hostBlaster != nullptr) {
      setenv("BLASTER", c.hostBlaster, 1);
    } else {
      unsetenv("BLASTER");
    }
    std::vector<char*> argv{const_cast<char*>("wildblaze")};
    if (c.mute) argv.push_back(const_cast<char*>("--mute"));
    LaunchSettings settings;
    std::string error;
    bool help = false;
    ASSERT_TRUE(
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), settings, error, help));
    EXPECT_EQ(settings.blaster, c.blaster) << (c.hostBlaster ? c.hostBlaster : "unset") << c.mute;
  }
  unsetenv("BLASTER");
}

TEST(CommandLineTest, TheSpeedIsInThousandsOfReadsAndALiveGameIsKeptInTheDataFolder) {
  std::vector<char*> argv{const_cast<char*>("wildblaze"), const_cast<char*>("--machine-speed"),
                          const_cast<char*>("50")};
  LaunchSettings settings;
  std::string error;
  bool help = false;
  setenv("XDG_DATA_HOME", "/tmp/wildblaze-test-data", 1);
  ASSERT_TRUE(ParseCommandLine(3, argv.data(), settings, error, help));
  EXPECT_EQ(settings.clockReadsPerSecond, 50000u);
  EXPECT_EQ(settings.replayFolder, "/tmp/wildblaze-test-data/wildblaze/replays");
  unsetenv("XDG_DATA_HOME");
}

TEST(CommandLineTest, TheReplayFolderKeepsTheLastGamesAndMakesRoomForTheNext) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "wildblaze-replays-test";
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (int i = 10; i < 10 + kKeptReplays + 5; ++i) {
    std::ofstream(folder / ("2026-01-01_00-00-" + std::to_string(i) + ".wbreplay")) << "x";
  }
  std::ofstream(folder / "notes.txt") << "kept";
  const std::string next = NextReplayPath(folder.string());
  ASSERT_FALSE(next.empty());
  EXPECT_FALSE(fs::exists(next));
  int replays = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    replays += entry.path().extension() == ".wbreplay";
  }
  EXPECT_EQ(replays, kKeptReplays - 1) << "with the next game, the last " << kKeptReplays;
  EXPECT_FALSE(fs::exists(folder / "2026-01-01_00-00-10.wbreplay")) << "the oldest went first";
  EXPECT_TRUE(fs::exists(folder / "2026-01-01_00-00-34.wbreplay"));
  EXPECT_TRUE(fs::exists(folder / "notes.txt")) << "only replays are removed";
  fs::remove_all(folder);
}

}  // namespace
