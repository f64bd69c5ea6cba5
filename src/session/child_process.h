// Starting other programs and reaping them as they end: the what-if runs, the browser of F3.
//
// A child starts with nothing of ours open but what it is given (every descriptor from 3 up is
// closed in it, whatever flags it was opened with), and it is reaped the moment it ends by a
// thread of this module, which waits for our own children only: a child someone else in this
// program started is never taken from them. So no child of ours is ever left a zombie, however
// long the player takes before the next click.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The status of a child that ended unseen: something else in this program waited for it, or
// children are reaped by the system (SIGCHLD ignored). How it ended is not known.
constexpr int kStatusUnknown = -1;

struct ChildSpec {
  std::vector<std::string> argv;  // argv[0] is the program
  bool searchPath = false;        // argv[0] may be a name looked up in PATH
  bool quiet = false;             // standard input, output and error on /dev/null
  // Replaces or adds NAME=VALUE entries in our environment for the child.
  std::vector<std::string> environment;
  // Called once, on the reaping thread, with the wait status when the child has ended.
  std::function<void(int status)> ended;
};

// The pid of the started child, or -1 and why (one line) in error. A program that does not
// exist or cannot be run is said here, not later.
pid_t StartChild(const ChildSpec& child, std::string& error);

// Blocks until the child has ended and its ended call has returned; its wait status
// (kStatusUnknown for a pid that is not one of ours). For tests and tools: the game never waits.
int WaitForChild(pid_t pid);

// Children started and not yet reaped.
size_t ChildrenRunning();

// "exit code 3", "signal 9 (Killed)": a wait status as people read it.
std::string ChildEndWords(int status);
