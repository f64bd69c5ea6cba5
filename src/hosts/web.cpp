// The browser page as the session's backend: its sleeps, sound, recording and notices.
#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hosts/web_host.h"
#include "hosts/web_page.h"
#include "machine/machine_time.h"
#include "machine/video.h"
#include "session/host_session.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/port_settings.h"
#include "session/replay.h"

namespace web_host {

WebHost web;

uint64_t Now() {
  return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

// Leaving the stack would throw through the page's event loop as an uncaught error.
void Halt() {
  JsHalt();
  for (;;) emscripten_sleep(1u << 30);
}

void LeaveReplay() {
  host::Stop();
  std::printf("replay: left before its end\n");
  std::fflush(stdout);
  JsReplayLeft();
  Halt();
}

namespace {

// The longest the game may hold the page without letting it draw or take input.
constexpr uint64_t kYieldMicros = 1000000 / 60;
// A tab closed mid-game keeps its recording up to about this long before.
constexpr uint64_t kKeepRecordingMicros = 10000000;

// A whole file of the page's own file system; false when it cannot be read.
bool ReadPageFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  uint8_t block[16384];
  size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  const bool read = std::ferror(file) == 0;
  std::fclose(file);
  return read;
}

// The recording in the page's file was handed over finished: the next there is another game's.
bool recordingKeptFinished = false;

// Hands the recording so far (or, finished, the whole replay) to the page, which keeps it.
void HandOverRecording(bool finished) {
  if (recordingKeptFinished) return;
  std::vector<uint8_t> bytes;
  if (!ReadPageFile(web.recordPath, bytes)) return;
  recordingKeptFinished = finished;
  JsKeepRecording(bytes.data(), static_cast<int>(bytes.size()), finished ? 1 : 0);
}

void CountPass() {
  ++web.pumps;
  if ((web.pumps & 1023) != 0) return;
  const uint64_t now = Now();
  if (web.countFrom == 0) web.countFrom = now;
  if (now - web.countFrom >= 1000000) {
    // Every pass of the main loop pumps the same number of times, here as in the window.
    std::printf("pumps per second: %llu\n",
                static_cast<unsigned long long>(web.pumps * 1000000 / (now - web.countFrom)));
    std::fflush(stdout);
    web.pumps = 0;
    web.countFrom = now;
  }
}

// Samples of a checked, canonical WAV file as floats, one channel after the other.
bool DecodeWav(const uint8_t* wav, size_t size, std::vector<float>& samples, int& frames,
               int& channels, int& rate) {
  if (size < 44 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 36, "data", 4) != 0) {
    return false;
  }
  const auto le16 = [&](size_t at) { return static_cast<uint32_t>(wav[at] | wav[at + 1] << 8); };
  const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
  channels = static_cast<int>(le16(22));
  rate = static_cast<int>(le32(24));
  const uint32_t bits = le16(34);
  const uint64_t dataBytes = std::min<uint64_t>(le32(40), size - 44);
  if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate <= 0) return false;
  const uint64_t frameBytes = uint64_t{bits} / 8 * static_cast<uint64_t>(channels);
  frames = static_cast<int>(dataBytes / frameBytes);
  if (frames <= 0) return false;
  samples.assign(static_cast<size_t>(frames) * static_cast<size_t>(channels), 0.0f);
  const uint8_t* data = wav + 44;
  for (int f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      const size_t at =
          (static_cast<size_t>(f) * static_cast<size_t>(channels) + static_cast<size_t>(c)) *
          (bits / 8);
      const float value = bits == 8 ? (data[at] - 128) / 128.0f
                                    : static_cast<int16_t>(data[at] | data[at + 1] << 8) / 32768.0f;
      samples[static_cast<size_t>(c) * static_cast<size_t>(frames) + static_cast<size_t>(f)] =
          value;
    }
  }
  return true;
}

class WebBackend final : public HostBackend {
 public:
  uint64_t Now() override { return web_host::Now(); }
  uint64_t TimeOfDayMicros() override {
    return static_cast<uint64_t>(JsTimeOfDayMillis() * 1000.0);
  }

  void Open(const LaunchSettings&) override {
    if (web.started) return;
    // The page's file system starts with a umask of 0777: every file written (the replay, the
    // report) would have no permissions at all, and the page itself could not read it back.
    umask(022);
    JsStart();
    web.frame = std::make_unique<ComposedFrame>();
    web.shown = std::make_unique<ComposedFrame>();
    web.rgba.assign(static_cast<size_t>(kVideoMemoryWidth) * kVideoMemoryHeight, 0);
    web.countPasses = JsCountsPasses() != 0;
    web.started = true;
    JsSetVolume(SoundVolumePercent());
    // The browser goes full screen only at the player's key or click: the first one does it.
    if (PortSettingsInEffect().fullscreen) JsSetFullscreen(1);
    PollEvents();  // the page's size, before the first frame
  }

  void Close() override {
    if (!web.started) return;
    web.started = false;
    JsStopSound();
  }

  void PollInput() override { PollEvents(); }

  // The page cannot move the player's pointer: a position the game sets holds until the mouse
  // moves on from it, and motion left over from before does not count.
  void MovePointer(int, int) override {
    web.restX = web.restY = 0;
    ShowPointer();
  }

  bool PresentDue(uint64_t now) override { return web_host::PresentDue(now); }
  void Present(uint64_t now) override { web_host::Present(now); }

  // The page's events reach the game only while it yields, so they are looked at often; each
  // sleep costs the game's stack put away and brought back, and the browser's timers wake no
  // sooner than 4 ms anyway, so the machine runs a frame ahead before the page sleeps.
  uint64_t PollMicros() const override { return 1000; }
  uint64_t AheadMicros() const override { return kRefreshMicros; }

  // Asking the page for the time costs more than a pass of the main loop: most pumps have
  // nothing to look at.
  bool PumpLooks() override {
    if (web.countPasses) CountPass();
    if (++web.pumpsSinceLook < 16) return false;
    web.pumpsSinceLook = 0;
    return true;
  }

  // A machine behind real time never sleeps, so the page is given a turn now and then.
  void InStep(uint64_t now, bool behind) override {
    if (Recording() && now - web.lastKeptAt >= kKeepRecordingMicros) {
      web.lastKeptAt = now;
      HandOverRecording(false);
    }
    if (behind && now - web.lastYieldAt >= kYieldMicros) {
      JsYield();
      web.lastYieldAt = web_host::Now();
    }
  }

  void Doze(uint64_t wakeAt, bool wakeOnInput) override {
    const uint64_t now = web_host::Now();
    if (videoChanged || web.exposed || web.layerExposed || LayerMoving(now)) {
      wakeAt = std::min(wakeAt, web.lastPresentAt + kRefreshMicros);
    }
    const unsigned millis = static_cast<unsigned>(
        std::min<uint64_t>(wakeAt > now ? (wakeAt - now + 999) / 1000 : 0, 1000));
    if (wakeOnInput) {
      JsSleepUntilInput(static_cast<int>(millis));
    } else {
      emscripten_sleep(millis);
    }
    web.lastYieldAt = web_host::Now();
  }

  bool StartSound(const std::string&, const uint8_t* wav, size_t size, uint64_t) override {
    if (!web.started) return false;
    JsStopSound();
    std::vector<float> samples;
    int frames = 0, channels = 0, rate = 0;
    if (!DecodeWav(wav, size, samples, frames, channels, rate)) return false;
    return JsStartSound(samples.data(), frames, channels, rate) != 0;
  }
  void StopSound() override { JsStopSound(); }

  void ShowTitle() override {
    JsShowSpeed(SessionTitle().c_str(), static_cast<int>(SpeedUp()),
                HostSessionMode() != SessionMode::Live ? 1 : 0);
  }

  // The replay the page was given (a dropped file or ?replay=), read and checked against the
  // data files packed into the page; false for a live game.
  bool TakeGivenReplay(Replay& replay) override {
    const int size = JsAwaitReplay();
    if (size == -2) return false;
    if (size < 0) {
      char text[512] = {};
      JsReplayProblemText(text, static_cast<int>(sizeof text));
      RefuseReplay(text);
    }
    if (static_cast<size_t>(size) > kMostReplayBytes) {
      RefuseReplay("the replay is larger than any this page plays");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    char name[256] = {};
    JsTakeReplay(bytes.data(), name, static_cast<int>(sizeof name));
    std::string error;
    if (!ParseReplay(bytes, name, replay, error)) RefuseReplay(error);
    if (!CheckReplayData(replay, error)) RefuseReplay(error);
    return true;
  }

  void StartRecording(const LaunchSettings&) override {
    std::string error;
    web.recordPath = kRecordPath;
    if (!MakeFolder(kRecordFolder, error) || !::StartRecording(web.recordPath, error)) {
      SayNotRecorded(error);
    }
    recordingKeptFinished = false;
    web.lastKeptAt = web_host::Now();
  }
  void RecordingFinished() override { HandOverRecording(true); }

  void SayReplayProblem(const std::string& line) override {
    problemSaid_ = true;
    JsReplayProblem(line.c_str());
  }

  void ReplayReported(const std::string& digestLine, const ReplayVerdict& verdict) override {
    const Replay& replay = CurrentReplay();
    // The recording's own, without the line's "digest: ".
    const std::string recorded = DigestLine(replay.screenDigest, replay.stateDigest).substr(8);
    const bool same = verdict.kind == ReplayVerdictKind::AsRecorded;
    if (same) std::printf("replay: %s\n", verdict.message.c_str());
    std::fflush(stdout);
    JsReplayEnded(digestLine.c_str(), same ? 1 : 0, recorded.c_str());
  }

  // Offered, never handed over unasked: the page shows a button that downloads it.
  void ReportWritten(const std::string& path) override {
    std::vector<uint8_t> bytes;
    if (!ReadPageFile(path, bytes)) {
      std::fprintf(stderr, "wildblaze: cannot read the report %s\n", path.c_str());
      return;
    }
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    JsOfferReport(bytes.data(), static_cast<int>(bytes.size()), name.c_str());
  }

  void OpenLastReport() override {
    if (JsOpenReport() == 0) SayOnScreen("no report yet: one is saved after each game");
  }

  void TakeScreenshot() override { OfferScreenshot(); }

  std::vector<std::string> LastReplays() override {
    std::vector<char> text(16384);
    JsLastReplays(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> names;
    std::string name;
    for (const char* c = text.data(); *c != '\0'; ++c) {
      if (*c != '\n') {
        name += *c;
      } else if (!name.empty()) {
        names.push_back(std::move(name));
        name.clear();
      }
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
  }
  void WatchReplay(const std::string& name) override { JsWatchReplay(name.c_str()); }

  void SetFullscreen(bool fullscreen) override { JsSetFullscreen(fullscreen ? 1 : 0); }
  bool Fullscreen() override { return JsFullscreen() != 0; }

  void PortSettingsChanged() override {
    JsSetVolume(SoundVolumePercent());
    PlaceCanvas();
  }

  void HoldSound(bool held) override { JsHoldSound(held ? 1 : 0); }

  // The settings' text is kept in the page's storage; the session reads them before the page
  // is opened, and writes them on each change from the menu.
  PortSettings LoadSettings(const LaunchSettings&, bool& damaged) override {
    damaged = false;
    std::vector<char> text(kMostPortSettingsBytes + 1);
    const int size = JsLoadSettings(text.data(), static_cast<int>(text.size()));
    if (size == -1) return {};
    if (size == -2) {
      storageRefused_ = text.data();
      std::fprintf(stderr,
                   "wildblaze: settings: this browser keeps none (%s); the defaults are used\n",
                   storageRefused_.c_str());
      std::fflush(stderr);
      return {};
    }
    PortSettings settings;
    std::string error;
    if (size < 0 || static_cast<size_t>(size) > kMostPortSettingsBytes) {
      error = "longer than any settings";
    } else if (ParsePortSettings(std::string_view(text.data(), static_cast<size_t>(size)), settings,
                                 error)) {
      return settings;
    }
    std::fprintf(stderr, "wildblaze: settings kept in this browser: %s; the defaults are used\n",
                 error.c_str());
    std::fflush(stderr);
    damaged = true;
    return {};
  }

  bool SaveSettings(const PortSettings& kept, bool damaged, std::string& error) override {
    const std::string text = FormatPortSettings(kept);
    char cause[512] = {};
    if (JsSaveSettings(text.c_str(), damaged ? 1 : 0, cause, static_cast<int>(sizeof cause)) != 0) {
      return true;
    }
    error = cause;
    return false;
  }

  bool WriteSaveSlot(int slot, const std::vector<uint8_t>& bytes, std::string& error) override {
    return web_host::WriteSaveSlot(slot, bytes, error);
  }
  bool ReadSaveSlot(int slot, std::vector<uint8_t>& bytes, std::string& error) override {
    return web_host::ReadSaveSlot(slot, bytes, error);
  }
  bool KeptGameToContinue(std::string& path, Replay& replay) override {
    return web_host::KeptGameToContinue(path, replay);
  }
  // The kept game the page was loaded again on (CONTINUE): one that cannot be continued is
  // refused in one line, as a replay is.
  bool TakeGivenContinue(Replay& replay) override {
    std::string error;
    if (!web_host::TakeGivenContinue(replay, error)) return false;
    if (!error.empty()) RefuseReplay(error);
    return true;
  }
  void StartAgainContinuing(const std::string& path) override {
    web_host::StartAgainContinuing(path);
  }
  // The game before, finished where it was left (a save loaded over it), is kept as it was
  // left; the next is recorded into a file of its own.
  std::string RecordingFromPath() override {
    HandOverRecording(true);
    recordingKeptFinished = false;
    web.lastKeptAt = web_host::Now();
    web.recordPath = RecordingFromFile();
    return web.recordPath;
  }

  [[noreturn]] void End(int exitCode, const std::string& output) override {
    // A replay (or a game to continue) refused before it started ends a session that is still
    // live: the page shows why, not a game over.
    if (HostSessionMode() == SessionMode::Live && !problemSaid_) {
      JsGameOver(exitCode, output.c_str());
    }
    Halt();
  }

 private:
  bool problemSaid_ = false;
  std::string storageRefused_;
};

}  // namespace

}  // namespace web_host

// The machine's time, for the page's tests: they wait for it to pass, never for real time.
extern "C" EMSCRIPTEN_KEEPALIVE double WbMachineSeconds() {
  return static_cast<double>(MachineMicros()) / 1e6;
}

HostBackend& TheHostBackend() {
  static web_host::WebBackend backend;
  return backend;
}
