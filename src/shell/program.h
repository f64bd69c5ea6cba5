// The program's entry, its one main loop, and its shut-down.
#pragma once

// Runs the whole game: start-up, the main loop until the player quits, shut-down. Never
// returns: the program ends through EndProgram with its exit code.
[[noreturn]] void RunProgram();

// The start-up steps before the main loop.
void StartUp();
// The game's screen as the start-up opens it: EGA's high-resolution mode, the units' sprite
// buffers and the map's cell geometry. Everything that draws or runs the game outside the
// program (the tools, the tests) opens its screen here, so it draws as the game does.
void OpenGameScreen();
// A buffer for each unit's symbol and one for what lies under it; the bytes each one holds.
unsigned AllocateSpriteBuffers();
// One pass of the main loop.
void MainLoopPass();
// A game is in play: after GO, no question asked, no button held down (a continued game goes
// on from the last moment this was so).
bool GameInPlay();
// Shut-down after the loop; ends the program.
[[noreturn]] void ShutDown();
