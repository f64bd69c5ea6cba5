// What a listener beside the game hears of it: the report of a game keeps its record from
// these. The game only tells; nothing a listener does reaches back into the game's state, and
// with no listener (tests, replays of the rules) the calls cost a test of one pointer.
#pragma once

#include <string>

class GameListener {
 public:
  virtual ~GameListener() = default;
  // A press is about to be dispatched to row of the control table (0: the map).
  virtual void ClickComing(int row) = 0;
  // The press has been dispatched; the state shows what it did.
  virtual void ClickTaken(int row) = 0;
  // A crew's or a tanker's footprint changed pixels of the map into fire line or retardant.
  virtual void GroundMarked(int pixels, bool retardant) = 0;
  // The status bar has counted a simulated minute (and may have found the fire out).
  virtual void MinutePassed() = 0;
  // The program is closing its graphics; what the listener returns is written to standard
  // output after anything else the program says there.
  virtual std::string ProgramEnding() = 0;
};

inline GameListener* gameListener = nullptr;
