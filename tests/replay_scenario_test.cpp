// A whole game recorded on the headless host and played back from its file: the same end, and
// another end when one input of it is changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "replay_minutes.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "shell/random.h"
#include "tests/run_in_folder.h"
#include "tools/scripted_game.h"

namespace scripted {
void PrintTo(const End& end, std::ostream* out) {
  *out << "exit " << end.exitCode << " at point " << end.point << ", " << end.micros
       << " us, screen " << std::hex << end.screen << " state " << end.state << std::dec;
}
}  // namespace scripted

namespace {

using namespace scripted;

constexpr Point kFireSpot = {300, 180};

// Fire, a crew cutting a line, a tanker drop and wind changes, then NEW and a second game.
void PlayAWholeGame() {
  Game::Click(kManualWind);
  Game::Click(kFromWest);
  for (int i = 0; i < 4; ++i) Game::Click(kSpeedUp);
  Game::OneFireAt(kFireSpot);
  Game::Wait(15 * kSecond);
  const Point crew = {game.unitX[1], game.unitY[1]};
  const Point offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
  Game::CutFireLine(1, offRoad, Game::CrewGroundNear(offRoad.x - 50, offRoad.y + 30));
  Game::TankerDrop({kFireSpot.x - 15, kFireSpot.y}, {kFireSpot.x + 15, kFireSpot.y + 5});
  Game::Click(kFromSouthEast);
  Game::Wait(40 * kSecond);
  Game::Click(kStop);
  Game::Click(kNew);
  Game::Click(kYes);
  ASSERT_FALSE(game.simulationStarted) << "NEW starts afresh";
  Game::RandomFires(2);
  Game::Wait(20 * kSecond);
}

class ReplayScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    char name[] = "/tmp/wildblaze-scenario-XXXXXX.wbreplay";
    const int fd = mkstemps(name, 9);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
    // Each game of this process must start the generator alike: no power-on of the machine
    // resets it, so it would carry on from the test before.
    SeedRandom(1);
    // The game's minutes heard, as the program hears them.
    gameListener = nullptr;
    ListenForReplayMinutes();
    Game recording(path);
    PlayAWholeGame();
    ended = Game::Quit();
    std::string error;
    ASSERT_TRUE(ReadReplayFile(path, replay, error)) << error;
  }
  void TearDown() override {
    std::remove(path.c_str());
    SetGameClock(nullptr);
    gameListener = nullptr;
  }

  static End Played(const Replay& replay) {
    SeedRandom(1);
    return PlayBack(replay);
  }

  testing_support::RunInFolder folder{testing_support::DataFolder()};
  std::string path;
  headless::ProgramEnded ended{};
  Replay replay;
};

TEST_F(ReplayScenario, AWholeGamePlayedBackFromItsFileEndsAsItsRecordingDid) {
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(ended.output, "");
  const End recorded = RecordedEnd(replay);
  EXPECT_EQ(recorded.exitCode, 0);
  EXPECT_GT(recorded.micros, 80 * kSecond) << "the whole game is in it";
  EXPECT_EQ(recorded.state, GameStateDigest()) << "the end record holds the game as it ended";

  EXPECT_EQ(Played(replay), recorded);
}

// A game that plays the same way to its end and ends unlike its end record is said to have gone
// another way, however little differs.
TEST_F(ReplayScenario, AnEndUnlikeItsRecordingGoesAnotherWay) {
  const std::function<void(Replay&)> changes[] = {
      [](Replay& r) { r.stateDigest ^= 1; },
      [](Replay& r) { r.screenDigest ^= 1; },
      [](Replay& r) { r.exitCode = 1; },
  };
  const std::string said = "the replay went another way: it ended unlike its recording (screen ";
  for (size_t i = 0; i < std::size(changes); ++i) {
    Replay changed = replay;
    changes[i](changed);
    Played(changed);
    ReplayVerdict verdict;
    ASSERT_TRUE(headless::ReplayVerdictSeen(verdict)) << i;
    EXPECT_EQ(static_cast<int>(verdict.kind), static_cast<int>(ReplayVerdictKind::WentAnotherWay))
        << i;
    EXPECT_EQ(verdict.exitCode, 2) << i;
    EXPECT_EQ(verdict.message.substr(0, said.size()), said) << i;
  }
}

TEST_F(ReplayScenario, OneInputChangedEndsTheGameAnotherWay) {
  // The press that placed the fire lands a little further east.
  Replay changed = replay;
  bool found = false;
  for (RecordedInput& input : changed.inputs) {
    if (input.event == InputEvent{InputKind::Move, kFireSpot.x, kFireSpot.y}) {
      input.event.a = kFireSpot.x + 40;
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found) << "the fire's place is among the inputs";
  const End recorded = RecordedEnd(replay), played = Played(changed);
  EXPECT_NE(played.screen, recorded.screen);
  EXPECT_NE(played.state, recorded.state);
}

// A replay whose recording ends early: a cut one stops there, a whole one has gone another way
// once the game plays on past its end.
TEST_F(ReplayScenario, AGameThatPlaysOnPastItsRecordingsEndIsCutOrGoesAnotherWay) {
  ASSERT_GT(replay.minutes.size(), 4u);
  struct Case {
    bool cut;
    ReplayVerdict verdict;
  } cases[] = {
      {true,
       {ReplayVerdictKind::Cut,
        "the replay ends here, where its recording was cut: its game was killed, or the file "
        "broken off",
        3}},
      {false,
       {ReplayVerdictKind::WentAnotherWay,
        "the replay went another way: the game did not end where its recording did", 2}},
  };
  for (const Case& c : cases) {
    Replay early = replay;
    early.cut = c.cut;
    early.endPoint = replay.minutes[3].point;
    Played(early);
    ReplayVerdict verdict;
    ASSERT_TRUE(headless::ReplayVerdictSeen(verdict)) << c.cut;
    EXPECT_EQ(static_cast<int>(verdict.kind), static_cast<int>(c.verdict.kind)) << c.cut;
    EXPECT_EQ(verdict.message, c.verdict.message) << c.cut;
    EXPECT_EQ(verdict.exitCode, c.verdict.exitCode) << c.cut;
  }
}

// The replay keeps the game's state at every minute the status bar counts; played back, a game
// that goes another way is caught at the first minute that differs, and one that went the same
// way at none.
TEST_F(ReplayScenario, AGameThatGoesAnotherWayIsCaughtAtTheFirstMinuteThatDiffers) {
  ASSERT_TRUE(replay.minutesRecorded);
  ASSERT_GT(replay.minutes.size(), 20u) << "a minute a second or so of the fire";
  EXPECT_EQ(replay.minutes[0].clock, (GameClock{1, 0, 1})) << "the first minute after GO";
  std::string why;
  EXPECT_EQ(Played(replay), RecordedEnd(replay));
  EXPECT_FALSE(ReplayWentAnotherWay(why)) << why;
  ReplayVerdict verdict;
  ASSERT_TRUE(headless::ReplayVerdictSeen(verdict));
  EXPECT_EQ(verdict,
            (ReplayVerdict{ReplayVerdictKind::AsRecorded, "it ended as its recording did", 0}));

  struct Case {
    const char* what;
    std::function<void(Replay&)> change;
    std::string why;
  } cases[] = {
      {"the fire placed further east",
       [](Replay& r) {
         for (RecordedInput& input : r.inputs) {
           if (input.event == InputEvent{InputKind::Move, kFireSpot.x, kFireSpot.y}) {
             input.event.a = kFireSpot.x + 40;
             return;
           }
         }
       },
       "the replay went another way at 0:01 simulated: the game is not as it was recorded"},
      {"a minute recorded with another state", [](Replay& r) { r.minutes[5].stateDigest ^= 1; },
       "the replay went another way at 0:06 simulated: the game is not as it was recorded"},
      {"a minute recorded at another machine time",
       [](Replay& r) { r.minutes[2].machineMicros += 1; },
       "the replay went another way at 0:03 simulated: the minute came at "},
      {"a minute recorded on another clock", [](Replay& r) { r.minutes[3].clock.minute = 9; },
       "the replay went another way at 0:04 simulated: its recording counted 0:09 here"},
      {"minutes the recording never had", [](Replay& r) { r.minutes.resize(10); },
       "the replay went another way at 0:11 simulated: its recording had ended by then"},
  };
  for (const Case& c : cases) {
    Replay changed = replay;
    c.change(changed);
    Played(changed);
    ASSERT_TRUE(ReplayWentAnotherWay(why)) << c.what;
    EXPECT_EQ(why.substr(0, c.why.size()), c.why) << c.what;
    // The host keeps the first minute that differed as the replay's end, as the window says it.
    ASSERT_TRUE(headless::ReplayVerdictSeen(verdict)) << c.what;
    EXPECT_EQ(verdict, (ReplayVerdict{ReplayVerdictKind::WentAnotherWay, why, 2})) << c.what;
  }
}

// Replays as players keep them, one of each format this game plays: each goes as it was
// recorded, and each is checked with the state digest its file keeps, at its end and, from
// format 3 on, at every minute.
class StoredReplays : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.Ok());
    gameListener = nullptr;
    ListenForReplayMinutes();
    // As the program gives them.
    SetRecordStateDigest(&GameStateRecordDigest);
  }
  void TearDown() override {
    SetRecordStateDigest(nullptr);
    SetGameClock(nullptr);
    gameListener = nullptr;
  }
  static Replay Stored(const std::string& name) {
    Replay replay;
    std::string error;
    EXPECT_TRUE(
        ReadReplayFile(std::string(WILDBLAZE_SOURCE_DIR) + "/tests/replays/" + name, replay, error))
        << error;
    return replay;
  }
  static ReplayVerdict VerdictOf(const Replay& replay) {
    PlayBack(replay);
    ReplayVerdict verdict;
    EXPECT_TRUE(headless::ReplayVerdictSeen(verdict));
    return verdict;
  }
  testing_support::RunInFolder folder{testing_support::DataFolder()};
};

TEST_F(StoredReplays, EachFormatGivesItsVerdictWithTheDigestItKeeps) {
  const ReplayVerdict asRecorded{ReplayVerdictKind::AsRecorded, "it ended as its recording did", 0};
  const std::string endedUnlike =
      "the replay went another way: it ended unlike its recording (screen ";
  const struct {
    const char* file;
    uint16_t format;
    bool minutes;
  } stored[] = {
      {"format1/wind.wbreplay", 1, false},
      {"format2/seeded_fires.wbreplay", 2, false},
      {"format3/wind.wbreplay", 3, true},
      {"wind.wbreplay", 4, true},
  };
  for (const auto& s : stored) {
    const Replay replay = Stored(s.file);
    ASSERT_EQ(replay.format, s.format) << s.file;
    ASSERT_EQ(replay.minutesRecorded && !replay.minutes.empty(), s.minutes) << s.file;
    EXPECT_EQ(VerdictOf(replay), asRecorded) << s.file;
    // Written again, as a test or a tool may, it keeps the digests it was checked with.
    Replay again;
    std::string error;
    ASSERT_TRUE(ParseReplay(SerializeReplay(replay), "again", again, error)) << error;
    EXPECT_EQ(again.format, s.format < 4 ? 3 : 4) << s.file;
    EXPECT_EQ(VerdictOf(again), asRecorded) << s.file;

    Replay otherEnd = replay;
    otherEnd.stateDigest ^= 1;
    const ReplayVerdict unlike = VerdictOf(otherEnd);
    EXPECT_EQ(static_cast<int>(unlike.kind), static_cast<int>(ReplayVerdictKind::WentAnotherWay))
        << s.file;
    EXPECT_EQ(unlike.message.substr(0, endedUnlike.size()), endedUnlike) << s.file;
    if (!s.minutes) continue;
    Replay otherMinute = replay;
    otherMinute.minutes[4].stateDigest ^= 1;
    EXPECT_EQ(VerdictOf(otherMinute),
              (ReplayVerdict{ReplayVerdictKind::WentAnotherWay,
                             "the replay went another way at 0:05 simulated: the game is not as "
                             "it was recorded",
                             2}))
        << s.file;
  }
}

// The digest goes with the format: a format-3 file taken for format 4, or the other way, is
// checked with the digest it does not keep, and differs at its first minute.
TEST_F(StoredReplays, AFileTakenForAnotherFormatDiffersAtItsFirstMinute) {
  for (const auto& [file, format] :
       {std::pair{"format3/wind.wbreplay", 4}, std::pair{"wind.wbreplay", 3}}) {
    Replay replay = Stored(file);
    replay.format = static_cast<uint16_t>(format);
    EXPECT_EQ(VerdictOf(replay),
              (ReplayVerdict{ReplayVerdictKind::WentAnotherWay,
                             "the replay went another way at 0:01 simulated: the game is not as "
                             "it was recorded",
                             2}))
        << file;
  }
}

}  // namespace
