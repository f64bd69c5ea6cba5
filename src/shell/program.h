// The program's entry, its one main loop, and its shut-down.
#pragma once

// Runs the whole game: start-up, the main loop until the player quits, shut-down. Never
// returns: the program ends through EndProgram with its exit code.
[[noreturn]] void RunProgram();

// The start-up steps before the main loop.
void StartUp();
// One pass of the main loop.
void MainLoopPass();
// Shut-down after the loop; ends the program.
[[noreturn]] void ShutDown();
