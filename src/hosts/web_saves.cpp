// The page's saves in its storage, the games it keeps offered to be continued, and its CONTINUE.
#include <utime.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/web_host.h"
#include "hosts/web_page.h"
#include "machine/machine_state.h"
#include "session/host_session.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/replay.h"
#include "session/save_file.h"

namespace web_host {

namespace {

// The kept game offered is put in the page's own file system as well, dated when the page last
// kept it, so that it is a file like any kept game's: the offer says when it was played.
constexpr char kOfferedFolder[] = "/kept";

// The bytes the page holds for a name, read in two steps: their size, then the bytes.
std::vector<uint8_t> TakeBytes(int size, void (*take)(uint8_t*)) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) take(bytes.data());
  return bytes;
}

// A kept game worth offering: it was left after GO, so the game it holds has begun, as the
// window's kept games are chosen.
bool LeftInPlay(const Replay& replay) {
  return replay.minutesRecorded && !replay.minutes.empty();
}

// The kept game's file for the offer, dated keptAt (seconds since 1970); "" when it cannot be.
std::string OfferedFile(const std::string& name, const std::vector<uint8_t>& bytes,
                        long long keptAt) {
  const std::string path = std::string(kOfferedFolder) + "/" + name;
  std::string error;
  if (!MakeFolder(kOfferedFolder, error) ||
      !WriteWholeFile(path,
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      error)) {
    return "";
  }
  const utimbuf times{static_cast<time_t>(keptAt), static_cast<time_t>(keptAt)};
  utime(path.c_str(), &times);
  return path;
}

}  // namespace

bool WriteSaveSlot(int slot, const std::vector<uint8_t>& bytes, std::string& error) {
  if (bytes.size() > kMostSaveBytes) {
    error = "the save is larger than any this page keeps";
    return false;
  }
  // The moment saved is this rest's: the write lets the page run, never the game.
  const std::string moment = DigestLine(ScreenDigest(), StateDigest());
  char cause[512] = {};
  if (JsWriteSaveSlot(slot, bytes.data(), static_cast<int>(bytes.size()), cause,
                      static_cast<int>(sizeof cause)) != 0) {
    error.clear();
    JsMoment("saved", moment.c_str());
    return true;
  }
  error = cause;
  return false;
}

bool ReadSaveSlot(int slot, std::vector<uint8_t>& bytes, std::string& error) {
  error.clear();
  bytes.clear();
  char cause[512] = {};
  const int size = JsReadSaveSlot(slot, cause, static_cast<int>(sizeof cause));
  if (size == -1) return false;
  if (size < 0) {
    error = cause;
    return false;
  }
  if (static_cast<size_t>(size) > kMostSaveBytes) {
    error = "slot " + std::to_string(slot) + ": is larger than any save";
    return false;
  }
  bytes = TakeBytes(size, JsTakeSaveSlot);
  return true;
}

// The newest of the games this browser keeps that was left in play.
bool KeptGameToContinue(std::string& path, Replay& replay) {
  std::vector<char> text(16384);
  JsKeptGames(text.data(), static_cast<int>(text.size()));
  std::string line;
  for (const char* c = text.data();; ++c) {
    if (*c != '\n' && *c != '\0') {
      line += *c;
      continue;
    }
    // "NAME FINISHED KEPT-AT": a name has no spaces.
    const size_t space = line.find(' ');
    const size_t last = line.rfind(' ');
    if (space != std::string::npos && last != space) {
      const std::string name = line.substr(0, space);
      const long long keptAt = std::atoll(line.c_str() + last + 1);
      const int size = JsKeptGameSize(name.c_str());
      if (size >= 0 && static_cast<size_t>(size) <= kMostReplayBytes) {
        std::string error;
        Replay kept;
        const std::vector<uint8_t> bytes = TakeBytes(size, JsTakeKeptGame);
        if (ParseReplay(bytes, name, kept, error) && CheckReplayData(kept, error) &&
            LeftInPlay(kept)) {
          path = OfferedFile(name, bytes, keptAt);
          if (path.empty()) path = name;
          replay = std::move(kept);
          return true;
        }
      }
    }
    line.clear();
    if (*c == '\0') return false;
  }
}

bool TakeGivenContinue(Replay& replay, std::string& error) {
  char name[256] = {};
  const int size = JsContinueAsked(name, static_cast<int>(sizeof name));
  if (size == -2) return false;
  web.continuing = true;
  if (size < 0) {
    error = std::string("the game ") + name + " is no longer kept in this browser";
  } else if (static_cast<size_t>(size) > kMostReplayBytes) {
    error = std::string("the game ") + name + " is larger than any this page plays";
  } else if (ParseReplay(TakeBytes(size, JsTakeContinued), name, replay, error) &&
             CheckReplayData(replay, error)) {
    error.clear();
  }
  return true;
}

void StartAgainContinuing(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  char cause[512] = {};
  if (JsContinueGame((slash == std::string::npos ? path : path.substr(slash + 1)).c_str(), cause,
                     static_cast<int>(sizeof cause)) == 0) {
    SayOnScreen(std::string("not continued: ") + cause);
    return;
  }
  // A game begun here meanwhile is kept as it was left, before the page goes.
  if (Recording()) {
    FinishRecording(0);
    TheHostBackend().RecordingFinished();
  }
  // The page loads again: this one plays no further.
  Halt();
}

std::string RecordingFromFile() {
  JsMoment("recording from", DigestLine(ScreenDigest(), StateDigest()).c_str());
  std::string error;
  // A replay watched and taken over had no recording, nor its folder.
  if (!MakeFolder(kRecordFolder, error)) SayNotRecorded(error);
  static int games = 1;
  return std::string(kRecordFolder) + "/game-" + std::to_string(++games) + ".wbreplay";
}

void ShowContinueOffer() {
  // The offer comes and goes with the title: looked at a few times a second, as the layer does.
  // A game played here (or the one this page continues) is the player's now: the offer stays
  // on the menu, no longer beside it.
  const bool played = web.playedHere;
  web.playedHere = web.playedHere || ProgramInPlay() || web.continuing;
  const uint64_t now = Now();
  if (web.offerShown && played == web.playedHere && now - web.offerReadAt < 250000) return;
  web.offerReadAt = now;
  ContinueOffer offer = web.playedHere ? ContinueOffer{} : OfferedContinue();
  if (web.offerShown && offer.offered == web.offered && offer.path == web.offerPath) return;
  web.offerShown = true;
  web.offered = offer.offered;
  web.offerPath = offer.path;
  const std::string text = offer.offered ? "continue the game of " + offer.when + ", " +
                                               ClockText(offer.clock) + " simulated"
                                         : "";
  JsOfferContinue(offer.offered ? 1 : 0, text.c_str());
}

void ShowTimelineState() {
  const bool shown = PortWantsPointer() && !PortMenuOpen();
  if (shown != web.timelineShown) {
    web.timelineShown = shown;
    JsTimelineShown(shown ? 1 : 0);
  }
  const OverlayTimeline& bar = SessionOverlay().Timeline();
  if (bar == web.timeline) return;
  web.timeline = bar;
  JsTimeline(bar.shown ? 1 : 0, static_cast<int>(bar.minute), static_cast<int>(bar.lastMinute),
             bar.left.c_str());
}

void ShowPanel() {
  const OverlayPanel& panel = SessionOverlay().Panel();
  if (panel == web.panel) return;
  web.panel = panel;
  std::string lines;
  for (const PanelLine& line : panel.lines) {
    lines += line.text + (line.value.empty() ? "" : "\t" + line.value) + '\n';
  }
  JsMenuPanel(panel.title.c_str(), lines.c_str(), panel.chosen);
}

}  // namespace web_host
