// The fire runner's same fire: a game's own replay burned again without the player's orders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine_time.h"
#include "report/what_if.h"
#include "shell/controls.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "tests/run_in_folder.h"
#include "tools/scripted_game.h"

namespace {

namespace fs = std::filesystem;
using namespace scripted;

constexpr Point kFireSpot = {300, 180};

// What the report hears of a game, kept as the report keeps it: GO's moment, the figures at
// each minute, the running time up to STOP or the program's end.
class Probe final : public GameListener {
 public:
  void ClickComing(int) override {}
  void ClickTaken(int row) override {
    if (row == ControlRow(Control::Go) && game.simulationStarted && game.running) {
      goMicros = MachineMicros();
      acres = {game.acresBurned};
      gos.push_back(goMicros);
      wind.changes = {{0, static_cast<uint8_t>(game.windSpeed), game.windDirection}};
    } else if (row == ControlRow(Control::Stop) && goMicros != 0 && stoppedAt == 0) {
      stoppedAt = MachineMicros();
    }
  }
  void GroundMarked(int, bool) override {}
  void MinutePassed() override {
    acres.push_back(game.acresBurned);
    structures = game.structuresLost;
    const WindChange& last = wind.changes.back();
    if (last.speed != game.windSpeed || last.direction != game.windDirection) {
      wind.changes.push_back({static_cast<uint32_t>(acres.size() - 1),
                              static_cast<uint8_t>(game.windSpeed), game.windDirection});
    }
    wind.thenAuto = game.autoWind;
  }
  std::string ProgramEnding() override {
    if (stoppedAt == 0) stoppedAt = MachineMicros();
    endAcres = game.acresBurned;
    endStructures = game.structuresLost;
    return "";
  }

  uint64_t goMicros = 0, stoppedAt = 0;
  std::vector<uint64_t> gos;
  std::vector<int32_t> acres;  // at GO, then at each minute
  WindSchedule wind;           // as the report keeps it
  int32_t structures = 0;
  int32_t endAcres = 0, endStructures = 0;
};

long Minutes() {
  return (game.simDay - 1) * 1440L + game.simHour * 60L + game.simMinute;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

struct Result {
  int exitCode = -1;
  std::string out, err;
  // The figure after "name: " on its line of the output; "?" when there is none.
  std::string Figure(const std::string& name) const {
    const size_t at = out.find(name + ": ");
    if (at == std::string::npos) return "?";
    const size_t from = at + name.size() + 2;
    return out.substr(from, out.find('\n', from) - from);
  }
};

// The game's acres and structures at a moment, as the runner prints them.
struct Figures {
  std::string acres, structures;
  bool operator==(const Figures&) const = default;
};
void PrintTo(const Figures& f, std::ostream* out) {
  *out << f.acres << " acres, " << f.structures << " structures";
}

class SameFireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inData_.Ok());
    folder_ = fs::path(::testing::TempDir()) /
              ("same-fire-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    gameListener = &probe;
  }
  void TearDown() override {
    gameListener = nullptr;
    SetGameClock(nullptr);
    fs::remove_all(folder_);
  }

  std::string In(const std::string& name) const { return (folder_ / name).string(); }

  // A game recorded to name: the script up to its end, then Ctrl-Q.
  void Record(const std::string& name, const std::function<void()>& script) {
    probe = Probe{};
    {
      Game recording(In(name));
      script();
      Game::Quit();
    }
  }

  Result Run(const std::string& arguments) const {
    const std::string command = std::string(FIRE_RUNNER) + " " + testing_support::DataFolder() +
                                "/fmap.dat " + arguments + " >" + In("out") + " 2>" + In("err");
    const int status = std::system(command.c_str());
    Result result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadAll(folder_ / "out");
    result.err = ReadAll(folder_ / "err");
    return result;
  }

  // The game's wind as its report gives it to the runs, in a file of its own.
  std::string Wind(const std::string& name) const {
    std::ofstream(In(name)) << WriteWindSchedule(probe.wind);
    return " --wind-schedule " + In(name);
  }

  Figures SameFire(const std::string& arguments) const {
    const Result run = Run(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return {run.Figure("same fire acres burned"), run.Figure("same fire structures lost")};
  }

  testing_support::RunInFolder inData_{testing_support::DataFolder()};
  fs::path folder_;
  Probe probe;
};

// Passes until the status bar has counted minute m since GO.
void ToMinute(long m) {
  if (!Game::WaitFor([m] { return Minutes() >= m; }, 3600 * kSecond)) {
    throw ScriptBroken("the game never came to minute " + std::to_string(m));
  }
}

// Random fires, then nothing but time: the fire the game burned is the one the runner burns
// again, to the acre, at the minute and at the moment the game was left, minute by minute.
TEST_F(SameFireTest, AGameWithNoOrdersIsItsOwnSameFire) {
  constexpr long kMinute = 40;
  Figures atMinute;
  Record("no-orders.wbreplay", [&] {
    Game::RandomFires(3);
    ToMinute(kMinute);
    atMinute = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
    Game::Wait(7 * kSecond + 123 * kMilli);
  });
  const std::vector<int32_t> byMinute = probe.acres;
  const Figures atEnd = {std::to_string(probe.endAcres), std::to_string(probe.endStructures)};
  ASSERT_GT(probe.endAcres, probe.acres.front() + 100) << "the fire must have spread";
  ASSERT_NE(atEnd, atMinute) << "the moment the game was left is not that minute's start";

  const std::string replay = " --same-fire " + In("no-orders.wbreplay");
  EXPECT_EQ(SameFire(replay + " --minutes " + std::to_string(kMinute)), atMinute);
  const Result left =
      Run(replay + " --running-micros " + std::to_string(probe.stoppedAt - probe.goMicros));
  EXPECT_EQ(left.exitCode, 0) << left.err;
  EXPECT_EQ(
      (Figures{left.Figure("same fire acres burned"), left.Figure("same fire structures lost")}),
      atEnd);
  // Minute by minute as the status bar counted them.
  std::string expected;
  for (const int32_t acres : byMinute) expected += " " + std::to_string(acres);
  EXPECT_EQ(" " + left.Figure("same fire acres by minute"), expected);
}

// A game with orders burns again as the same game would have burned without them: the game
// played to the same GO and left alone. Its own AUTO wind, which the orders changed through the
// fire's draws, is not blown into it.
TEST_F(SameFireTest, AGameWithOrdersBurnsAgainAsTheSameGameLeftAlone) {
  constexpr long kMinute = 45;
  Figures alone, played;
  Record("alone.wbreplay", [&] {
    Game::RandomFires(2);
    ToMinute(kMinute);
    alone = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  const WindSchedule aloneWind = probe.wind;
  Record("played.wbreplay", [&] {
    Game::RandomFires(2);
    Game::Wait(3 * kSecond);
    const Point fire = {game.fireStarts[1].x, game.fireStarts[1].y};
    Game::TankerDrop({fire.x - 12, fire.y - 4}, {fire.x + 12, fire.y + 4});
    const Point crew = {game.unitX[1], game.unitY[1]};
    const Point offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
    Game::CutFireLine(1, offRoad, Game::CrewGroundNear(offRoad.x - 50, offRoad.y + 30));
    ToMinute(kMinute);
    played = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  ASSERT_NE(played, alone) << "the orders must have changed the fire";
  ASSERT_NE(probe.wind.changes.size(), aloneWind.changes.size())
      << "nor would the wind tell the games apart";

  EXPECT_EQ(SameFire("--same-fire " + In("played.wbreplay") + Wind("played.wind") + " --minutes " +
                     std::to_string(kMinute)),
            alone);
}

// A replay holds a game after every NEW: the GO taken at the given moment of machine time is
// the one burned again, and a moment at which no GO was taken is said, with nothing burned.
TEST_F(SameFireTest, TheGoOfTheGameAsked) {
  constexpr long kMinute = 25;
  Figures second;
  Record("two.wbreplay", [&] {
    Game::RandomFires(1);
    ToMinute(10);
    Game::Click(kStop);
    Game::Click(kNew);
    Game::Click(kYes);
    Game::RandomFires(3);
    ToMinute(kMinute);
    second = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  ASSERT_EQ(probe.gos.size(), 2u);
  const std::string replay = "--same-fire " + In("two.wbreplay") + " --minutes 25";
  EXPECT_EQ(SameFire(replay + " --same-fire-go " + std::to_string(probe.gos[1])), second);
  EXPECT_NE(SameFire(replay), second) << "the first game's fire by default";

  const Result none = Run(replay + " --same-fire-go " + std::to_string(probe.gos[1] + 1));
  EXPECT_EQ(none.exitCode, 2);
  EXPECT_EQ(none.err, "fire_runner: no same fire: the game's replay has no GO at " +
                          std::to_string(probe.gos[1] + 1) + " microseconds of machine time\n");
  EXPECT_EQ(none.out, "");
}

}  // namespace
