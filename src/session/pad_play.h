// What a gamepad does, the same in the window and on the page: the game's pointer and buttons,
// the speed, and the port's menu.
//
// What a pad does reaches the game as a mouse's would, pointer moves and button presses, so a
// recording keeps it as pointer and buttons and its replay needs no pad. A host reads its pads
// its own way (events, or a poll of what is held) and tells this what changed and what is held.
#pragma once

#include <cstdint>
#include <vector>

#include "presentation/pointer_glide.h"
#include "session/port.h"

enum class PadButton : uint8_t { A, B, Start, LeftShoulder, RightShoulder };

// What a pad holds at a poll.
struct PadHeld {
  int padX = 0, padY = 0;         // the d-pad, -1, 0 or 1 each way
  double stickX = 0, stickY = 0;  // the left stick, -1..1, right and down positive
  bool a = false, b = false;      // the two buttons the game sees
};

class PadPlay {
 public:
  // A pad the host now reads, by the host's own number for it.
  void Plugged(int id);
  // A pad gone: with letGo, the game sees its buttons come up (pulled out mid-press); without,
  // it is forgotten with the machine that saw them (a window opened afresh).
  void Unplugged(int id, bool letGo);
  bool Has(int id) const;
  // A button of the pad went down or up. With the menu open A chooses, B goes back and Start
  // closes it; else A and B are the game's left and right buttons (A let go is also a key, for
  // the title picture), Start opens the menu and the shoulders step the speed.
  void Button(int id, PadButton button, bool down);
  // At each poll, what the pad holds: in the menu, a move (repeated while held); else the
  // pointer's glide, and a button let go while the menu held the game comes up for it now.
  // True when the game's pointer moved.
  bool Poll(int id, const PadHeld& held, uint64_t nowMicros);
  // True while a pad holds something that moves the pointer or the menu: poll often.
  bool Moving() const;

 private:
  static constexpr int kGameButtons = 2;  // the left (A) and the right (B)
  struct Pad {
    int id = -1;
    bool gameHolds[kGameButtons] = {};  // a button the game has seen go down, and not yet up
    PointerGlide glide;
    bool menuMoving = false;
    MenuMove menuMove = MenuMove::Up;
    uint64_t menuRepeatAt = 0;
  };
  Pad* Find(int id);
  void GameButton(Pad& pad, int button, bool down);
  void LetGoOfTheGame(Pad& pad);
  void MoveInMenu(Pad& pad, const PadHeld& held, uint64_t now);
  bool Glide(Pad& pad, const PadHeld& held, uint64_t now);
  std::vector<Pad> pads_;
};
