// One run of the program above its host: the machine's host calls, made once over a backend.
//
// The session implements every call of machine/backend.h and hosts/host.h (Start, Stop,
// ReportWritten) for whichever host is linked in: live, replayed in a window, replayed
// windowless, or on a test's virtual time. It loads and refuses replays, starts the recording as
// the settings ask, makes every input point, keeps machine time in step with real time (the
// pacer, and the speed-ups), judges a replay at each point and at its end, and ends the
// program with the right code. A host only feeds input and presents pictures: it is a
// HostBackend, and it defines TheHostBackend().
//
// Why a function the host defines, and not a registration from a static initializer: each host
// is a static library, and the linker leaves out an object nothing refers to, so a registrar
// alone in it would never run; nor is the order of static initializers across files fixed.
// Exactly one host is linked into a program, so the linker itself finds its backend, and a
// program with none, or two, does not link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/backend.h"
#include "presentation/palettes.h"
#include "session/command_line.h"
#include "session/game_moves.h"
#include "session/port_settings.h"
#include "session/replay.h"

// How the host's time goes against the machine's.
enum class HostTime : uint8_t {
  // The window and the page: the machine is held in step with real time (sped up at will),
  // sleeping through Doze while it is ahead. A replay's verdict ends the program there, and the
  // program ends through End.
  Real,
  // The headless host of tests and tools: a wait jumps straight to its deadline or to the next
  // scripted input. A replay plays on past its verdict (the first is kept, for a test to read),
  // and End is handed what the program would have written.
  Virtual,
};

// What a host provides. Calls with a body are optional; the session makes every other decision.
class HostBackend {
 public:
  virtual ~HostBackend() = default;

  virtual HostTime Time() const { return HostTime::Real; }

  // Real microseconds since any fixed moment, never going back. (Virtual: the machine's time.)
  virtual uint64_t Now() = 0;

  // The local time of day in microseconds since midnight (machine/backend.h).
  virtual uint64_t TimeOfDayMicros() = 0;

  // Opens what shows the game (the window), before the machine powers on; never called for a
  // windowless replay. A host that cannot open says why in one line and ends with 1. A virtual
  // host starts its fresh machine here.
  virtual void Open(const LaunchSettings& settings) = 0;

  // Closes what Open opened: the picture disappears, the sound stops. Called once.
  virtual void Close() = 0;

  // Takes in the devices' events since the last poll: each that is the game's goes to
  // DeliverHostInput, and the port's own keys to the session's calls below. The session has
  // already ended the program here for a signal.
  virtual void PollInput() = 0;

  // The game has put its pointer at x, y (screen pixels of the mode): in a live game the
  // player's own pointer is moved there, where the host can move it.
  virtual void MovePointer(int /*x*/, int /*y*/) {}

  // A new frame is due at real time now: the picture changed (or the window needs one) and
  // a refresh has passed since the last.
  virtual bool PresentDue(uint64_t now) = 0;

  // Presents the frame at once, in ShownPalette(), where it differs from what is shown.
  virtual void Present(uint64_t now) = 0;

  // Sleeps until real time wakeAt or the next due frame, whichever comes first; with
  // wakeOnInput, an input event ends the sleep at once too (the game waits for the player, or a
  // speed key may bring the moment nearer).
  virtual void Doze(uint64_t wakeAt, bool wakeOnInput) = 0;

  // How often the devices are asked for events at the most (real microseconds), and how far the
  // machine may run ahead of real time before the host sleeps.
  virtual uint64_t PollMicros() const { return 8000; }
  virtual uint64_t AheadMicros() const { return 8000; }
  // False when this Pump should go on without looking at real time at all: a host where asking
  // for the time costs more than a pass of the game's main loop looks only now and then.
  virtual bool PumpLooks() { return true; }
  // At each look at real time, after the events and the frame: the host's own work that goes
  // with time (keeping a recording safe, yielding to a page that has waited long enough).
  // behind: the machine is not ahead of real time, so no sleep gives the host its turn.
  virtual void InStep(uint64_t /*now*/, bool /*behind*/) {}

  // Sound, as machine/backend.h says; the session refuses every sound in a windowless replay.
  virtual bool StartSound(const std::string& fileName, const uint8_t* wav, size_t size,
                          uint64_t lengthMicros) = 0;
  virtual void StopSound() = 0;

  // What the title of the window says has changed (SessionTitle()).
  virtual void ShowTitle() {}

  // A replay the host was handed by other means than --replay FILE (a page's dropped file):
  // true with it read; false for none. One that cannot be played is refused with RefuseReplay.
  virtual bool TakeGivenReplay(Replay& /*replay*/) { return false; }
  // Starts the recording of a live game, after power-on. By default as the settings ask:
  // --record FILE, else a new name in the folder of the last games kept.
  virtual void StartRecording(const LaunchSettings& settings);
  // A recording was made and its file is now finished, as the program ends.
  virtual void RecordingFinished() {}
  // A line about a replay that the session has just written to standard error: a refusal, a
  // replay that went another way or was cut. A host with a picture of its own shows it there.
  virtual void SayReplayProblem(const std::string& /*line*/) {}
  // The replay's end has been reported (digestLine, and the verdict), just before it ends.
  virtual void ReplayReported(const std::string& /*digestLine*/, const ReplayVerdict& /*verdict*/) {
  }

  // A report of a game was written to path (session/report_written.h).
  virtual void ReportWritten(const std::string& /*path*/) {}

  // --- The port's own controls (session/port.h) ---

  // Full screen (true) or back to the window; whether it is full screen now.
  virtual void SetFullscreen(bool /*fullscreen*/) {}
  virtual bool Fullscreen() { return false; }
  // The settings in effect changed (the picture's mode, the volume): shown and heard from now.
  virtual void PortSettingsChanged() {}
  // The game is held (true) or goes on: the host pauses what it plays meanwhile.
  virtual void HoldSound(bool /*held*/) {}
  // The last game's report, opened for the player (F3, the menu); said when there is none yet.
  virtual void OpenLastReport() {}
  // The screen as the player sees it, saved as a picture (F12) or offered (the page).
  virtual void TakeScreenshot() {}
  // The player's kept settings, and keeping them: by default the file of settings.settingsPath;
  // the page keeps them in its local storage.
  virtual PortSettings LoadSettings(const LaunchSettings& settings, bool& damaged);
  virtual bool SaveSettings(const PortSettings& kept, bool damaged, std::string& error);
  // The last games recorded, newest first, as names the menu shows; and watching one of them.
  virtual std::vector<std::string> LastReplays();
  virtual void WatchReplay(const std::string& name);

  // --- Saves and continuing (session/game_moves.cpp) ---

  // The menu's save slots: by default the files of settings.saveFolder; the page keeps them in
  // its storage. Read: false with error "" for a slot never used.
  virtual bool WriteSaveSlot(int slot, const std::vector<uint8_t>& bytes, std::string& error);
  virtual bool ReadSaveSlot(int slot, std::vector<uint8_t>& bytes, std::string& error);
  // The newest kept game that was left after GO, for the title's offer: true with its path (a
  // name the host knows it by) and the replay read; by default from the folder of last games.
  virtual bool KeptGameToContinue(std::string& path, Replay& replay);
  // A game handed over by other means to be continued, not watched (the page's stored game):
  // true with it read.
  virtual bool TakeGivenContinue(Replay& /*replay*/) { return false; }
  // Starts the program again on path, continuing it (the window: this program with
  // --continue FILE in its place; the page: loads again on it).
  virtual void StartAgainContinuing(const std::string& path);
  // The file the recording of a game that goes on from another's (continued, taken over) or
  // from a loaded state is written to: "" for a new name in the folder of the last games; the
  // page records every game into one file of its own, which it hands to its storage.
  virtual std::string RecordingFromPath() { return ""; }

  // A virtual host's next scripted input: its machine time; false when the script has no more.
  virtual bool NextInputAt(uint64_t& /*machineMicros*/) { return false; }
  // A virtual wait is about to pass machine time to machineMicros (a test's limit is checked).
  virtual void WillPassTo(uint64_t /*machineMicros*/) {}
  // A virtual host has no more input where the game waits for some.
  [[noreturn]] virtual void InputRanOut();

  // The program ends with exitCode; output is what it would write to standard output, which
  // the session has already written for a real host. By default the process exits.
  [[noreturn]] virtual void End(int exitCode, const std::string& output);
};

// Defined by the one host linked into the program.
HostBackend& TheHostBackend();

namespace host {

// Opens the host before anything is shown (the window, unless a replay is played windowless),
// powers the machine on and starts its recording or its replay, as the settings say. A replay
// that cannot start is said in one line, and the program ends with 2 before any window opens.
// Called once by main.
void Start(const LaunchSettings& settings = {});

// Closes the host; the picture disappears. Safe to call more than once.
void Stop();

}  // namespace host

// --- What a backend may call ---

enum class SessionMode : uint8_t {
  Live,        // the player's input drives the game, and is recorded
  Replay,      // a recording drives it, shown at the pace of real time times the speed-up
  Windowless,  // a recording drives it, shown nowhere, as fast as the machine can go
};
SessionMode HostSessionMode();
const LaunchSettings& SessionSettings();

// An event from the host's devices: the machine takes it in a live game (and the recording
// keeps it); in a replay it only wakes a wait for input, the replay bringing its own.
void DeliverHostInput(const InputEvent& event);

// The speed-up from now on (one of kSpeedUps); the title says it.
void SetSpeedUp(unsigned speedUp);
unsigned SpeedUp();

// The palette the picture is shown in, from --palette on; the next one, which the title says.
PaletteId ShownPalette();
void ShowNextPalette();
// Any palette from now on (the menu goes both ways round them).
void ShowPalette(PaletteId palette);

// "WILDBLAZE 2.0", with what the host adds: a replay, a speed-up, a palette not the game's.
std::string SessionTitle();

// A replay that cannot be played: why, in one line on standard error; the program ends with 2.
[[noreturn]] void RefuseReplay(const std::string& why);

// The viewer of a replay stops watching it (its close button, Ctrl-Q): the program ends with 0,
// or by the signal that ended it.
[[noreturn]] void StopWatching();

// --- Saves, continuing, seeking and taking over (session/game_moves.cpp) ---
//
// Each takes effect at the program's next rest (machine/machine_state.h), where the whole
// state is in variables; what it did, or why not, is said on the layer (SayOnScreen).

// Saves the game into a slot of the menu (1..kSaveSlots), or refuses why (before GO, no
// folder to keep saves in, a disk that is full).
void SaveToSlot(int slot);
// Puts the slot's game in place of this one, whose recording ends where it was left; the
// loaded game is recorded from its state on. A damaged save, or one of another version: one
// line, nothing changed.
void LoadFromSlot(int slot);
struct SaveSlot {
  bool used = false;
  std::string savedAt;  // as people read it
  GameClock clock;
};
std::vector<SaveSlot> SaveSlots();

// Watching a replay in the window or on the page: held at a moment, stepped, sought, taken over.
struct ReplayTimeline {
  bool shown = false;  // a replay is being watched
  bool paused = false;
  bool seeking = false;         // playing at full speed towards a sought minute
  uint32_t minute = 0;          // simulated minutes since GO, now
  uint32_t lastMinute = 0;      // the recording's last simulated minute
  std::vector<uint32_t> marks;  // the minutes checkpoints were made at
};
ReplayTimeline Timeline();
void PauseReplay(bool paused);
// Plays on to the next simulated minute and holds there.
void StepReplay();
// Goes to the simulated minute (from the nearest checkpoint before it, at full speed) and
// holds there; a minute past the recording's last: said, nothing changed.
void SeekReplay(uint32_t minute);
// From this moment the player plays: the replay so far begins a new recording.
void TakeOver();
// A kept game that can be continued (left after GO in any way): where it was left.
struct ContinueOffer {
  bool offered = false;
  std::string path;
  std::string when;  // the date it was played, as people read it
  GameClock clock;   // the simulated time it was left at
};
ContinueOffer OfferedContinue();
// The player takes the offer: the program starts again on it (--continue FILE).
void TakeContinueOffer();
// This game was handed over from a replay: taken over from one being watched, or continued
// from a kept game; true with the game's clock where the player began to play.
bool TakenOverAt(GameClock& clock);
// Only a kept game continued.
bool ContinuedAt(GameClock& clock);

// --- A virtual host's session ---

// A fresh session on a virtual host's fresh machine: live until a replay is started. Call before
// powering the machine on.
void StartVirtualSession();
// A virtual host's session takes these settings (its folders, where a game that goes on from
// another is recorded) as they are, without starting afresh: a test's own game saves and
// records where the test says.
void UseVirtualSettings(const LaunchSettings& settings);
// The first verdict of the replay playing on a virtual host; false while it has none.
bool VirtualReplayVerdict(ReplayVerdict& verdict);
