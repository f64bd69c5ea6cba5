// Saves, continuing a kept game, and seeking in and taking over a replay, done at rests.
//
// Every move here waits for the program's next rest (machine/machine_state.h): between two
// passes of the main loop, where no wait of the game is half done, a state can be taken and
// another put in place, and the next pass runs from it as if it had always been there.
//
// Continuing plays the kept replay at full speed and hands the game over at the last rest it was
// in play (after GO, no question asked, no button held): a game left by EXIT, NEW, Ctrl-Q, the
// close button or a signal goes back to the moment before the player left. That moment is known
// only once the replay has run out, so a state is kept at each rest in play after a button or a
// key and every few minutes; when the replay runs out, the last kept one is put back and the
// replay played on from it to that last rest in play.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "machine/clock.h"
#include "machine/input_file.h"
#include "machine/machine_state.h"
#include "machine/machine_time.h"
#include "machine/video.h"
#include "session/checkpoint_cache.h"
#include "session/host_session.h"
#include "session/host_session_internal.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/save_file.h"
#include "session/screenshot.h"

using namespace session_internal;

namespace {

// A checkpoint of a watched replay every so many simulated minutes: a one-hour game keeps 12.
constexpr uint32_t kCheckpointMinutes = 5;
// At most so many (a state is about 150 kB).
constexpr size_t kMostCheckpoints = 48;
// A save asked for while the game is not in play waits this long in machine time for it (a
// button held), then is refused.
constexpr uint64_t kSaveWaitMicros = 1000000;
// Playing at full speed, the picture is shown this often, and the layer says how far it is.
constexpr uint64_t kFullSpeedShownMicros = 100000;
constexpr uint64_t kFullSpeedSaidMicros = 1000000;

struct Kept {
  uint64_t point = 0;
  uint32_t minute = 0;
  uint64_t due = 0;  // which checkpoint due it was, from the first
  std::vector<uint8_t> state;
};

struct Moves {
  bool installed = false;
  bool (*clock)(GameClock&) = nullptr;
  void (*watcher)(GameMove) = nullptr;

  // A state the program starts from (a save loaded with --load, a replay that starts from one),
  // put in place at the first rest.
  bool startsFromState = false;
  std::vector<uint8_t> startState;
  bool startLoaded = false;  // a save: the recording starts from it
  std::string startName;

  // Requests of the player, done at the next rest.
  int saveSlot = 0;
  uint64_t saveAskedAt = 0;
  int loadSlot = 0;
  bool takeOver = false;

  // A replay watched: checkpoints, the hold, the seek.
  std::vector<Kept> checkpoints;
  // Those kept for it by earlier runs (session/checkpoint_cache.h).
  std::vector<Kept> cached;
  uint64_t dueCount = 0, duePoint = 0, dueStride = 1;
  uint32_t dueMinute = 0;
  bool paused = false;
  bool seekAsked = false;
  uint32_t seekMinute = 0;
  bool seeking = false;
  uint64_t seekPoint = 0;
  bool holdOnArrival = true;
  // --at with a windowless replay: the digest there, and the program ends.
  bool endOnArrival = false;

  // Continuing.
  bool continuing = false;
  Replay begun;  // the kept game as its file holds it
  bool returning = false;
  bool finishAsked = false;
  bool inPlaySeen = false;
  uint64_t lastInPlayPoint = 0;
  Kept kept;
  bool keptAny = false;
  size_t inputsSeen = 0;
  bool eventSinceKept = false;
  uint64_t shownAt = 0, saidAt = 0;

  // The game handed over from a replay (continued, or taken over), and where.
  bool handedOver = false;
  bool wasContinued = false;
  GameClock handedOverAt;

  // The files this run's earlier games were recorded into: a game loaded over one is never
  // recorded over its file.
  std::vector<std::string> recordedBefore;

  // The title's offer, looked for once.
  bool offerLooked = false;
  ContinueOffer offer;
};

Moves moves;

// Another game from here on (loaded, taken over, handed over): its points count from elsewhere.
void ForgetCheckpoints() {
  moves.checkpoints.clear();
  moves.cached.clear();
  moves.dueCount = moves.duePoint = 0;
  moves.dueStride = 1;
  moves.dueMinute = 0;
}

void Notify(GameMove move) {
  if (moves.watcher != nullptr) moves.watcher(move);
}

bool ClockNow(GameClock& clock) {
  return moves.clock != nullptr && moves.clock(clock);
}

// Simulated minutes since GO, as the status bar counts them.
uint32_t MinuteOf(const GameClock& clock) {
  const uint32_t day = clock.day > 0 ? clock.day - 1u : 0u;
  return day * 24 * 60 + clock.hour * 60u + clock.minute;
}

GameClock ClockOf(uint32_t minute) {
  GameClock clock;
  clock.day = static_cast<uint8_t>(minute / (24 * 60) + 1);
  clock.hour = static_cast<uint8_t>(minute / 60 % 24);
  clock.minute = static_cast<uint8_t>(minute % 60);
  return clock;
}

uint32_t MinuteNow() {
  GameClock clock;
  return ClockNow(clock) ? MinuteOf(clock) : 0;
}

uint32_t LastMinuteOf(const Replay& replay) {
  uint32_t last = 0;
  for (const RecordedMinute& minute : replay.minutes) last = std::max(last, MinuteOf(minute.clock));
  return last;
}

std::string LocalTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The state in place of the game's: the picture is shown afresh and real time follows the
// machine's time from here.
bool PutInPlace(const std::vector<uint8_t>& state, std::string& why) {
  if (!RestoreMachineState(state, why)) return false;
  videoChanged = true;
  Reanchor();
  return true;
}

// A save fits this build and these data files, or why not.
bool SaveFits(const SavedGame& save, const std::string& name, std::string& why) {
  if (save.gameVersion != kGameVersion) {
    why = name + " is a save of " + save.gameVersion + ", this is " + kGameVersion;
    return false;
  }
  const std::vector<DataFileDigest> files = DigestDataFiles();
  for (const DataFileDigest& saved : save.files) {
    const auto same = std::find(files.begin(), files.end(), saved);
    if (same == files.end()) {
      why = name + " was saved with another " + saved.name + " than the one here";
      return false;
    }
  }
  return true;
}

// The machine's environment as the save's was.
void TakeEnvironmentOf(const SavedGame& save) {
  if (save.soundCard) {
    setenv("BLASTER", save.blaster.c_str(), 1);
  } else {
    unsetenv("BLASTER");
  }
  if (save.clockReadsPerSecond != 0) SetClockReadsPerSecond(save.clockReadsPerSecond);
}

// The recording of a game that goes on from another's replay, or from a state: where the host
// wants it, else the file asked for, else a new one among the kept games.
void RecordOnFrom(const Replay* begun, uint64_t point, const std::vector<uint8_t>* state) {
  std::string error;
  const LaunchSettings& settings = Settings();
  std::string path = Backend().RecordingFromPath();
  if (path.empty()) path = settings.recordPath;
  bool started = false;
  const bool taken = std::find(moves.recordedBefore.begin(), moves.recordedBefore.end(), path) !=
                     moves.recordedBefore.end();
  if (!path.empty() && taken) {
    // --record FILE holds the game left: this one goes beside it, FILE-2 ...
    const std::filesystem::path asked(path);
    const std::string folder = asked.has_parent_path() ? asked.parent_path().string() : ".";
    const std::string stem = asked.stem().string();
    started = begun != nullptr ? StartRecordingFromNew(*begun, point, folder, stem, error)
                               : StartRecordingFromStateNew(*state, folder, stem, error);
  } else if (!path.empty()) {
    started = begun != nullptr ? StartRecordingFrom(*begun, point, path, error)
                               : StartRecordingFromState(*state, path, error);
  } else {
    const std::string& folder =
        !settings.replayFolder.empty() ? settings.replayFolder : settings.takenOverFolder;
    if (folder.empty()) return;
    if (!MakeFolder(folder, error)) {
      SayNotRecorded(error);
      return;
    }
    // Room for this game among the last ones kept, the oldest going first; but a kept game
    // being continued stays, whichever it is (the next game's room takes it).
    if (!moves.continuing) KeepNewest(folder, ".wbreplay", kKeptReplays - 1);
    started = begun != nullptr ? StartRecordingFromNew(*begun, point, folder, ReplayStem(), error)
                               : StartRecordingFromStateNew(*state, folder, ReplayStem(), error);
  }
  if (!started) SayNotRecorded(error);
}

// --- The state the program starts from ---

void PutStartStateInPlace() {
  moves.startsFromState = false;
  std::string why;
  if (!PutInPlace(moves.startState, why)) {
    SayReplayLine(moves.startName + " cannot be put in place: " + why);
    EndHere(2, "");
  }
  if (Replaying()) {
    ReplayResumeAfter(InputPoint());
  } else if (moves.startLoaded) {
    RecordOnFrom(nullptr, 0, &moves.startState);
    GameClock clock;
    SayOnScreen("loaded " + moves.startName +
                (ClockNow(clock) ? " at " + ClockText(clock) + " simulated" : ""));
  }
  moves.startState.clear();
  Notify(GameMove::StartedFromState);
}

// --- Saves ---

void SaveAtRest() {
  const int slot = moves.saveSlot;
  if (!ProgramInPlay()) {
    if (MachineMicros() - moves.saveAskedAt < kSaveWaitMicros) return;
    moves.saveSlot = 0;
    SayOnScreen(MinuteNow() == 0 ? "not saved: nothing to save before GO"
                                 : "not saved: the game waits for an answer");
    return;
  }
  moves.saveSlot = 0;
  SavedGame save;
  save.gameVersion = kGameVersion;
  save.savedAt = LocalTimeText(std::time(nullptr));
  ClockNow(save.clock);
  save.clockReadsPerSecond = ClockReadsPerSecond();
  const char* blaster = std::getenv("BLASTER");
  save.soundCard = blaster != nullptr;
  save.blaster = blaster != nullptr ? blaster : "";
  save.files = DigestDataFiles();
  save.state = SaveMachineState();
  save.stateDigest = MachineStateDigest(save.state);
  std::string error;
  if (!Backend().WriteSaveSlot(slot, SerializeSave(save), error)) {
    SayOnScreen("not saved: " + error);
    return;
  }
  SayOnScreen("saved in slot " + std::to_string(slot) + " at " + ClockText(save.clock) +
              " simulated");
  Notify(GameMove::Saved);
}

// A slot's save read and checked; false and why (empty: nothing in it).
bool ReadSlot(int slot, SavedGame& save, std::string& why) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!Backend().ReadSaveSlot(slot, bytes, error)) {
    why = error.empty() ? "slot " + std::to_string(slot) + " is empty" : error;
    return false;
  }
  const std::string name = "slot " + std::to_string(slot);
  return ParseSave(bytes, name, save, why) && SaveFits(save, name, why);
}

void LoadAtRest() {
  const int slot = moves.loadSlot;
  moves.loadSlot = 0;
  SavedGame save;
  std::string why;
  if (!ReadSlot(slot, save, why)) {
    SayOnScreen("not loaded: " + why);
    return;
  }
  // The save is put in place once to be sure it can be; then the game as it stands is put back
  // for its recording to be left where the player left it, and the save comes in its place.
  const std::vector<uint8_t> before = SaveMachineState();
  if (!RestoreMachineState(save.state, why)) {
    SayOnScreen("not loaded: slot " + std::to_string(slot) + ": " + why);
    return;
  }
  std::string ignored;
  RestoreMachineState(before, ignored);
  if (Recording()) moves.recordedBefore.push_back(RecordingPath());
  LeaveRecording();
  ForgetCheckpoints();
  if (Replaying()) {
    StopReplay();
    moves.paused = moves.seeking = moves.seekAsked = false;
  }
  SetMode(SessionMode::Live);
  Backend().ShowTitle();
  TakeEnvironmentOf(save);
  PutInPlace(save.state, ignored);
  RecordOnFrom(nullptr, 0, &save.state);
  SayOnScreen("loaded slot " + std::to_string(slot) + " at " + ClockText(save.clock) +
              " simulated");
  Notify(GameMove::Loaded);
}

// --- A replay watched: checkpoints, holding, seeking, taking over ---

void KeepCheckpoint() {
  // A replay played windowless is never sought back: its start is all it keeps, unless they
  // are kept for later runs.
  if (HostSessionMode() == SessionMode::Windowless && !moves.checkpoints.empty() &&
      Settings().checkpointFolder.empty()) {
    return;
  }
  const uint64_t point = InputPoint();
  const uint32_t minute = MinuteNow();
  // Due at the first rest and then every few minutes, each once: a seek back plays again past
  // moments already counted.
  if (moves.dueCount > 0 && (point <= moves.duePoint ||
                             minute / kCheckpointMinutes == moves.dueMinute / kCheckpointMinutes)) {
    return;
  }
  const uint64_t due = moves.dueCount++;
  moves.duePoint = point;
  moves.dueMinute = minute;
  if (due % moves.dueStride != 0) return;
  moves.checkpoints.push_back({point, minute, due, SaveMachineState()});
  // A recording of days of play would keep hundreds: one in two goes, evenly, so that they
  // never hold more than a few megabytes.
  // A live game keeps only as many as the cache will: they are for later runs alone.
  if (moves.checkpoints.size() > (Replaying() ? kMostCheckpoints : kMostCachedCheckpoints)) {
    moves.dueStride *= 2;
    std::vector<Kept> fewer;
    for (Kept& checkpoint : moves.checkpoints) {
      if (checkpoint.due % moves.dueStride == 0) fewer.push_back(std::move(checkpoint));
    }
    moves.checkpoints = std::move(fewer);
  }
}

// The point at which the replay's game first counted the minute (the start for 0:00).
bool PointOfMinute(uint32_t minute, uint64_t& point) {
  if (minute == 0) {
    if (moves.checkpoints.empty()) return false;
    point = moves.checkpoints.front().point;
    return true;
  }
  for (const RecordedMinute& recorded : CurrentReplay().minutes) {
    if (MinuteOf(recorded.clock) == minute) {
      point = recorded.point;
      return true;
    }
  }
  return false;
}

void StartSeek() {
  moves.seekAsked = false;
  uint64_t target = 0;
  if (!PointOfMinute(moves.seekMinute, target)) {
    SayOnScreen("the replay never comes to " + ClockText(ClockOf(moves.seekMinute)));
    return;
  }
  // The checkpoint at or before the minute, when going back or when it is nearer than here.
  const Kept* from = nullptr;
  for (const std::vector<Kept>* kept : {&moves.checkpoints, &moves.cached}) {
    for (const Kept& checkpoint : *kept) {
      if (checkpoint.point <= target && (from == nullptr || checkpoint.point > from->point)) {
        from = &checkpoint;
      }
    }
  }
  if (from != nullptr && (target < InputPoint() || from->point > InputPoint())) {
    std::string why;
    if (!PutInPlace(from->state, why)) {
      // One kept by an earlier run that no longer goes in place is only a cache's loss.
      if (from >= moves.cached.data() && from < moves.cached.data() + moves.cached.size()) {
        moves.cached.erase(moves.cached.begin() + (from - moves.cached.data()));
        moves.seekAsked = true;
        return StartSeek();
      }
      SayOnScreen("cannot go to " + ClockText(ClockOf(moves.seekMinute)) + ": " + why);
      return;
    }
    ReplayResumeAfter(from->point);
  } else if (target < InputPoint()) {
    SayOnScreen("cannot go back to " + ClockText(ClockOf(moves.seekMinute)));
    return;
  }
  moves.seeking = true;
  moves.seekPoint = target;
}

[[noreturn]] void EndAtSoughtMinute() {
  std::printf("replay: at %s simulated after %.1f s of machine time\n",
              ClockText(ClockOf(MinuteNow())).c_str(), static_cast<double>(MachineMicros()) / 1e6);
  // The game is still on its screen here: the picture it shows, not the last one a mode set
  // cleared away (the title), is this minute's.
  std::printf("%s\n", DigestLine(ScreenDigestNow(), StateDigest()).c_str());
  const std::string& screenshot = Settings().screenshot;
  if (!screenshot.empty()) {
    std::string error;
    if (!SaveScreenNow(screenshot, error)) {
      std::fflush(stdout);
      std::fprintf(stderr, "wildblaze: no picture of the screen: %s\n", error.c_str());
      EndHere(kExitFileLost, "");
    }
    std::printf("the screen: %s\n", screenshot.c_str());
  }
  std::fflush(stdout);
  EndHere(0, "");
}

// The checkpoints made here, kept for the next run that seeks in this replay (or in the one
// being recorded, as it is finished).
void CacheCheckpoints(const Replay& replay) {
  const std::string& folder = Settings().checkpointFolder;
  if (folder.empty() || moves.checkpoints.empty()) return;
  std::vector<CachedCheckpoint> kept;
  for (const Kept& checkpoint : moves.checkpoints) {
    kept.push_back({checkpoint.point, checkpoint.minute, checkpoint.state});
  }
  // A cache that cannot be written only makes the next seek slower.
  std::string ignored;
  WriteCachedCheckpoints(folder, replay, std::move(kept), ignored);
}

void Arrive() {
  CacheCheckpoints(CurrentReplay());
  moves.seeking = false;
  moves.paused = moves.holdOnArrival;
  moves.holdOnArrival = true;
  Reanchor();
  Notify(GameMove::Sought);
  if (moves.endOnArrival) EndAtSoughtMinute();
  SayOnScreen("at " + ClockText(ClockOf(MinuteNow())) + " simulated");
}

void TakeOverAtRest() {
  moves.takeOver = false;
  const Replay begun = CurrentReplay();
  const uint64_t point = InputPoint();
  StopReplay();
  ForgetCheckpoints();
  moves.paused = moves.seeking = moves.seekAsked = false;
  SetMode(SessionMode::Live);
  Backend().ShowTitle();
  Reanchor();
  RecordOnFrom(&begun, point, nullptr);
  moves.handedOver = true;
  moves.wasContinued = false;
  ClockNow(moves.handedOverAt);
  SayOnScreen("you play from " + ClockText(moves.handedOverAt) + " simulated");
  Notify(GameMove::TakenOver);
}

// Held at a rest until the player plays on, steps, seeks or takes over. A virtual host has no
// player to end a hold: its replay plays on, and its test reads the moment from the timeline.
void Hold() {
  if (Virtual()) return;
  SayOnScreen("paused at " + ClockText(ClockOf(MinuteNow())) + " simulated");
  while (moves.paused && !moves.seekAsked && !moves.takeOver && moves.loadSlot == 0 &&
         moves.saveSlot == 0) {
    const uint64_t now = Backend().Now();
    PollAndPresent(now);
    Backend().Doze(now + 2 * Backend().PollMicros(), true);
  }
  Reanchor();
}

void WatchAtRest() {
  if (moves.takeOver) return TakeOverAtRest();
  KeepCheckpoint();
  if (moves.seekAsked) StartSeek();
  if (moves.seeking && InputPoint() >= moves.seekPoint) Arrive();
  if (moves.paused && !moves.seeking) {
    Hold();
    if (moves.takeOver) return TakeOverAtRest();
    if (moves.seekAsked) StartSeek();
    if (moves.seeking && InputPoint() >= moves.seekPoint) Arrive();
  }
}

// --- Continuing ---

// The replay's events delivered since the last look: a button or a key among them.
void LookAtDelivered() {
  const std::vector<RecordedInput>& inputs = CurrentReplay().inputs;
  while (moves.inputsSeen < inputs.size() && inputs[moves.inputsSeen].point <= InputPoint()) {
    const InputKind kind = inputs[moves.inputsSeen].event.kind;
    if (kind == InputKind::Button || kind == InputKind::Key || kind == InputKind::ExtendedKey) {
      moves.eventSinceKept = true;
    }
    ++moves.inputsSeen;
  }
}

void HandOver() {
  moves.returning = moves.finishAsked = false;
  ForgetCheckpoints();
  const uint64_t point = InputPoint();
  StopReplay();
  SetMode(SessionMode::Live);
  Backend().ShowTitle();
  Reanchor();
  RecordOnFrom(&moves.begun, point, nullptr);
  moves.continuing = false;
  moves.handedOver = true;
  moves.wasContinued = true;
  ClockNow(moves.handedOverAt);
  moves.kept = Kept{};
  moves.begun = Replay{};
  SayOnScreen("the game goes on from " + ClockText(moves.handedOverAt) + " simulated: you play");
  Notify(GameMove::HandedOver);
}

// The replay has run out, or its program would have ended: back to its last rest in play.
void FinishContinuing() {
  moves.finishAsked = false;
  if (!moves.inPlaySeen) {
    SayReplayLine("the kept game cannot be continued: it was never in play after GO");
    EndHere(2, "");
  }
  if (InputPoint() == moves.lastInPlayPoint) return HandOver();
  std::string why;
  if (!PutInPlace(moves.kept.state, why)) {
    SayReplayLine("the kept game cannot be continued: " + why);
    EndHere(2, "");
  }
  if (moves.kept.point == moves.lastInPlayPoint) return HandOver();
  ReplayResumeAfter(moves.kept.point);
  moves.returning = true;
}

void ContinueAtRest() {
  const uint64_t point = InputPoint();
  if (moves.returning) {
    if (point < moves.lastInPlayPoint) return;
    if (point == moves.lastInPlayPoint) return HandOver();
    SayReplayLine("the kept game cannot be continued: it did not come back to where it was left");
    EndHere(2, "");
  }
  if (moves.finishAsked) return FinishContinuing();
  // A rest at or past the replay's end was never the kept game's: its program had ended, or
  // its recording stopped, within the pass before.
  if (point >= CurrentReplay().endPoint) return FinishContinuing();
  LookAtDelivered();
  if (ProgramInPlay()) {
    moves.inPlaySeen = true;
    moves.lastInPlayPoint = point;
    const uint32_t minute = MinuteNow();
    if (!moves.keptAny || moves.eventSinceKept ||
        minute / kCheckpointMinutes != moves.kept.minute / kCheckpointMinutes) {
      moves.kept = {point, minute, 0, SaveMachineState()};
      moves.keptAny = true;
      moves.eventSinceKept = false;
    }
  }
}

bool GoesOn() {
  if (!moves.continuing) return false;
  // The kept game's program ended (EXIT, Ctrl-Q): the next rest goes back to where it was left.
  moves.finishAsked = true;
  return true;
}

void AtRest() {
  if (moves.startsFromState) PutStartStateInPlace();
  if (moves.continuing) return ContinueAtRest();
  if (Replaying()) WatchAtRest();
  // A game recorded live keeps checkpoints too, for the first seek in its replay.
  if (!Replaying() && Recording() && !Settings().checkpointFolder.empty()) KeepCheckpoint();
  if (moves.loadSlot != 0) LoadAtRest();
  if (moves.saveSlot != 0) SaveAtRest();
}

// The session's own part of a state: the input point the game stands at, so that a replay
// goes on from the state with the events that come after it.
void SaveInputPart(StateWriter& out) {
  out.U64(InputPoint());
}

void RestoreInputPart(StateReader& in, bool apply) {
  const uint64_t point = in.U64();
  if (apply && in.Ok()) SetInputPoint(point);
}

// A kept game's replay as it is continued: the close button or a signal that ended its program
// is never played, so it runs out where they came.
Replay WithoutItsEnding(const Replay& replay) {
  Replay played = replay;
  while (!played.inputs.empty() && (played.inputs.back().event.kind == InputKind::SwitchOff ||
                                    played.inputs.back().event.kind == InputKind::Signal)) {
    const uint64_t point = played.inputs.back().point;
    played.inputs.pop_back();
    played.cut = true;
    played.endPoint = std::min(played.endPoint, point);
  }
  return played;
}

bool ParseMinute(const Replay& replay, const LaunchSettings& settings) {
  if (!replay.minutesRecorded || replay.minutes.empty()) {
    SayReplayLine("--at: " + settings.replayPath + " keeps no simulated minutes to go to");
    EndHere(2, "");
  }
  const uint32_t last = LastMinuteOf(replay);
  if (settings.seekMinute > last) {
    SayReplayLine("--at " + ClockText(ClockOf(settings.seekMinute)) + " is past the end of " +
                  settings.replayPath + ", which ends at " + ClockText(ClockOf(last)) +
                  " simulated");
    EndHere(2, "");
  }
  return true;
}

// A state a game starts from is checked before any window opens: put in place once (the
// machine is powered on afresh after), so that a refused one ends the program here.
void CheckStartState(const std::vector<uint8_t>& state, const std::string& name) {
  std::string why;
  // Checked before the rests are installed (a replay played windowless): the session's own
  // part is one of the state's already.
  AddStatePart({"input", &SaveInputPart, &RestoreInputPart});
  if (!RestoreMachineState(state, why)) {
    SayReplayLine(name + " cannot be put in place: " + why);
    EndHere(2, "");
  }
}

}  // namespace

namespace session_internal {

bool ReadStart(const LaunchSettings& settings, Replay& replay) {
  moves.startsFromState = false;
  moves.startLoaded = false;
  moves.continuing = false;
  if (!settings.loadPath.empty()) {
    SavedGame save;
    std::string why;
    if (!ReadSaveFile(settings.loadPath, save, why) || !SaveFits(save, settings.loadPath, why)) {
      SayReplayLine(why);
      EndHere(2, "");
    }
    CheckStartState(save.state, settings.loadPath);
    TakeEnvironmentOf(save);
    moves.startsFromState = true;
    moves.startLoaded = true;
    moves.startState = std::move(save.state);
    moves.startName = settings.loadPath;
    return false;
  }
  if (settings.continueGame) {
    std::string path = settings.continuePath;
    Replay kept;
    if (path.empty()) {
      if (!Backend().KeptGameToContinue(path, kept)) {
        SayReplayLine("there is no kept game to continue");
        EndHere(2, "");
      }
    } else {
      kept = LoadReplay(path);
    }
    if (!kept.minutesRecorded || kept.minutes.empty()) {
      SayReplayLine(path + " cannot be continued: its game was never played after GO");
      EndHere(2, "");
    }
    std::string why;
    if (!CheckReplayData(kept, why)) {
      SayReplayLine(why);
      EndHere(2, "");
    }
    moves.continuing = true;
    moves.begun = kept;
    replay = WithoutItsEnding(kept);
  } else if (!settings.replayPath.empty()) {
    replay = LoadReplay(settings.replayPath);
    if (settings.seekAt) ParseMinute(replay, settings);
    moves.cached.clear();
    for (CachedCheckpoint& checkpoint : ReadCachedCheckpoints(settings.checkpointFolder, replay)) {
      moves.cached.push_back({checkpoint.point, checkpoint.minute, 0, std::move(checkpoint.state)});
    }
  } else if (!Backend().TakeGivenReplay(replay)) {
    Replay given;
    if (!Backend().TakeGivenContinue(given)) return false;
    moves.continuing = true;
    moves.begun = given;
    replay = WithoutItsEnding(given);
  }
  if (!replay.startState.empty()) {
    // A replay handed over by the host (the page's) has no path to be named by.
    const std::string name = !settings.replayPath.empty()     ? settings.replayPath
                             : !settings.continuePath.empty() ? settings.continuePath
                                                              : "the replay";
    CheckStartState(replay.startState, name);
    moves.startsFromState = true;
    moves.startState = replay.startState;
    moves.startName = name;
  }
  if (settings.seekAt) {
    moves.seekAsked = true;
    moves.seekMinute = settings.seekMinute;
    moves.endOnArrival = settings.windowless;
  }
  return true;
}

void InstallRests() {
  moves.installed = true;
  AddStatePart({"input", &SaveInputPart, &RestoreInputPart});
  RestHooks hooks;
  hooks.atRest = &AtRest;
  hooks.goesOn = &GoesOn;
  hooks.startsFromState = moves.startsFromState;
  SetRestHooks(hooks);
}

bool AtFullSpeed() {
  return moves.continuing || moves.seeking || (moves.seekAsked && !moves.paused);
}

void FullSpeedTick(uint64_t now) {
  if (now - moves.shownAt >= kFullSpeedShownMicros) {
    moves.shownAt = now;
    PollAndPresent(now);
  }
  if (moves.continuing && now - moves.saidAt >= kFullSpeedSaidMicros) {
    moves.saidAt = now;
    SayOnScreen("continuing the game: " + ClockText(ClockOf(MinuteNow())) + " of " +
                ClockText(ClockOf(LastMinuteOf(moves.begun))));
  }
}

bool TakesReplayEnd() {
  return moves.continuing;
}

void CacheRecordedCheckpoints() {
  if (!Replaying() && Recording()) CacheCheckpoints(RecordedSoFar());
}

void ResetGameMoves() {
  const auto clock = moves.clock;
  const auto watcher = moves.watcher;
  moves = Moves{};
  moves.clock = clock;
  moves.watcher = watcher;
}

}  // namespace session_internal

void SetSessionGameClock(bool (*clock)(GameClock&)) {
  moves.clock = clock;
}

void WatchGameMoves(void (*watcher)(GameMove move)) {
  moves.watcher = watcher;
}

void SaveToSlot(int slot) {
  if (slot < 1 || slot > kSaveSlots) return;
  if (moves.continuing) {
    SayOnScreen("not saved: the game is still being continued");
    return;
  }
  moves.saveSlot = slot;
  moves.saveAskedAt = MachineMicros();
}

void LoadFromSlot(int slot) {
  if (slot < 1 || slot > kSaveSlots) return;
  if (moves.continuing) {
    SayOnScreen("not loaded: the game is still being continued");
    return;
  }
  moves.loadSlot = slot;
}

std::vector<SaveSlot> SaveSlots() {
  std::vector<SaveSlot> slots(kSaveSlots);
  for (int slot = 1; slot <= kSaveSlots; ++slot) {
    SavedGame save;
    std::string why;
    std::vector<uint8_t> bytes;
    if (!Backend().ReadSaveSlot(slot, bytes, why)) continue;
    if (!ParseSave(bytes, "slot " + std::to_string(slot), save, why)) continue;
    SaveSlot& shown = slots[static_cast<size_t>(slot - 1)];
    shown.used = true;
    shown.savedAt = save.savedAt;
    shown.clock = save.clock;
  }
  return slots;
}

ReplayTimeline Timeline() {
  ReplayTimeline timeline;
  if (!Replaying() || moves.continuing) return timeline;
  timeline.shown = true;
  timeline.paused = moves.paused && !moves.seeking;
  timeline.seeking = moves.seeking || moves.seekAsked;
  timeline.minute = MinuteNow();
  timeline.lastMinute = LastMinuteOf(CurrentReplay());
  for (const Kept& checkpoint : moves.checkpoints) timeline.marks.push_back(checkpoint.minute);
  for (const Kept& checkpoint : moves.cached) timeline.marks.push_back(checkpoint.minute);
  std::sort(timeline.marks.begin(), timeline.marks.end());
  return timeline;
}

void PauseReplay(bool paused) {
  if (!Replaying() || moves.continuing) return;
  moves.paused = paused;
  if (!paused) moves.holdOnArrival = !moves.seeking;
}

void StepReplay() {
  if (!Replaying() || moves.continuing) return;
  for (const RecordedMinute& recorded : CurrentReplay().minutes) {
    if (recorded.point > InputPoint()) {
      moves.seekMinute = MinuteOf(recorded.clock);
      moves.seekAsked = true;
      moves.holdOnArrival = true;
      return;
    }
  }
  SayOnScreen("the replay has no minute after this one");
}

void SeekReplay(uint32_t minute) {
  if (!Replaying() || moves.continuing) return;
  const uint32_t last = LastMinuteOf(CurrentReplay());
  if (minute > last) {
    SayOnScreen("the replay ends at " + ClockText(ClockOf(last)) + " simulated: no " +
                ClockText(ClockOf(minute)));
    return;
  }
  moves.seekMinute = minute;
  moves.seekAsked = true;
  moves.holdOnArrival = true;
}

void TakeOver() {
  if (!Replaying() || moves.continuing) return;
  moves.takeOver = true;
}

bool TakenOverAt(GameClock& clock) {
  if (!moves.handedOver) return false;
  clock = moves.handedOverAt;
  return true;
}

bool ContinuedAt(GameClock& clock) {
  if (!moves.handedOver || !moves.wasContinued) return false;
  clock = moves.handedOverAt;
  return true;
}

ContinueOffer OfferedContinue() {
  if (moves.offerLooked) return moves.offer;
  moves.offerLooked = true;
  Replay replay;
  std::string path;
  if (!Backend().KeptGameToContinue(path, replay)) return moves.offer;
  moves.offer.offered = true;
  moves.offer.path = path;
  if (!replay.minutes.empty()) moves.offer.clock = replay.minutes.back().clock;
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) moves.offer.when = LocalTimeText(info.st_mtime);
  return moves.offer;
}

void TakeContinueOffer() {
  const ContinueOffer offer = OfferedContinue();
  if (!offer.offered) return;
  Backend().StartAgainContinuing(offer.path);
}

namespace {

std::string SlotPath(int slot, std::string& error) {
  const std::string& folder = Settings().saveFolder;
  if (folder.empty()) {
    error = "there is no folder to keep saves in (no home folder)";
    return "";
  }
  return SaveSlotPath(folder, slot);
}

}  // namespace

bool HostBackend::WriteSaveSlot(int slot, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string path = SlotPath(slot, error);
  if (path.empty() || !MakeFolder(Settings().saveFolder, error)) return false;
  return WriteWholeFile(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool HostBackend::ReadSaveSlot(int slot, std::vector<uint8_t>& bytes, std::string& error) {
  error.clear();
  const std::string path = SlotPath(slot, error);
  if (path.empty()) return false;
  InputFault fault = InputFault::None;
  if (ReadInputFile(path, kMostSaveBytes, bytes, error, &fault)) return true;
  if (fault == InputFault::Missing) error.clear();
  return false;
}

bool HostBackend::KeptGameToContinue(std::string& path, Replay& replay) {
  namespace fs = std::filesystem;
  const std::string& folder = Settings().replayFolder;
  if (folder.empty()) return false;
  std::error_code failed;
  std::vector<std::pair<fs::file_time_type, std::string>> kept;
  for (fs::directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
    const fs::path& file = it->path();
    if (file.extension() != ".wbreplay" || file.filename().string()[0] == '.') continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    kept.emplace_back(it->last_write_time(ignored), file.string());
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a > b; });
  const std::string recording = RecordingPath();
  for (const auto& [when, file] : kept) {
    if (file == recording) continue;
    Replay read;
    std::string error;
    if (!ReadReplayFile(file, read, error) || !read.minutesRecorded || read.minutes.empty()) {
      continue;
    }
    path = file;
    replay = std::move(read);
    return true;
  }
  return false;
}

void HostBackend::StartAgainContinuing(const std::string& path) {
  // The same options, but for a game to continue: this program started again in place of this
  // one, never through a shell.
  std::vector<std::string> args = {"wildblaze"};
  const std::vector<std::string>& given = Settings().arguments;
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i] == "--continue") {
      if (i + 1 < given.size() && given[i + 1].rfind("--", 0) != 0) ++i;
      continue;
    }
    args.push_back(given[i]);
  }
  args.push_back("--continue");
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The game on the title has reached no main screen: its recording leaves nothing behind.
  FinishRecording(0);
  host::Stop();
  std::fflush(stdout);
  std::fflush(stderr);
  execv("/proc/self/exe", argv.data());
  const int cause = errno;
  SayReplayLine("cannot start again to continue " + path + ": " + SystemCause(cause));
  EndHere(1, "");
}
