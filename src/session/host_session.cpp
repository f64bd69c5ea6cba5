// One run of the program above its host: every host call, made once over the linked backend.
#include "session/host_session.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "machine/machine.h"
#include "machine/machine_time.h"
#include "machine/mouse.h"
#include "machine/system.h"
#include "machine/video.h"
#include "session/host_session_internal.h"
#include "session/output_file.h"
#include "session/pacing.h"
#include "session/port.h"
#include "session/report_written.h"
#include "session/screenshot.h"

namespace {

struct Session {
  HostBackend* backend = nullptr;
  SessionMode mode = SessionMode::Live;
  LaunchSettings settings;
  bool started = false;
  bool inputArrived = false;
  uint64_t lastPollAt = 0;
  Pacer pacer;
  PaletteId palette = PaletteId::Ega;
  // A virtual host's replay plays on past its first verdict, which is kept here.
  bool verdictSeen = false;
  ReplayVerdict verdict;
};

// How long a replay watched in the window shows its verdict before the program ends.
constexpr uint64_t kVerdictMicros = 3000000;

Session session;

HostBackend& Backend() {
  if (session.backend == nullptr) session.backend = &TheHostBackend();
  return *session.backend;
}

bool Virtual() {
  return Backend().Time() == HostTime::Virtual;
}

// The program ends here, whatever the backend's End does: one that came back would leave a
// game running past its end.
[[noreturn]] void EndHere(int exitCode, const std::string& output) {
  Backend().End(exitCode, output);
  std::exit(exitCode);
}

// One line about a replay, on standard error and wherever the host shows such lines.
void SayReplayLine(const std::string& line) {
  std::fprintf(stderr, "wildblaze: %s\n", line.c_str());
  std::fflush(stderr);
  Backend().SayReplayProblem(line);
}

Replay LoadReplay(const std::string& path) {
  Replay replay;
  std::string error;
  if (!ReadReplayFile(path, replay, error)) RefuseReplay(error);
  if (!CheckReplayData(replay, error)) RefuseReplay(error);
  return replay;
}

void StartRecordingAsAsked() {
  std::string error;
  if (!session.settings.recordPath.empty()) {
    if (!StartRecording(session.settings.recordPath, error)) SayNotRecorded(error);
    return;
  }
  const std::string& folder = session.settings.replayFolder;
  if (folder.empty()) return;
  if (!MakeFolder(folder, error)) {
    SayNotRecorded(error);
    return;
  }
  // Room for this game among the last ones kept, the oldest going first.
  KeepNewest(folder, ".wbreplay", kKeptReplays - 1);
  if (!StartRecordingNew(folder, ReplayStem(), error)) SayNotRecorded(error);
}

void PresentIfDue(uint64_t now) {
  if (Backend().PresentDue(now)) Backend().Present(now);
}

// A replay watched in the window has ended: its verdict is said over the last picture and stays
// for the player to read (three seconds at real time, less when sped up), a key, a click or the
// close button ending it sooner; then the window closes. A window that never had the player's
// focus has no one to read it, and a replay played windowless has no picture: both end at once.
void ShowVerdictThenStop(const ReplayVerdict& verdict) {
  if (session.mode == SessionMode::Replay && session.started && !Virtual()) {
    ShowReplayVerdict(verdict.kind == ReplayVerdictKind::AsRecorded
                          ? "the replay ended as its recording did"
                          : verdict.message);
    // A replay hurried through (16x) is hurried through its end too.
    const uint64_t until = Backend().Now() + kVerdictMicros / session.pacer.speedUp;
    for (uint64_t now = Backend().Now();
         now < until && HostHadFocus() && ReplayVerdictShowing() && EndingSignal() == 0;
         now = Backend().Now()) {
      PresentIfDue(now);
      Backend().Doze(std::min(until, now + 2 * Backend().PollMicros()), true);
      Backend().PollInput();
    }
    DismissReplayVerdict();
  }
  host::Stop();
}

// The replay's end: what it ended with, its digest and, when asked, its last screen. A replay
// that did not end as recorded ends the program here with its verdict's code; a last screen
// that cannot be written, with kExitFileLost.
void ReportReplay(int exitCode, const ReplayVerdict& verdict) {
  const uint64_t screen = ScreenDigest(), state = StateDigest();
  if (verdict.kind == ReplayVerdictKind::Cut) {
    std::printf("replay: the recording was cut after %.1f s of machine time\n",
                static_cast<double>(MachineMicros()) / 1e6);
  } else {
    std::printf("replay: the game ended with exit code %d after %.1f s of machine time\n", exitCode,
                static_cast<double>(MachineMicros()) / 1e6);
  }
  const std::string digestLine = DigestLine(screen, state);
  std::printf("%s\n", digestLine.c_str());
  bool pictureLost = false;
  if (!session.settings.screenshot.empty()) {
    std::string error;
    if (SaveLastScreen(session.settings.screenshot, error)) {
      std::printf("the last screen: %s\n", session.settings.screenshot.c_str());
    } else {
      std::fprintf(stderr, "wildblaze: no picture of the last screen: %s\n", error.c_str());
      pictureLost = true;
    }
  }
  std::fflush(stdout);
  if (verdict.kind != ReplayVerdictKind::AsRecorded) SayReplayLine(verdict.message);
  Backend().ReplayReported(digestLine, verdict);
  ShowVerdictThenStop(verdict);
  if (verdict.kind != ReplayVerdictKind::AsRecorded) EndHere(verdict.exitCode, "");
  if (pictureLost) EndHere(kExitFileLost, "");
}

// A replay that goes on past the point where its recording ended, or whose game differs from
// its recording at a simulated minute, has gone another way; a cut one ends where it was cut.
// On a real host the program ends there; a virtual one keeps the first verdict and plays on.
void CheckReplayPoint() {
  if (session.verdictSeen) return;
  ReplayVerdict verdict;
  if (!ReplayVerdictHere(verdict)) return;
  // A kept game being continued is handed over where its replay runs out; one that goes
  // another way cannot be continued.
  if (session_internal::TakesReplayEnd()) {
    if (verdict.kind != ReplayVerdictKind::WentAnotherWay) return;
    SayReplayLine("the kept game cannot be continued: " + verdict.message);
    EndHere(2, "");
  }
  if (Virtual()) {
    session.verdict = verdict;
    session.verdictSeen = true;
    return;
  }
  if (verdict.kind == ReplayVerdictKind::Cut) ReportReplay(kExitReplayCut, verdict);
  SayReplayLine(verdict.message);
  ShowVerdictThenStop(verdict);
  EndHere(verdict.exitCode, "");
}

// A signal noted since the last input point ends a live game there as its EXIT would (and is
// recorded, so that its replay ends there too); a replay watched just stops.
void TakeEndingSignal() {
  const int signal = EndingSignal();
  if (signal == 0) return;
  if (session.mode != SessionMode::Live) StopWatching();
  DeliverInput({InputKind::Signal, static_cast<int16_t>(signal), 0});
}

// While the game is held (the menu is open, the window away) the host is polled and its frames
// presented, but the machine runs none of its time and the game gets no input. When the hold
// ends, the pacer starts afresh from where the machine stands, so that it does not race to make
// up the time it was held. A signal ends the hold: the game takes it as it would have.
void HoldWhileAsked() {
  if (!GameHeld() || EndingSignal() != 0) return;
  Backend().HoldSound(true);
  while (GameHeld() && EndingSignal() == 0) {
    const uint64_t now = Backend().Now();
    PresentIfDue(now);
    Backend().InStep(now, false);
    Backend().Doze(now + 2 * Backend().PollMicros(), true);
    Backend().PollInput();
  }
  Backend().HoldSound(false);
  PacerAnchor(session.pacer, Backend().Now(), MachineMicros());
}

void Poll() {
  TakeEndingSignal();
  Backend().PollInput();
  HoldWhileAsked();
  TakeEndingSignal();
  int x = 0, y = 0;
  if (MouseHostTakeWarp(x, y)) Backend().MovePointer(x, y);
  session.lastPollAt = Backend().Now();
}

// The machine has run ahead of real time: sleep until real time has caught up.
void KeepInStep(uint64_t now) {
  const uint64_t due = PacerRealAt(session.pacer, MachineMicros());
  if (due <= now + Backend().AheadMicros()) {
    PacerKeepUp(session.pacer, now, MachineMicros());
    Backend().InStep(now, true);
    return;
  }
  Backend().InStep(now, false);
  // Asked again each time round: a speed key pressed meanwhile brings the moment nearer.
  for (uint64_t until = due; now < until; until = PacerRealAt(session.pacer, MachineMicros())) {
    Backend().Doze(until, true);
    Poll();
    now = Backend().Now();
    PresentIfDue(now);
  }
}

// Lets the machine's time pass to deadline as real time goes by, or only until an input event
// (when wanted), keeping the host alive meanwhile.
void Wait(uint64_t deadline, bool untilInput) {
  session.inputArrived = false;
  for (;;) {
    const uint64_t now = Backend().Now();
    // The machine's time goes on with real time here, so that input reaches the machine at
    // the moment of its time at which it came.
    PassMachineTimeTo(std::min(deadline, PacerMachineAt(session.pacer, now)));
    Poll();
    PresentIfDue(now);
    Backend().InStep(now, false);
    if (untilInput && session.inputArrived) return;
    if (MachineMicros() >= deadline) {
      PacerKeepUp(session.pacer, now, deadline);
      return;
    }
    Backend().Doze(PacerRealAt(session.pacer, deadline), untilInput);
  }
}

// Shows the replay's game again as its machine moves on: real time catches up.
void FollowReplay() {
  if (session.mode != SessionMode::Replay) return;
  if (session_internal::AtFullSpeed()) {
    if (Backend().PumpLooks()) session_internal::FullSpeedTick(Backend().Now());
    return;
  }
  const uint64_t now = Backend().Now();
  Poll();
  PresentIfDue(now);
  KeepInStep(now);
}

// An input point of a replayed game on a real host: the replay's own, then the host follows
// it. False in a live game, where the host's own devices bring the input.
bool AsReplayed(void (*replayedWait)(uint64_t), uint64_t deadline) {
  if (session.mode == SessionMode::Live) return false;
  TakeEndingSignal();
  replayedWait(deadline);
  CheckReplayPoint();
  FollowReplay();
  return true;
}

// --- A virtual host: time jumps to each wait's end ---

// The input of this point: a replay's, or the script's that is due.
void TakeVirtualInput() {
  if (Replaying()) {
    DeliverReplayedInput();
    CheckReplayPoint();
    return;
  }
  Backend().PollInput();
}

void VirtualPump() {
  BeginInputPoint();
  TakeVirtualInput();
  int x = 0, y = 0;
  if (MouseHostTakeWarp(x, y)) Backend().MovePointer(x, y);
  PresentIfDue(MachineMicros());
}

void VirtualWaitUntil(uint64_t deadline) {
  Backend().WillPassTo(deadline);
  BeginInputPoint();
  PassMachineTimeTo(deadline);
  TakeVirtualInput();
  PresentIfDue(MachineMicros());
}

void VirtualWaitForInput(uint64_t deadline) {
  uint64_t until = deadline;
  if (Replaying()) {
    BeginInputPoint();
    // A kept game continued past where its replay ran out waits as the game asked, to the rest
    // where it is handed over.
    if (InputPoint() > CurrentReplay().endPoint && !session_internal::TakesReplayEnd()) {
      CheckReplayPoint();
      Backend().InputRanOut();
    }
    uint64_t arrival = 0;
    if (ReplayInputDueHere(arrival)) until = std::min(until, arrival);
  } else {
    uint64_t next = 0;
    if (!Backend().NextInputAt(next)) Backend().InputRanOut();
    until = std::min(deadline, next);
    BeginInputPoint();
  }
  Backend().WillPassTo(until);
  PassMachineTimeTo(until);
  TakeVirtualInput();
  PresentIfDue(MachineMicros());
}

void VirtualWaitForFrame() {
  const uint64_t next = (MachineMicros() / kRetraceMicros + 1) * kRetraceMicros;
  Backend().WillPassTo(next);
  BeginInputPoint();
  PassMachineTimeTo(next);
  TakeVirtualInput();
  // The retrace starts a frame whether or not anything changed.
  Backend().Present(MachineMicros());
}

}  // namespace

namespace session_internal {

HostBackend& Backend() {
  return ::Backend();
}

bool Virtual() {
  return ::Virtual();
}

LaunchSettings& Settings() {
  return session.settings;
}

void SetMode(SessionMode mode) {
  session.mode = mode;
}

void EndHere(int exitCode, const std::string& output) {
  ::EndHere(exitCode, output);
}

void SayReplayLine(const std::string& line) {
  ::SayReplayLine(line);
}

Replay LoadReplay(const std::string& path) {
  return ::LoadReplay(path);
}

void PollAndPresent(uint64_t now) {
  Poll();
  PresentIfDue(now);
  Backend().InStep(now, false);
}

void Reanchor() {
  PacerAnchor(session.pacer, Backend().Now(), MachineMicros());
}

}  // namespace session_internal

void HostBackend::StartRecording(const LaunchSettings&) {
  StartRecordingAsAsked();
}

PortSettings HostBackend::LoadSettings(const LaunchSettings& settings, bool& damaged) {
  damaged = false;
  if (settings.settingsPath.empty()) return {};
  return LoadPortSettings(settings.settingsPath, damaged);
}

bool HostBackend::SaveSettings(const PortSettings& kept, bool damaged, std::string& error) {
  if (session.settings.settingsPath.empty()) {
    error = "this run keeps no settings (--no-settings, or no home folder to keep them in)";
    return false;
  }
  return SavePortSettings(session.settings.settingsPath, kept, damaged, error);
}

std::vector<std::string> HostBackend::LastReplays() {
  return {};
}

void HostBackend::WatchReplay(const std::string&) {}

void HostBackend::InputRanOut() {
  std::fprintf(stderr, "wildblaze: the host has no more input\n");
  std::exit(1);
}

void HostBackend::End(int exitCode, const std::string&) {
  std::exit(exitCode);
}

SessionMode HostSessionMode() {
  return session.mode;
}

const LaunchSettings& SessionSettings() {
  return session.settings;
}

void DeliverHostInput(const InputEvent& event) {
  // A held game hears nothing: what the player does meanwhile is the menu's.
  if (GameHeld()) return;
  if (session.mode == SessionMode::Live) DeliverInput(event);
  session.inputArrived = true;
}

void SetSpeedUp(unsigned speedUp) {
  PacerSetSpeedUp(session.pacer, speedUp, Backend().Now(), MachineMicros());
  Backend().ShowTitle();
  SayOnScreen("speed " + std::to_string(session.pacer.speedUp) + "x");
}

unsigned SpeedUp() {
  return session.pacer.speedUp;
}

PaletteId ShownPalette() {
  return session.palette;
}

void ShowNextPalette() {
  ShowPalette(static_cast<PaletteId>((static_cast<int>(session.palette) + 1) % kPaletteCount));
}

void ShowPalette(PaletteId palette) {
  session.palette = palette;
  Backend().ShowTitle();
  PortPaletteShown(palette);
  SayOnScreen("palette: " + std::string(PaletteName(palette)));
}

std::string SessionTitle() {
  std::string title = "WILDBLAZE 2.0";
  if (session.mode != SessionMode::Live) title += " - replay";
  if (session.pacer.speedUp != 1) title += " - " + std::to_string(session.pacer.speedUp) + "x";
  if (session.palette != PaletteId::Ega) {
    title += " - " + std::string(PaletteName(session.palette));
  }
  return title;
}

void RefuseReplay(const std::string& why) {
  SayReplayLine(why);
  EndHere(2, "");
}

void StopWatching() {
  host::Stop();
  RaiseEndingSignal();
  EndHere(0, "");
}

void StartVirtualSession() {
  HostBackend* const backend = &Backend();
  session = Session{};
  session.backend = backend;
  session.started = true;
  StartPort({}, false, {});
  session_internal::ResetGameMoves();
  session_internal::InstallRests();
}

void UseVirtualSettings(const LaunchSettings& settings) {
  session.settings = settings;
}

bool VirtualReplayVerdict(ReplayVerdict& verdict) {
  if (session.verdictSeen) verdict = session.verdict;
  return session.verdictSeen;
}

namespace {

// The settings in effect: the player's kept ones with this run's command line over them (a
// palette or full screen asked for in the settings themselves counts as asked for).
void StartPortAsKept(const LaunchSettings& settings) {
  bool damaged = false;
  const PortSettings kept = Backend().LoadSettings(settings, damaged);
  PortSettings inEffect = WithOverrides(kept, settings.overrides);
  if (settings.palette != PaletteId::Ega) inEffect.palette = settings.palette;
  if (settings.fullscreen) inEffect.fullscreen = true;
  StartPort(kept, damaged, inEffect);
  session.palette = inEffect.palette;
}

}  // namespace

namespace host {

void Start(const LaunchSettings& settings) {
  HostBackend& backend = Backend();
  // A recording that fails, at its start or while the game runs, is said here on standard error.
  SetRecordingSayer([](const std::string& line) {
    std::fprintf(stderr, "wildblaze: %s\n", line.c_str());
    std::fflush(stderr);
    SayOnScreen(line);
  });
  // A virtual host starts a fresh machine each time: every test starts its own. It starts
  // from what the settings say (a replay, a kept game, a save), but a live game's recording is
  // the test's own.
  if (backend.Time() == HostTime::Virtual) {
    backend.Open(settings);
    session.settings = settings;
    Replay replay;
    if (session_internal::ReadStart(settings, replay)) {
      SetReplayEnvironment(replay);
      session.mode = SessionMode::Replay;
      StartReplay(std::move(replay));
    }
    session_internal::InstallRests();
    return;
  }
  if (session.started) return;
  session.mode = SessionMode::Live;
  session.settings = settings;
  StartPort({}, false, {});
  session.palette = settings.palette;
  Replay replay;
  if (session_internal::ReadStart(settings, replay)) {
    SetReplayEnvironment(replay);
    session.mode = settings.windowless ? SessionMode::Windowless : SessionMode::Replay;
    if (session.mode == SessionMode::Windowless) {
      session.started = true;
      MouseHostSetPresent(true);
      PowerOnMachine();
      PowerOnInput();
      StartReplay(std::move(replay));
      session_internal::InstallRests();
      return;
    }
  }
  StartPortAsKept(settings);
  backend.Open(settings);
  session.started = true;
  MouseHostSetPresent(true);
  SetClockReadsPerSecond(settings.clockReadsPerSecond != 0 ? settings.clockReadsPerSecond
                                                           : kDefaultClockReadsPerSecond);
  // The emulated machine's environment; a replay brings the one it was recorded in, and a save
  // the one it was saved in.
  if (session.mode == SessionMode::Live && settings.loadPath.empty()) {
    setenv("BLASTER", settings.blaster.c_str(), 1);
  }
  PowerOnMachine();
  PowerOnInput();
  PacerAnchor(session.pacer, backend.Now(), MachineMicros());
  if (session.mode == SessionMode::Replay) {
    StartReplay(std::move(replay));
  } else if (settings.loadPath.empty()) {
    // A loaded game is recorded from its state, at the first rest.
    backend.StartRecording(settings);
  }
  session_internal::InstallRests();
  backend.ShowTitle();
}

void Stop() {
  if (!session.started) return;
  session.started = false;
  if (session.mode == SessionMode::Windowless || Virtual()) return;
  Backend().Close();
}

uint64_t TimeOfDayMicros() {
  return Backend().TimeOfDayMicros();
}

// A virtual host's machine runs from power-on, whether or not the host was started.
void Pump() {
  if (Virtual()) return VirtualPump();
  if (!session.started) return;
  if (AsReplayed([](uint64_t) { ReplayPump(); }, 0)) return;
  BeginInputPoint();
  if (!Backend().PumpLooks()) return;
  const uint64_t now = Backend().Now();
  if (now - session.lastPollAt >= Backend().PollMicros()) Poll();
  PresentIfDue(now);
  KeepInStep(now);
}

void WaitUntil(uint64_t deadlineMicros) {
  if (Virtual()) return VirtualWaitUntil(deadlineMicros);
  if (!session.started) return;
  if (AsReplayed(ReplayWaitUntil, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, false);
}

void WaitForInput(uint64_t deadlineMicros) {
  if (Virtual()) return VirtualWaitForInput(deadlineMicros);
  if (!session.started) return;
  if (AsReplayed(ReplayWaitForInput, deadlineMicros)) return;
  BeginInputPoint();
  Wait(deadlineMicros, true);
}

void WaitForFrame() {
  if (Virtual()) return VirtualWaitForFrame();
  if (!session.started) return;
  const uint64_t retrace = (MachineMicros() / kRetraceMicros + 1) * kRetraceMicros;
  if (!AsReplayed(ReplayWaitUntil, retrace)) {
    BeginInputPoint();
    Wait(retrace, false);
  }
  if (session.mode != SessionMode::Windowless) Backend().Present(Backend().Now());
}

bool StartSound(const std::string& fileName, const uint8_t* wav, size_t size,
                uint64_t lengthMicros) {
  // A replay played at full speed (continued, sought) plays its sounds only in the machine: the
  // game waits their length all the same.
  if (!Virtual() && (!session.started || session.mode == SessionMode::Windowless ||
                     session_internal::AtFullSpeed())) {
    return false;
  }
  return Backend().StartSound(fileName, wav, size, lengthMicros);
}

void StopSound() {
  Backend().StopSound();
}

void ReportWritten(const std::string& path) {
  Backend().ReportWritten(path);
  const PortKey key = PortSettingsInEffect().keys.KeyOf(PortAction::OpenReport);
  SayOnScreen("report saved: " + std::string(PortKeyName(key)) + " opens it");
}

void Exit(int exitCode, const std::string& output) {
  session_internal::CacheRecordedCheckpoints();
  const bool recorded = Recording();
  FinishRecording(exitCode);
  if (recorded) Backend().RecordingFinished();
  if (Virtual()) {
    if (Replaying() && !session.verdictSeen) {
      session.verdict = ReplayVerdictAtExit(exitCode);
      session.verdictSeen = true;
    }
    EndHere(exitCode, output);
  }
  // A replay watched in the window keeps it open to show its verdict.
  if (session.mode != SessionMode::Replay) Stop();
  std::fwrite(output.data(), 1, output.size(), stdout);
  std::fflush(stdout);
  if (Replaying()) ReportReplay(exitCode, ReplayVerdictAtExit(exitCode));
  // The game's own end, but not the file the player asked for: the code says so. A game is
  // never stopped for it, nor is the default folder's recording an answer of the program's.
  if (exitCode == 0 && !session.settings.recordPath.empty() && RecordingFailed()) {
    exitCode = kExitFileLost;
  }
  Stop();
  RaiseEndingSignal();
  EndHere(exitCode, output);
}

}  // namespace host
