// The page's saves in its storage, the games it keeps offered to be continued, and its CONTINUE.
#include <emscripten.h>

#include <string>
#include <vector>

#include "hosts/web_host.h"
#include "hosts/web_page.h"
#include "session/host_session.h"
#include "session/output_file.h"
#include "session/port.h"
#include "session/replay.h"
#include "session/save_file.h"

namespace web_host {

namespace {

// The bytes the page holds for a name, read in two steps: their size, then the bytes.
std::vector<uint8_t> TakeBytes(int size, void (*take)(uint8_t*)) {
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (size > 0) take(bytes.data());
  return bytes;
}

// A kept game worth offering: it was left after GO, so the game it holds has begun; one that
// ended by itself (the fire out, then the player's EXIT) is continued too, to where it was left.
bool LeftInPlay(const Replay& replay) {
  return !replay.minutes.empty();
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
    const size_t space = line.rfind(' ');
    if (space != std::string::npos) {
      const std::string name = line.substr(0, space);
      const int size = JsKeptGameSize(name.c_str());
      if (size >= 0 && static_cast<size_t>(size) <= kMostReplayBytes) {
        std::string error;
        Replay kept;
        if (ParseReplay(TakeBytes(size, JsTakeKeptGame), name, kept, error) &&
            CheckReplayData(kept, error) && LeftInPlay(kept)) {
          path = name;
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
  JsContinueGame(path.c_str());
  // The page loads again: this one plays no further.
  Halt();
}

std::string RecordingPath() {
  JsMoment("recording from", DigestLine(ScreenDigest(), StateDigest()).c_str());
  std::string error;
  // A replay watched and taken over had no recording, nor its folder.
  if (!MakeFolder(kRecordFolder, error)) SayNotRecorded(error);
  return kRecordPath;
}

void ShowContinueOffer() {
  const ContinueOffer offer = OfferedContinue();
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
  // A replay taken over is a live game from here: the page's speed and title say so.
  const bool replaying = HostSessionMode() != SessionMode::Live;
  if (replaying != web.replayingShown) {
    web.replayingShown = replaying;
    JsShowSpeed(SessionTitle().c_str(), static_cast<int>(SpeedUp()), replaying ? 1 : 0);
  }
  const bool shown = PortWantsPointer() && !PortMenuOpen();
  if (shown == web.timelineShown) return;
  web.timelineShown = shown;
  JsTimelineShown(shown ? 1 : 0);
}

}  // namespace web_host

// The game's digests now, for the page's tests: they compare a moment saved with one loaded.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WbDigestLine() {
  static std::string line;
  line = DigestLine(ScreenDigest(), StateDigest());
  return line.c_str();
}
