// Input as it enters the machine, and replays: a game's input recorded, and played again.
//
// Everything the game cannot decide by itself enters through the host: the time of day at
// power-on, the machine's speed, the sound card in its environment, the data files on its disk
// and the player's input. Input reaches the machine only at input points: each Pump and each
// wait of the host, in the order the game makes them. A replay holds the rest and each input
// event with its point and its machine time, so that playing it back gives the same game on any
// host, at any pace (docs/replay_format.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/digest.h"

enum class InputKind : uint8_t {
  Move = 1,         // a: x, b: y, in screen pixels of the current mode
  Button = 2,       // a: 0 left, 1 right, 2 middle; b: 1 down, 0 up
  Key = 3,          // a: the character
  ExtendedKey = 4,  // a: the scan code that follows a 0
  SwitchOff = 5,    // the window was closed: the program ends there as its EXIT would
  // The program was told to end (a logout, Ctrl-C in its terminal, a kill): a: the signal. It
  // ends there as its EXIT would, and with that signal.
  Signal = 6,
};

struct InputEvent {
  InputKind kind = InputKind::Move;
  int16_t a = 0, b = 0;
  bool operator==(const InputEvent&) const = default;
};

struct DataFileDigest {
  std::string name;
  uint32_t size = 0;
  uint64_t digest = 0;
  bool operator==(const DataFileDigest&) const = default;
};

struct RecordedInput {
  uint64_t point = 0;
  uint64_t machineMicros = 0;
  InputEvent event;
};

// The game's own clock, as its status bar shows it: day 1 starts at 0:00.
struct GameClock {
  uint8_t day = 0, hour = 0, minute = 0;
  bool operator==(const GameClock&) const = default;
};

// A simulated minute as the status bar counted it, and the game's state at that moment: a
// replay that goes another way is stopped at the first minute that differs.
struct RecordedMinute {
  uint64_t point = 0;
  uint64_t machineMicros = 0;
  GameClock clock;
  uint64_t stateDigest = 0;
  bool operator==(const RecordedMinute&) const = default;
};

// The format this build writes. Replays of formats 1 to 3 keep the state digest of the game's
// record as the recording machine laid it out; format 4 keeps that of its values, which is the
// same on every machine (docs/replay_format.md).
constexpr uint16_t kReplayFormat = 4;
// What a replay that starts from a state, or that was taken over, is written as; one of neither
// stays format 4, so that every replay an older build can play is still written for it.
constexpr uint16_t kReplayFormatFromState = 5;

struct Replay {
  // The format of the file it was read from: it says which state digest its records hold.
  uint16_t format = kReplayFormat;
  std::string gameVersion;
  uint32_t clockReadsPerSecond = 0;
  uint64_t timeOfDayMicros = 0;
  bool soundCard = false;  // BLASTER set and not empty
  std::string blaster;
  // A repeatable game: the DOS time of day held at seed hundredths (clock.h).
  bool seeded = false;
  uint32_t seed = 0;
  std::vector<DataFileDigest> files;
  std::vector<RecordedInput> inputs;
  // Each simulated minute, when the recording heard them (never in format 1 or 2).
  bool minutesRecorded = false;
  std::vector<RecordedMinute> minutes;
  // The file ends before its end record (its game was killed, or the file broken off): it plays
  // up to endPoint, the point of its last whole record, and no further.
  bool cut = false;
  // How the program ended: at which point and machine time, its exit code, what it showed.
  uint64_t endPoint = 0;
  uint64_t endMicros = 0;
  int32_t exitCode = 0;
  uint64_t screenDigest = 0;
  uint64_t stateDigest = 0;
  // Format 5 only. A game that went on from a saved state: the state it starts from, whole
  // (machine/machine_state.h), and its digest; it is put in place at the program's first rest,
  // and the inputs' points count on from the state's. Empty: the game starts at power-on.
  std::vector<uint8_t> startState;
  uint64_t startStateDigest = 0;
  // Format 5 only. A game continued or taken over from another's replay: the point, and the
  // game's clock there, from which the player played on (the inputs before it are the other's).
  bool takenOver = false;
  uint64_t takenOverPoint = 0;
  GameClock takenOverClock;
};

// The version of the game a replay belongs to; another version may play differently.
extern const char* const kGameVersion;

// The largest replay file read (docs/replay_format.md says why).
constexpr size_t kMostReplayBytes = 64u << 20;

// Exit codes of the program that are about its replay, beside 0, 1 (no display) and 2 (a bad
// option, a replay refused, or one that went another way).
constexpr int kExitReplayCut = 3;  // a cut replay played up to where its recording was cut
// The game ended, but a file asked for by name (--record FILE, --screenshot FILE) is not whole.
constexpr int kExitFileLost = 4;

// --- Input points and delivery (every host) ---

// No replay, no recording, point 0: each host calls it right after PowerOnMachine.
void PowerOnInput();

// A host is at an input point: call at the start of each Pump and each wait.
void BeginInputPoint();
uint64_t InputPoint();
// A state put in place at a rest brings the point it was taken at (session/game_moves.cpp).
void SetInputPoint(uint64_t point);
// An event from the host's devices (or a test's script) reaches the machine now: the drivers
// take it, and the recording, if one is made, keeps it.
void DeliverInput(const InputEvent& event);

// --- Recording ---

// Starts writing the replay of this game to path, which it replaces once the game has reached
// its main screen; false, and "cannot write PATH: CAUSE", when it cannot be written. Call after
// power-on, with the data folder the game reads set.
bool StartRecording(const std::string& path, std::string& error);
// The same under a new name in folder: stem.wbreplay, else stem-2.wbreplay ...
bool StartRecordingNew(const std::string& folder, const std::string& stem, std::string& error);
bool Recording();
// The recording under way is left as a game killed here leaves it (it plays up to here), before
// a state is put in place of its game.
void LeaveRecording();
// The file the recording is written to, "" when none is made (for the report's commands).
std::string RecordingPath();
// A recording was started and could not be written whole: said once, through the sayer, when it
// happened ("this game is not being recorded: ..."); the game plays on.
bool RecordingFailed();
// Writes the end record, syncs and closes the file: the program ends with exitCode. A start that
// never reached the main screen leaves nothing behind.
void FinishRecording(int32_t exitCode);
// Where a recording fails while the game runs no caller waits for the answer: the program hands
// the recorder what says its one line, which has no program name. Without one, nothing is said.
void SetRecordingSayer(void (*say)(const std::string& line));
// The one line that says a game is not recorded, and why, handed to that sayer.
void SayNotRecorded(const std::string& why);

// The recording of a game that goes on from another's (continued, or taken over from a replay
// being watched): the new file at path begins with begun's header, and its inputs and minutes
// up to and including point; everything after is the player's. Call at a rest of the program,
// when the game stands where begun stood at point. Of a cut replay, the point it was cut at is
// never taken (it was never played); of a replay of formats 1 to 3, no minutes (this build checks
// format 5 with another digest): the new file is then checked at its end only. A point or a
// time the game has not come to is refused, and nothing is written. A recording under way is
// left as a game killed there leaves it, first (as by every start of a recording).
bool StartRecordingFrom(const Replay& begun, uint64_t point, const std::string& path,
                        std::string& error);
bool StartRecordingFromNew(const Replay& begun, uint64_t point, const std::string& folder,
                           const std::string& stem, std::string& error);
// The recording of a game that goes on from a state put in place at this rest (a save
// loaded): the file starts from that state (format 5), and its inputs count on from here. The
// header is of the machine as it is now (its speed, BLASTER, the DOS time held, the data files).
bool StartRecordingFromState(const std::vector<uint8_t>& state, const std::string& path,
                             std::string& error);
bool StartRecordingFromStateNew(const std::vector<uint8_t>& state, const std::string& folder,
                                const std::string& stem, std::string& error);
// The replay the recording has made so far, as if it ended here (to take over, to save): whole,
// its end here with exit code 0 and this moment's digests. With no recording, an empty Replay
// (no game version).
Replay RecordedSoFar();

// --- Playing back ---

// Reads and checks a replay file. On failure, a one-line reason.
bool ReadReplayFile(const std::string& path, Replay& replay, std::string& error);
// The same from bytes in memory; name is what the messages call it.
bool ParseReplay(const std::vector<uint8_t>& bytes, const std::string& name, Replay& replay,
                 std::string& error);
// Checks that the data files in the data folder are the ones recorded; the first that is
// not, in a one-line reason.
bool CheckReplayData(const Replay& replay, std::string& error);
// From now on the machine's input comes from replay, not from the host's devices; the tick
// count starts from its time of day, and the DOS time stands still where a seeded game held it.
// Call right after power-on.
void StartReplay(Replay replay);
// The machine's environment as the replay's was: BLASTER set to its value, or unset.
void SetReplayEnvironment(const Replay& replay);
bool Replaying();
// The replay's events of this input point reach the machine (those of later points wait).
void DeliverReplayedInput();
// Goes on playing the current replay from the state put in place at this rest: its next event
// is the first after point (seeking back to a checkpoint, or forward past one). Its minutes are
// checked from the first after point, and a minute that differed later than it is forgotten.
void ReplayResumeAfter(uint64_t point);
// The replay stops driving the machine: from now on the host's devices do (taken over).
// Nothing of the machine changes, and CurrentReplay still gives it.
void StopReplay();
// The machine time at which the next event of this point comes; false when none comes here.
bool ReplayInputDueHere(uint64_t& machineMicros);
// The whole replay has been given and the program ended where its recording did.
const Replay& CurrentReplay();
// The program ends now with exitCode: true when that is where, when and as its recording ended
// (the same point, machine time, exit code, screen and state).
bool ReplayEndedAsRecorded(int exitCode);
// A simulated minute of the replay differed from its recording: true and the line that says at
// which ("the replay went another way at 0:07 simulated: ..."). Hosts look at each input point.
bool ReplayWentAnotherWay(std::string& why);
// A cut replay has come to where its recording was cut: it plays no further.
bool ReplayCutHere();
// How a replay came to its end, as its host saw it.
enum class ReplayEnding : uint8_t {
  ProgramEnded,     // the program ends with exitCode; asRecorded: where, when and as recorded
  MinuteDiffered,   // a simulated minute differed from its recording; why says at which
  CutReached,       // a cut replay came to where its recording was cut
  PastRecordedEnd,  // it went on past the point where its recording ended
};
struct ReplayEndingSeen {
  ReplayEnding ending = ReplayEnding::ProgramEnded;
  int exitCode = 0;
  bool asRecorded = false;
  std::string why;
};
enum class ReplayVerdictKind : uint8_t { AsRecorded, WentAnotherWay, Cut };
// What a replay's end means: the one line every host says (the window on standard error, the
// page in its notice) and the code the program ends with.
struct ReplayVerdict {
  ReplayVerdictKind kind = ReplayVerdictKind::AsRecorded;
  std::string message;
  int exitCode = 0;
  bool operator==(const ReplayVerdict&) const = default;
};
ReplayVerdict ReplayVerdictOf(const ReplayEndingSeen& seen, const Replay& recorded);
// At an input point of the current replay: true and its verdict when the replay ends here (a
// minute differed, it was cut here, it went past its recording's end); false while it plays on.
bool ReplayVerdictHere(ReplayVerdict& verdict);
// The program ends now with exitCode in the current replay.
ReplayVerdict ReplayVerdictAtExit(int exitCode);
// "0:07", or "day 2 0:07" after the first day.
std::string ClockText(const GameClock& clock);
// "digest: screen ... state ...", the line every host prints at a replay's end.
std::string DigestLine(uint64_t screenDigest, uint64_t stateDigest);

// --- Waits of a host that plays a replay (no devices) ---

void ReplayPump();
void ReplayWaitUntil(uint64_t deadlineMicros);
void ReplayWaitForInput(uint64_t deadlineMicros);

// --- Simulated minutes ---

// The game's clock, given by the program; false while no game clock runs (before the main
// screen). With one set, a recording keeps each minute, and starts no file for a start that
// never reached the main screen.
void SetGameClock(bool (*clock)(GameClock&));
// The status bar has counted a minute: recorded, or checked against the replay.
void MinuteCounted();

// --- Digests ---

// The data files the game may read from the data folder (or in place of one of them): its map,
// pictures and sounds.
std::vector<DataFileDigest> DigestDataFiles();
// The picture in video memory and the mode it is shown in.
uint64_t ScreenDigest();
// The same of the picture the monitor shows now, where ScreenDigest is of the last picture a
// mode set cleared away (the game's screen once it has ended): a replay held at a minute.
uint64_t ScreenDigestNow();
// The game's own state, given by the program (the machine cannot see into it).
void SetStateDigest(uint64_t (*digest)());
// The digest of the game's record as this machine lays it out, which replays of formats 1 to 3
// keep, given by the program; without it they are checked with the one above.
void SetRecordStateDigest(uint64_t (*digest)());
// The state digest of this moment, as the replay being played keeps it (formats 1 to 3: of the
// record; else, and while recording, of the game's values).
uint64_t StateDigest();

// Writes a replay to bytes. It reads back as the same replay as the recorder's file, though the
// recorder counts its first deltas from where the recording began, not from the first input. A
// replay read from a file of format 1 to 3 is written as format 3, which keeps its digests.
std::vector<uint8_t> SerializeReplay(const Replay& replay);
