// Playing a replay back: its input at its points, its machine, and the verdict of its end.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "machine/clock.h"
#include "machine/machine_time.h"
#include "session/replay.h"
#include "session/replay_internal.h"

using namespace replay_internal;

namespace {

struct Player {
  bool active = false;
  Replay replay;
  size_t next = 0;
  size_t nextMinute = 0;
  std::string wentAnotherWay;
};

Player player;

}  // namespace

namespace replay_internal {

void ResetPlayer() {
  player = Player{};
}

void CheckMinute(const RecordedMinute& now) {
  const GameClock& clock = now.clock;
  if (!player.active || !player.replay.minutesRecorded || !player.wentAnotherWay.empty()) return;
  const std::vector<RecordedMinute>& minutes = player.replay.minutes;
  const std::string at = "the replay went another way at " + ClockText(clock) + " simulated: ";
  if (player.nextMinute >= minutes.size()) {
    // A cut replay's recording may have been killed before it wrote this minute.
    if (!player.replay.cut) player.wentAnotherWay = at + "its recording had ended by then";
    return;
  }
  const RecordedMinute& recorded = minutes[player.nextMinute++];
  if (recorded.clock != clock) {
    player.wentAnotherWay = at + "its recording counted " + ClockText(recorded.clock) + " here";
  } else if (recorded.point != now.point || recorded.machineMicros != now.machineMicros) {
    char when[96];
    std::snprintf(when, sizeof when, "the minute came at %.6f s of machine time, not at %.6f s",
                  static_cast<double>(now.machineMicros) / 1e6,
                  static_cast<double>(recorded.machineMicros) / 1e6);
    player.wentAnotherWay = at + when;
  } else if (recorded.stateDigest != now.stateDigest) {
    player.wentAnotherWay = at + "the game is not as it was recorded";
  }
}

}  // namespace replay_internal

void StartReplay(Replay replay) {
  player = Player{};
  player.active = true;
  player.replay = std::move(replay);
  // The machine as the recording's was just after its power-on: time 0, its speed, and its
  // tick count started by one read of the clock, whatever speed this host powered on with.
  PowerOnMachineTime();
  SetClockReadsPerSecond(player.replay.clockReadsPerSecond);
  StartBiosClockAt(player.replay.timeOfDayMicros);
  if (player.replay.seeded) {
    HoldDosTime(player.replay.seed);
  } else {
    ReleaseDosTime();
  }
}

void SetReplayEnvironment(const Replay& replay) {
  if (replay.soundCard) {
    setenv("BLASTER", replay.blaster.c_str(), 1);
  } else {
    unsetenv("BLASTER");
  }
}

bool Replaying() {
  return player.active;
}

void DeliverReplayedInput() {
  // Taken over: the devices drive the machine now.
  if (!player.active) return;
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  // Where a cut replay stops, what its recording kept of that point may be only part of it.
  if (ReplayCutHere()) return;
  while (player.next < inputs.size() && inputs[player.next].point <= Point()) {
    ApplyToDrivers(inputs[player.next].event);
    ++player.next;
  }
}

bool ReplayInputDueHere(uint64_t& machineMicros) {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  if (!player.active || ReplayCutHere() || player.next >= inputs.size() ||
      inputs[player.next].point > Point())
    return false;
  machineMicros = inputs[player.next].machineMicros;
  return true;
}

const Replay& CurrentReplay() {
  return player.replay;
}

bool ReplayEndedAsRecorded(int exitCode) {
  const Replay& replay = player.replay;
  return exitCode == replay.exitCode && Point() == replay.endPoint &&
         MachineMicros() == replay.endMicros && ScreenDigest() == replay.screenDigest &&
         StateDigest() == replay.stateDigest;
}

bool ReplayWentAnotherWay(std::string& why) {
  if (!player.active || player.wentAnotherWay.empty()) return false;
  why = player.wentAnotherWay;
  return true;
}

bool ReplayCutHere() {
  return player.active && player.replay.cut && Point() >= player.replay.endPoint;
}

ReplayVerdict ReplayVerdictOf(const ReplayEndingSeen& seen, const Replay& recorded) {
  switch (seen.ending) {
    case ReplayEnding::ProgramEnded:
      if (seen.asRecorded) {
        return {ReplayVerdictKind::AsRecorded, "it ended as its recording did", seen.exitCode};
      }
      // The recording's own digests, without the line's "digest: ".
      return {ReplayVerdictKind::WentAnotherWay,
              "the replay went another way: it ended unlike its recording (" +
                  DigestLine(recorded.screenDigest, recorded.stateDigest).substr(8) + ")",
              2};
    case ReplayEnding::MinuteDiffered:
      return {ReplayVerdictKind::WentAnotherWay, seen.why, 2};
    case ReplayEnding::CutReached:
      return {ReplayVerdictKind::Cut,
              "the replay ends here, where its recording was cut: its game was killed, or the "
              "file broken off",
              kExitReplayCut};
    case ReplayEnding::PastRecordedEnd:
      break;
  }
  return {ReplayVerdictKind::WentAnotherWay,
          "the replay went another way: the game did not end where its recording did", 2};
}

bool ReplayVerdictHere(ReplayVerdict& verdict) {
  if (!player.active) return false;
  ReplayEndingSeen seen;
  if (ReplayWentAnotherWay(seen.why)) {
    seen.ending = ReplayEnding::MinuteDiffered;
  } else if (ReplayCutHere()) {
    seen.ending = ReplayEnding::CutReached;
  } else if (Point() > player.replay.endPoint) {
    seen.ending = ReplayEnding::PastRecordedEnd;
  } else {
    return false;
  }
  verdict = ReplayVerdictOf(seen, player.replay);
  return true;
}

ReplayVerdict ReplayVerdictAtExit(int exitCode) {
  ReplayEndingSeen seen;
  seen.exitCode = exitCode;
  seen.asRecorded = ReplayEndedAsRecorded(exitCode);
  return ReplayVerdictOf(seen, player.replay);
}

std::string ClockText(const GameClock& clock) {
  char text[32];
  std::snprintf(text, sizeof text, "%d:%02d", clock.hour, clock.minute);
  return clock.day > 1 ? "day " + std::to_string(clock.day) + " " + text : text;
}

std::string DigestLine(uint64_t screenDigest, uint64_t stateDigest) {
  char line[64];
  std::snprintf(line, sizeof line, "digest: screen %016llx state %016llx",
                static_cast<unsigned long long>(screenDigest),
                static_cast<unsigned long long>(stateDigest));
  return line;
}

void ReplayPump() {
  BeginInputPoint();
  DeliverReplayedInput();
}

void ReplayWaitUntil(uint64_t deadlineMicros) {
  BeginInputPoint();
  PassMachineTimeTo(deadlineMicros);
  DeliverReplayedInput();
}

void ReplayWaitForInput(uint64_t deadlineMicros) {
  BeginInputPoint();
  uint64_t arrival = deadlineMicros;
  if (ReplayInputDueHere(arrival)) arrival = std::min(arrival, deadlineMicros);
  PassMachineTimeTo(arrival);
  DeliverReplayedInput();
}

void ReplayResumeAfter(uint64_t at) {
  const std::vector<RecordedInput>& inputs = player.replay.inputs;
  const std::vector<RecordedMinute>& minutes = player.replay.minutes;
  // The state put in place has had every event up to its point, and counted every minute.
  player.next = static_cast<size_t>(
      std::partition_point(inputs.begin(), inputs.end(),
                           [at](const RecordedInput& input) { return input.point <= at; }) -
      inputs.begin());
  player.nextMinute = static_cast<size_t>(
      std::partition_point(minutes.begin(), minutes.end(),
                           [at](const RecordedMinute& minute) { return minute.point <= at; }) -
      minutes.begin());
  // A game gone another way after this moment has not gone yet: it is checked again from here.
  player.wentAnotherWay.clear();
}

void StopReplay() {
  // The replay stays what CurrentReplay gives (a recording taken over begins with it).
  player.active = false;
}
