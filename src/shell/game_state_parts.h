// The program's own parts of the machine's state: what a saved game holds beside the machine.
#pragma once

// Adds the game's record (with what the sprite buffers hold) and its random generator to the
// state the machine saves, and tells the machine when a game is in play. Called once, before
// the program runs; again changes nothing.
void AddGameStateParts();
