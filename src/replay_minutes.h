// The game's simulated minutes heard beside it and handed to its replay, and its clock.
//
// The status bar's minute is the one moment every game of the same input reaches in the same
// state, so the replay keeps the game's state there: played back, a game that goes another way
// is stopped at the first minute that differs. This listens in front of the listener already
// there (the report's, or none) and passes everything on to it.
#pragma once

#include <memory>
#include <string>

#include "session/game_moves.h"
#include "session/replay.h"
#include "shell/game_events.h"
#include "shell/game_state.h"

namespace replay_minutes {

inline bool Clock(GameClock& clock) {
  // NEW starts the clock at day 1; before the first map is drawn there is none.
  if (game.simDay == 0) return false;
  clock = {game.simDay, game.simHour, game.simMinute};
  return true;
}

class Listener final : public GameListener {
 public:
  explicit Listener(GameListener* next) : next_(next) {}
  void ClickComing(int row) override {
    if (next_ != nullptr) next_->ClickComing(row);
  }
  void ClickTaken(int row) override {
    if (next_ != nullptr) next_->ClickTaken(row);
  }
  void GroundMarked(int pixels, bool retardant) override {
    if (next_ != nullptr) next_->GroundMarked(pixels, retardant);
  }
  void MinutePassed() override {
    MinuteCounted();
    if (next_ != nullptr) next_->MinutePassed();
  }
  std::string ProgramEnding() override { return next_ != nullptr ? next_->ProgramEnding() : ""; }
  GameListener* Next() const { return next_; }

 private:
  GameListener* next_;
};

inline std::unique_ptr<Listener>& Installed() {
  static std::unique_ptr<Listener> listener;
  return listener;
}

}  // namespace replay_minutes

// From now on every recording keeps the game's minutes, and every replay that kept them is
// checked at each; the session's moves (seeking, saves) read the game's clock from here too. Call
// after the listener it goes in front of is set.
inline void ListenForReplayMinutes() {
  std::unique_ptr<replay_minutes::Listener>& installed = replay_minutes::Installed();
  if (installed != nullptr && gameListener == installed.get()) return;
  installed = std::make_unique<replay_minutes::Listener>(gameListener);
  gameListener = installed.get();
  SetGameClock(&replay_minutes::Clock);
  // The session's moves count their minutes by the same clock.
  SetSessionGameClock(&replay_minutes::Clock);
}
