// Records the golden replays: a few whole games scripted on the headless host, and their digests.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "replay_minutes.h"
#include "scripted_game.h"
#include "session/replay.h"

namespace {

constexpr const char* kUsage = R"(usage: make_golden_replays OUT-FOLDER
       make_golden_replays --one-hour FILE

Plays the golden games on the headless host in the current folder (run it in data/) and writes
each as OUT-FOLDER/NAME.wbreplay, then OUT-FOLDER/digests.txt with the line
`wildblaze --replay NAME.wbreplay --headless` must print for each.

With --one-hour FILE it records only the hour-long game the replay benchmark plays
(bench/replay_speed.sh) into FILE.

Run it only when the game is meant to play differently: then review what changed, and commit
the replays and digests.txt together:
  cd data && ../build/make_golden_replays ../tests/replays
It writes the format this build writes. The copies in format1/, format2/ and format3/ are files
as earlier builds wrote them, with digests.txt of their own: it never makes them again.
)";

using namespace scripted;

// Grass well inside the map, south-east of the crews' start, that burns for a good while.
constexpr Point kFireSpot = {300, 180};

void CrewsAndTanker() {
  Game::OneFireAt(kFireSpot);
  Game::Wait(20 * kSecond);
  const Point crew = {game.unitX[1], game.unitY[1]};
  const Point offRoad = Game::CrewGroundNear(crew.x + 8, crew.y + 8);
  Game::CutFireLine(1, offRoad, Game::CrewGroundNear(offRoad.x + 60, offRoad.y + 40));
  Game::TankerDrop({kFireSpot.x - 20, kFireSpot.y - 10}, {kFireSpot.x + 20, kFireSpot.y + 10});
  Game::Wait(90 * kSecond);
}

void Wind() {
  Game::Click(kManualWind);
  Game::Click(kFromNorth);
  for (int i = 0; i < 3; ++i) Game::Click(kSpeedUp);
  Game::RandomFires(2);
  Game::Wait(30 * kSecond);
  Game::Click(kFromSouthEast);
  for (int i = 0; i < 5; ++i) Game::Click(kSpeedDown);
  Game::Wait(30 * kSecond);
  Game::Click(kAutoWind);
  Game::Wait(60 * kSecond);
}

void NewThenSecondGame() {
  Game::RandomFires(1);
  Game::Wait(20 * kSecond);
  Game::Click(kStop);
  Game::Click(kNew);
  Game::Click(kYes);
  if (game.simulationStarted) throw ScriptBroken("NEW did not start a new simulation");
  Game::RandomFires(3);
  Game::Wait(30 * kSecond);
}

void FireBurnsOut() {
  // Wet ground and a still wind: the fire dies by itself within minutes.
  Game::Click(kManualWind);
  for (int i = 0; i < 60; ++i) Game::Click(kSpeedDown);
  Game::OneFireAt({210, 300});
  if (!Game::WaitFor([] { return game.fireOut; }, 1800 * kSecond)) {
    throw ScriptBroken("the fire never went out");
  }
  Game::Wait(2 * kSecond);
}

// About an hour of machine time: fires burning under the automatic wind, an order now and then,
// and a new simulation whenever the fire is out. The replay benchmark plays it.
void OneHour() {
  Game::RandomFires(3);
  const uint64_t end = headless::Now() + 3600 * kSecond;
  for (int order = 0; headless::Now() < end; ++order) {
    Game::Wait(std::min<uint64_t>(100 * kSecond, end - headless::Now()));
    if (game.fireOut) {
      Game::Click(kNew);
      Game::Click(kYes);
      Game::RandomFires(3);
      continue;
    }
    const int tanker = kFirstTanker;
    if (order % 4 == 1 && !game.tankerFlying[tanker] && game.refuelMinutes[tanker] == 0 &&
        !game.unitLost[tanker]) {
      const Point fire = {game.fireStarts[1].x, game.fireStarts[1].y};
      Game::TankerDrop({fire.x - 20, fire.y}, {fire.x + 20, fire.y});
    } else if (order % 4 == 3) {
      Game::Click(kStop);
      Game::Wait(5 * kSecond);
      Game::Click(kResume);
    } else {
      Game::Click(order % 2 == 0 ? kCrew[1 + order / 2 % 4] : kWind);
    }
  }
}

struct Golden {
  const char* name;
  void (*play)();
  Machine machine;
};

const Golden kOneHour = {"one_hour", OneHour, {}};

const Golden kGames[] = {
    {"crews_and_tanker", CrewsAndTanker, {}},
    {"wind", Wind, {.timeOfDayMicros = 14ull * 3600 * kSecond + 123456}},
    {"new_then_second_game", NewThenSecondGame, {.microsPerClockRead = 50}},
    {"fire_burns_out", FireBurnsOut, {.timeOfDayMicros = 23ull * 3600 * kSecond}},
};

int Record(const Golden& golden, const std::string& path) {
  try {
    // Each simulated minute is kept, as the game's own recordings keep them.
    ListenForReplayMinutes();
    Game recording(path, golden.machine);
    golden.play();
    const headless::ProgramEnded ended = Game::Quit();
    if (ended.exitCode != 0) throw ScriptBroken("the game ended with " + ended.output);
  } catch (const std::exception& broken) {
    std::fprintf(stderr, "make_golden_replays: %s: %s\n", golden.name, broken.what());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc != 2 || argv[1][0] == '-') && !(argc == 3 && std::string(argv[1]) == "--one-hour")) {
    std::fputs(kUsage, argc == 2 && std::string(argv[1]) == "--help" ? stdout : stderr);
    return argc == 2 && std::string(argv[1]) == "--help" ? 0 : 2;
  }
  if (argc == 3 && std::string(argv[1]) == "--one-hour") {
    unsetenv("BLASTER");
    return Record(kOneHour, argv[2]);
  }
  const std::string folder = argv[1];
  // No sound card: the windowless replay plays no sound, so a game with sounds would not
  // replay there as it was recorded.
  unsetenv("BLASTER");
  std::vector<std::string> lines;
  for (const Golden& golden : kGames) {
    const std::string path = folder + "/" + golden.name + ".wbreplay";
    // Each game in a process of its own, as the game itself always runs: what one game leaves
    // behind in the machine (its random generator, for one) must not reach the next.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) _exit(Record(golden, path));
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return 1;
    }
    Replay replay;
    std::string error;
    if (!ReadReplayFile(path, replay, error)) {
      std::fprintf(stderr, "make_golden_replays: %s\n", error.c_str());
      return 1;
    }
    char line[128];
    std::snprintf(line, sizeof line, "%s.wbreplay digest: screen %016llx state %016llx",
                  golden.name, static_cast<unsigned long long>(replay.screenDigest),
                  static_cast<unsigned long long>(replay.stateDigest));
    lines.push_back(line);
    std::printf("%s: %zu inputs, %.1f s of machine time\n", path.c_str(), replay.inputs.size(),
                static_cast<double>(replay.endMicros) / kSecond);
  }
  std::ofstream digests(folder + "/digests.txt");
  digests << "# What `wildblaze --replay FILE --headless`, run in data/, prints for each golden\n"
             "# replay. A changed line is a change of the game's behaviour: when it is meant,\n"
             "# make them again with tools/make_golden_replays (see its --help) and commit both.\n";
  for (const std::string& line : lines) digests << line << "\n";
  return digests.good() ? 0 : 1;
}
