// The fire runner's same fire: a game's own replay burned again without the player's orders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/data_files.h"
#include "machine/machine_time.h"
#include "map/load_map.h"
#include "report/what_if.h"
#include "session/png_image.h"
#include "shell/controls.h"
#include "shell/game_events.h"
#include "shell/game_state.h"
#include "tests/run_in_folder.h"
#include "tests/sound_card.h"
#include "tools/scripted_game.h"

namespace {

namespace fs = std::filesystem;
using namespace scripted;

// The control column's width: panels and questions; the map is to its right.
constexpr int kColumnWidth = 88;
// Where the wind comes from, as the game numbers it and a schedule writes it.
constexpr const char* kFrom[8] = {"SE", "S", "SW", "W", "NW", "N", "NE", "E"};
// The status box's corner, at the foot of the map: the pause is said there.
constexpr Point kStatusBox = {543, 328};

// What the report hears of a game, kept as the report keeps it: GO's moment, the figures at
// each minute, the running time up to STOP or the program's end.
class Probe final : public GameListener {
 public:
  void ClickComing(int row) override {
    // The press that stops the game is taken at a rest: the fire's last pass was before it.
    if (row == ControlRow(Control::Stop) && goMicros != 0 && lastRest == 0) {
      lastRest = MachineMicros();
    }
  }
  void ClickTaken(int row) override {
    if (row == ControlRow(Control::Go) && game.simulationStarted && game.running) {
      goMicros = MachineMicros();
      acres = {game.acresBurned};
      gos.push_back(goMicros);
      wind.changes = {{0, static_cast<uint8_t>(game.windSpeed), game.windDirection}};
    } else if (row == ControlRow(Control::Stop) && goMicros != 0 && takenAt == 0) {
      takenAt = MachineMicros();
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
    // Left by a key or the window, the game burned up to its end.
    if (lastRest == 0) lastRest = MachineMicros();
    if (takenAt == 0) takenAt = lastRest;
    screen = headless::CapturePicture();
    drawn = CaptureScreen(PaletteId::Ega);
    pointer = {game.pointerX, game.pointerY};
    endAcres = game.acresBurned;
    endStructures = game.structuresLost;
    return "";
  }

  uint64_t goMicros = 0;
  uint64_t takenAt = 0;   // the press that stopped it taken, its own work done
  uint64_t lastRest = 0;  // the rest from which the fire burned no more
  IndexedImage screen;    // at the end, as the window shows it
  IndexedImage drawn;     // and as the game drew it, without the mouse pointer
  Point pointer{};        // where the pointer stood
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
    ResetDataFiles();
    gameListener = nullptr;
    SetGameClock(nullptr);
    fs::remove_all(folder_);
  }

  std::string In(const std::string& name) const { return (folder_ / name).string(); }

  // A game recorded to name: the script up to its end, then Ctrl-Q if it is still going.
  void Record(const std::string& name, const std::function<void()>& script,
              const Machine& machine = {}) {
    probe = Probe{};
    Game recording(In(name), machine);
    try {
      script();
    } catch (const headless::ProgramEnded&) {
      return;
    }
    Game::Quit();
  }

  Result Run(const std::string& arguments) const {
    return RunOn(testing_support::DataFolder() + "/fmap.dat", arguments);
  }

  Result RunOn(const std::string& map, const std::string& arguments) const {
    const std::string command = std::string(FIRE_RUNNER) + " " + map + " " + arguments + " >" +
                                In("out") + " 2>" + In("err");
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

// GO pressed and held down for so long; the passes until just after it comes up, and one more,
// in which the press is taken if it was not yet.
void HoldGo(uint64_t held) {
  const uint64_t at = headless::Now() + 20 * kMilli;
  headless::MoveMouse(at, kGo.x, kGo.y);
  headless::PressButton(at);
  headless::ReleaseButton(at + held);
  Game::Wait(held + 40 * kMilli);
  Game::Pass();
  if (!game.running) throw ScriptBroken("GO was not taken");
}

// Passes until the status bar has counted minute m since GO.
void ToMinute(long m) {
  if (!Game::WaitFor([m] { return Minutes() >= m; }, 3600 * kSecond)) {
    throw ScriptBroken("the game never came to minute " + std::to_string(m));
  }
}

// Random fires, then nothing but time: the fire the game burned is the one the runner burns
// again, to the acre, at the minute and at the moment the game was left, minute by minute,
// however it was left and on whatever machine.
TEST_F(SameFireTest, AGameWithNoOrdersIsItsOwnSameFire) {
  constexpr long kMinute = 40;
  const struct {
    const char* left;
    Machine machine;
    std::function<void()> leave;
    uint64_t goHeld = 50 * kMilli;
    bool soundCard = false;
    bool byPress = false;  // STOP's pause panel and EXIT's question are over the column
  } kGames[] = {
      {"by Ctrl-Q", {}, [] {}},
      {"by Ctrl-Q, GO held down a while", {}, [] {}, 1500 * kMilli},
      {"by STOP, EXIT and YES",
       {},
       [] {
         Game::Click(kStop);
         Game::Click(At(Control::Exit));
         Game::Click(kYes);
       },
       50 * kMilli,
       false,
       true},
      {"by STOP, EXIT and YES, with a sound card, whose sounds take their time",
       {},
       [] {
         Game::Click(kStop);
         Game::Click(At(Control::Exit));
         Game::Click(kYes);
       },
       50 * kMilli,
       true,
       true},
      {"by Ctrl-Q on a slower machine of the afternoon",
       {.timeOfDayMicros = 13ull * 3600 * kSecond + 37 * kSecond, .microsPerClockRead = 50},
       [] {}},
  };
  for (const auto& g : kGames) {
    SCOPED_TRACE(g.left);
    std::optional<SoundCardAnnounced> card;
    if (g.soundCard) card.emplace(false);
    Figures atMinute;
    Record(
        "no-orders.wbreplay",
        [&] {
          // Placed a while before GO: the first pass already spreads them.
          Game::Click(kStart);
          for (int k = 0; k < 3; ++k) Game::Click(kFires);
          Game::Click(kRandom);
          ASSERT_TRUE(Game::WaitFor([] { return game.firesPlaced; }, 30 * kSecond));
          Game::Wait(20 * kSecond);
          HoldGo(g.goHeld);
          ToMinute(kMinute);
          atMinute = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
          Game::Wait(7 * kSecond + 123 * kMilli);
          g.leave();
        },
        g.machine);
    const std::vector<int32_t> byMinute = probe.acres;
    const Figures atEnd = {std::to_string(probe.endAcres), std::to_string(probe.endStructures)};
    ASSERT_GT(probe.endAcres, probe.acres.front() + 100) << "the fire must have spread";
    ASSERT_NE(byMinute[0], byMinute[1]) << "its first minute must be told from GO";
    ASSERT_NE(atEnd, atMinute) << "the moment the game was left is not that minute's start";

    const std::string replay = " --same-fire " + In("no-orders.wbreplay") + Wind("game.wind");
    EXPECT_EQ(SameFire(replay + " --minutes " + std::to_string(kMinute)), atMinute);
    // The game burned no more from the rest at which the press that stopped it came: its sound
    // and everything else the press did took time in which nothing burned. Without a sound the
    // press's work takes less than a pass, and a moment then is as good as the rest's.
    std::vector<uint64_t> moments = {probe.lastRest - probe.goMicros};
    if (!g.soundCard) moments.push_back(probe.takenAt - probe.goMicros);
    for (const uint64_t moment : moments) {
      SCOPED_TRACE(moment);
      const Result left =
          Run(replay + " --running-micros " + std::to_string(moment) + " --png " + In("scar.png"));
      EXPECT_EQ(left.exitCode, 0) << left.err;
      EXPECT_EQ((Figures{left.Figure("same fire acres burned"),
                         left.Figure("same fire structures lost")}),
                atEnd);
      EXPECT_EQ(left.Figure("same fire running micros"),
                std::to_string(probe.lastRest - probe.goMicros));
      // Its scar is the game's map as the game left it, pixel for pixel, the control column and
      // the status box aside (they show the question and the pause the game was left by).
      IndexedImage scar;
      ASSERT_TRUE(ReadIndexedPng(In("scar.png"), scar));
      ASSERT_EQ(scar.pixels.size(), probe.screen.pixels.size());
      int differ = 0;
      for (int y = 0; y < probe.screen.height; ++y) {
        for (int x = kColumnWidth; x < probe.screen.width; ++x) {
          if (x >= kStatusBox.x && y >= kStatusBox.y) continue;
          const size_t i = static_cast<size_t>(y) * probe.screen.width + x;
          differ += scar.colours[scar.pixels[i]] != probe.screen.colours[probe.screen.pixels[i]];
        }
      }
      EXPECT_EQ(differ, 0);
      // Under the pointer (still where GO was pressed) the scar is what the game drew there,
      // without the pointer. Left by a key, the game's control column is as the same fire's.
      if (!g.byPress) {
        int underPointer = 0, pointerShown = 0;
        for (int y = probe.pointer.y; y < probe.pointer.y + 20 && y < scar.height; ++y) {
          for (int x = probe.pointer.x; x < probe.pointer.x + 14 && x < scar.width; ++x) {
            const size_t i = static_cast<size_t>(y) * scar.width + x;
            const uint32_t drawn = probe.drawn.colours[probe.drawn.pixels[i]];
            underPointer += scar.colours[scar.pixels[i]] != drawn;
            pointerShown += probe.screen.colours[probe.screen.pixels[i]] != drawn;
          }
        }
        ASSERT_GT(pointerShown, 20) << "the window's picture must show the pointer there";
        EXPECT_EQ(underPointer, 0) << "the pointer is drawn on the scar";
      }
      // Minute by minute as the status bar counted them.
      std::string expected;
      for (const int32_t acres : byMinute) expected += " " + std::to_string(acres);
      EXPECT_EQ(" " + left.Figure("same fire acres by minute"), expected);
    }
  }
}

// A game with orders burns again as the same game would have burned without them: the game
// played to the same GO, in the same wind, and left alone. (In a MANUAL wind the orders cannot
// change the wind through AUTO's draws, so the game left alone had the very same wind.)
TEST_F(SameFireTest, AGameWithOrdersBurnsAgainAsTheSameGameLeftAlone) {
  constexpr long kMinute = 45;
  Figures alone, played;
  Record("alone.wbreplay", [&] {
    Game::Click(kManualWind);
    Game::RandomFires(2);
    ToMinute(kMinute);
    alone = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  const WindSchedule aloneWind = probe.wind;
  Record("played.wbreplay", [&] {
    Game::Click(kManualWind);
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
  ASSERT_EQ(WriteWindSchedule(probe.wind), WriteWindSchedule(aloneWind))
      << "only the orders may tell the games apart";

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

// The same fire's wind is the game's own as the schedule gives it, minute by minute, whatever
// AUTO draws on the way, and the panel's AUTO or MANUAL as the schedule's modes set it.
TEST_F(SameFireTest, ItsWindIsTheGamesOwn) {
  constexpr long kMinute = 30;
  const auto schedule = [&](const std::string& name, const std::string& text) {
    std::ofstream(In(name)) << text;
    return " --wind-schedule " + In(name);
  };
  const std::string minutes = " --minutes " + std::to_string(kMinute);
  // The runner's own wind at each minute since GO.
  const auto windByMinute = [](const Result& run) {
    std::vector<std::string> winds;
    std::istringstream words(run.Figure("same fire wind by minute"));
    for (std::string wind; std::getline(words, wind, ',');) {
      if (wind.starts_with(" ")) wind.erase(0, 1);
      if (!wind.empty()) winds.push_back(wind);
    }
    return winds;
  };

  Figures automatic;
  Record("auto.wbreplay", [&] {
    Game::RandomFires(2);
    ToMinute(kMinute);
    automatic = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  const IndexedImage autoScreen = probe.drawn;
  const WindChange atGo = probe.wind.changes.front();
  const std::string goWind =
      std::to_string(atGo.speed) + " " + std::string(kFrom[atGo.direction]) + "\n";
  EXPECT_EQ(SameFire("--same-fire " + In("auto.wbreplay") + minutes + Wind("own.wind")), automatic);
  // Another wind than the game's is blown as given, held through AUTO's draws.
  const Result alien =
      Run("--same-fire " + In("auto.wbreplay") + minutes +
          schedule("alien.wind", "WILDBLAZE WIND 1\nthen fixed\n0 " + goWind + "5 60 E\n"));
  ASSERT_EQ(alien.exitCode, 0) << alien.err;
  EXPECT_NE(alien.Figure("same fire acres burned"), automatic.acres);
  const std::vector<std::string> alienWind = windByMinute(alien);
  ASSERT_EQ(alienWind.size(), static_cast<size_t>(kMinute) + 1) << alien.out;
  for (long m = 5; m <= kMinute; ++m) EXPECT_EQ(alienWind[m], "60 E AUTO") << "at minute " << m;
  // A switch in the minute of GO, before the status bar counted another, holds from GO on.
  const Result fromGo =
      Run("--same-fire " + In("auto.wbreplay") + minutes +
          schedule("go.wind", "WILDBLAZE WIND 1\nthen fixed\n0 " + goWind + "0 MANUAL\n"));
  ASSERT_EQ(fromGo.exitCode, 0) << fromGo.err;
  const std::vector<std::string> fromGoWind = windByMinute(fromGo);
  ASSERT_EQ(fromGoWind.size(), static_cast<size_t>(kMinute) + 1) << fromGo.out;
  const std::string goManual = goWind.substr(0, goWind.size() - 1) + " MANUAL";
  for (long m = 0; m <= kMinute; ++m) EXPECT_EQ(fromGoWind[m], goManual) << "at minute " << m;

  Figures manual;
  std::string windAtEnd;
  Record("manual.wbreplay", [&] {
    Game::Click(kManualWind);
    Game::RandomFires(2);
    ToMinute(kMinute);
    manual = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
    windAtEnd = std::to_string(game.windSpeed) + " knots from " + kFrom[game.windDirection & 7];
  });
  const WindChange manualAtGo = probe.wind.changes.front();
  const std::string manualWind =
      std::to_string(manualAtGo.speed) + " " + std::string(kFrom[manualAtGo.direction]);
  const std::string replay = "--same-fire " + In("manual.wbreplay") + minutes;
  const Result kept =
      Run(replay + schedule("kept.wind", "WILDBLAZE WIND 1\nthen fixed\n0 " + manualWind + "\n"));
  EXPECT_EQ(
      (Figures{kept.Figure("same fire acres burned"), kept.Figure("same fire structures lost")}),
      manual);
  EXPECT_EQ(kept.Figure("same fire wind at the end"), windAtEnd);
  const Result set = Run(replay + schedule("set.wind", "WILDBLAZE WIND 1\nthen fixed\n0 " +
                                                           manualWind + "\n10 45 SE\n"));
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.Figure("same fire wind at the end"), "45 knots from SE");
  EXPECT_NE(set.Figure("same fire acres burned"), manual.acres);
  // AUTO again from minute 12, as the player set it: the panel says so, and the wind is still
  // the game's, never one AUTO drew.
  const Result thenAuto =
      Run(replay +
          schedule("auto.wind", "WILDBLAZE WIND 1\nthen auto\n0 " + manualWind + "\n12 AUTO\n") +
          " --png " + In("auto.png"));
  ASSERT_EQ(thenAuto.exitCode, 0) << thenAuto.err;
  const std::vector<std::string> modeWind = windByMinute(thenAuto);
  ASSERT_EQ(modeWind.size(), static_cast<size_t>(kMinute) + 1) << thenAuto.out;
  for (long m = 0; m <= kMinute; ++m) {
    EXPECT_EQ(modeWind[m], manualWind + (m < 12 ? " MANUAL" : " AUTO")) << "at minute " << m;
  }
  // Its panel shows AUTO lit and MANUAL not, as a game in AUTO draws them: the wind speed box
  // below its speed, the two mode buttons.
  IndexedImage scar;
  ASSERT_TRUE(ReadIndexedPng(In("auto.png"), scar));
  ASSERT_EQ(scar.pixels.size(), autoScreen.pixels.size());
  int differ = 0;
  for (int y = 303; y <= 325; ++y) {
    for (int x = 0; x <= 86; ++x) {
      const size_t i = static_cast<size_t>(y) * scar.width + x;
      differ += scar.colours[scar.pixels[i]] != autoScreen.colours[autoScreen.pixels[i]];
    }
  }
  EXPECT_EQ(differ, 0) << "the panel does not show the mode the player set";
}

// A replay that cannot give the same fire is said in one line and nothing is burned; among the
// runs of other draws it is said in its place and the runs stand.
TEST_F(SameFireTest, AReplayThatCannotGiveItIsSaidAndTheRunsStandWithoutIt) {
  Record("game.wbreplay", [] {
    Game::RandomFires(1);
    ToMinute(3);
  });
  Record("no-go.wbreplay", [] {
    Game::Click(kStart);
    Game::Click(kFires);
  });
  // GO held down, and its replay cut before the button came up.
  Record("held.wbreplay", [] {
    Game::Click(kStart);
    Game::Click(kFires);
    Game::Click(kRandom);
    ASSERT_TRUE(Game::WaitFor([] { return game.firesPlaced; }, 30 * kSecond));
    HoldGo(2 * kSecond);
  });
  {
    Replay held;
    std::string error;
    ASSERT_TRUE(ReadReplayFile(In("held.wbreplay"), held, error)) << error;
    const auto release = std::find_if(held.inputs.begin(), held.inputs.end(), [&](auto& input) {
      return input.machineMicros > probe.goMicros && input.event.kind == InputKind::Button;
    });
    ASSERT_NE(release, held.inputs.end());
    held.inputs.erase(release, held.inputs.end());
    const std::vector<uint8_t> cut = SerializeReplay(held);
    std::ofstream(In("held-cut.wbreplay"), std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
  }
  const std::string bytes = ReadAll(In("game.wbreplay"));
  std::ofstream(In("cut.wbreplay"), std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  std::ofstream(In("noise.wbreplay"), std::ios::binary) << "WILDBLAZE REPLAY but nothing more";
  fs::create_directories(In("other"));
  fs::copy_file(testing_support::DataFolder() + "/fmap.dat", In("other/fmap.dat"));
  {
    std::fstream map(In("other/fmap.dat"), std::ios::binary | std::ios::in | std::ios::out);
    map.seekp(1000);
    map.put('\x55');
  }
  const struct {
    std::string arguments;
    std::string said;
  } kCases[] = {
      {"--same-fire " + In("none.wbreplay"), "the game's replay cannot be read: "},
      {"--same-fire " + In("noise.wbreplay"), "the game's replay cannot be read: "},
      {"--same-fire " + In("cut.wbreplay"), "the game's replay cannot be read: "},
      {"--same-fire " + In("no-go.wbreplay"), "the game's replay does not reach GO"},
      {"--same-fire " + In("held-cut.wbreplay"),
       "the game's replay ends before GO's button came up"},
      {"--same-fire " + In("game.wbreplay") + " --data " + In("other"),
       "the game's files have changed since: "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    const std::string map =
        c.arguments.find("--data") != std::string::npos ? In("other/fmap.dat") : "";
    const Result alone = map.empty() ? Run(c.arguments) : RunOn(map, c.arguments);
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_TRUE(alone.err.starts_with("fire_runner: no same fire: " + c.said)) << alone.err;
    EXPECT_EQ(std::count(alone.err.begin(), alone.err.end(), '\n'), 1) << alone.err;
    EXPECT_EQ(alone.out, "");

    const std::string runs = c.arguments + " --fire 300,180 --minutes 3 --ensemble 3";
    const Result among = map.empty() ? Run(runs) : RunOn(map, runs);
    EXPECT_EQ(among.exitCode, 0) << among.err;
    EXPECT_EQ(among.Figure("runs"), "3");
    EXPECT_TRUE(among.Figure("no same fire").starts_with(c.said)) << among.out;
  }
  // And given well, among the runs, it is the one burned alone.
  const Result alone = Run("--same-fire " + In("game.wbreplay") + " --minutes 3");
  const Result among =
      Run("--same-fire " + In("game.wbreplay") + " --fire 300,180 --minutes 3 --ensemble 3");
  ASSERT_EQ(among.exitCode, 0) << among.err;
  EXPECT_EQ(among.Figure("same fire acres burned"), alone.Figure("same fire acres burned"));
  EXPECT_EQ(among.Figure("same fire structures lost"), alone.Figure("same fire structures lost"));
  // And into the report they fill in.
  std::ofstream(In("report.html")) << "<!-- what-if --><section id=\"what-if\" class=\"pending\">"
                                      "waiting</section><!-- /what-if -->\n";
  const Result report =
      Run("--same-fire " + In("game.wbreplay") +
          " --fire 300,180 --minutes 3 --ensemble 3 --played 1,0 --what-if " + In("report.html"));
  ASSERT_EQ(report.exitCode, 0) << report.err;
  EXPECT_NE(
      ReadAll(In("report.html"))
          .find("<td id=\"same-fire-acres\">" + alone.Figure("same fire acres burned") + "</td>"),
      std::string::npos);
}

// A game played on a map of its own (--map) is burned again on that map, with the rest of its
// files from the data folder.
TEST_F(SameFireTest, AGameOnAMapOfItsOwn) {
  fs::copy_file(testing_support::DataFolder() + "/fmap.dat", In("mine.dat"));
  {
    // A lake more in the middle of the map.
    std::fstream map(In("mine.dat"), std::ios::binary | std::ios::in | std::ios::out);
    map.seekp(18000);
    for (int i = 0; i < 40; ++i) map.put('\x11');
  }
  SetDataFileInPlace(kMapFileName, In("mine.dat"));
  Figures atMinute;
  Record("mine.wbreplay", [&] {
    Game::RandomFires(2);
    ToMinute(20);
    atMinute = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  SetDataFileInPlace(kMapFileName, "");
  const Result run = RunOn(In("mine.dat"), "--same-fire " + In("mine.wbreplay") + " --data " +
                                               testing_support::DataFolder() + " --minutes 20");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(
      (Figures{run.Figure("same fire acres burned"), run.Figure("same fire structures lost")}),
      atMinute);
}

// A game continued, or taken over from its replay, is recorded whole, the part played before
// and the part after: its same fire is the one its first part started.
TEST_F(SameFireTest, AGameTakenOverBurnsAsTheGameItWentOnFrom) {
  Figures atMinute;
  Record("game.wbreplay", [&] {
    Game::RandomFires(2);
    ToMinute(12);
    atMinute = {std::to_string(game.acresBurned), std::to_string(game.structuresLost)};
  });
  Replay replay;
  std::string error;
  ASSERT_TRUE(ReadReplayFile(In("game.wbreplay"), replay, error)) << error;
  ASSERT_GT(replay.inputs.size(), 2u);
  replay.format = kReplayFormatFromState;
  replay.takenOver = true;
  replay.takenOverPoint = replay.inputs[replay.inputs.size() - 2].point;
  replay.takenOverClock = {1, 0, 11};
  const std::vector<uint8_t> bytes = SerializeReplay(replay);
  std::ofstream(In("taken.wbreplay"), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(ReadReplayFile(In("taken.wbreplay"), replay, error)) << error;
  ASSERT_TRUE(replay.takenOver);
  EXPECT_EQ(SameFire("--same-fire " + In("taken.wbreplay") + " --minutes 12"), atMinute);
}

}  // namespace
