// Children of ours: nothing of ours open in them, reaped as they end, never another's child.
#include "session/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Runs real programs through StartChild and compares what they saw and how they ended with what
// the module reports. Most tests let a shell script be the judge: its exit code travels back
// through WaitForChild, and ChildEndWords turns it into text. ProcessState and GoneWithin look at
// a process through /proc, so they can tell a zombie from a reaped child without reaping it
// themselves. Signal dispositions, the signal mask and the environment belong to the whole test
// process, so the tests that change them put them back.
extern char** environ;

namespace {

ChildSpec Command(std::vector<std::string> argv) {
  ChildSpec child;
  child.argv = std::move(argv);
  return child;
}

// The state letter of a process in /proc ('Z' a zombie), or 0 when it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  // The program's name stands in parentheses and may itself hold spaces or ')', so the last ')' is
  // sought. In "42 (a) b) S 1" it is the one after b, and two characters on stands the S.
  const size_t paren = line.rfind(')');
  return paren == std::string::npos || paren + 2 >= line.size() ? 0 : line[paren + 2];
}

// Waits, within a generous number of looks, until the process is no longer a zombie of ours.
bool GoneWithin(pid_t pid, int looks) {
  for (int i = 0; i < looks; ++i) {
    if (ProcessState(pid) == 0) return true;
    // Ten milliseconds a look, so 3000 looks last about 30 seconds.
    usleep(10'000);
  }
  return false;
}

TEST(ChildProcess, NoDescriptorOfOursReachesTheChildWhateverItsFlags) {
  // Opened as a careless library would, without close-on-exec.
  const int leaky = ::open("/dev/null", O_RDONLY);
  // Descriptors 0 to 2 are the standard streams, which a child has open anyway; a number among
  // them would prove nothing.
  ASSERT_GE(leaky, 3);
  std::string error;
  // The exit code of test is 0 when the path exists and 1 when it does not, so 1 is the wanted
  // answer below.
  const std::string test = "test -e /proc/self/fd/" + std::to_string(leaky);
  const pid_t pid = StartChild(Command({"/bin/sh", "-c", test}), error);
  ASSERT_GT(pid, 0) << error;
  const int status = WaitForChild(pid);
  ::close(leaky);
  ASSERT_TRUE(WIFEXITED(status)) << ChildEndWords(status);
  EXPECT_EQ(WEXITSTATUS(status), 1) << "descriptor " << leaky << " was open in the child";
}

TEST(ChildProcess, AChildIsReapedAsItEndsWithNoCallOfOurs) {
  // Atomic because the call comes while this thread is only looking at /proc, so it is made from
  // elsewhere.
  std::atomic<int> heard{-2};
  std::string error;
  ChildSpec child = Command({"/bin/sh", "-c", "exit 3"});
  child.ended = [&heard](int status) { heard = status; };
  const pid_t pid = StartChild(child, error);
  ASSERT_GT(pid, 0) << error;
  // Nothing here calls into the module: the child must not stay a zombie all the same.
  ASSERT_TRUE(GoneWithin(pid, 3000)) << "state " << ProcessState(pid);
  // The process is already gone here, so its status must have been remembered. A wait status keeps
  // the exit code in its second byte: 3 << 8 is 768.
  EXPECT_EQ(WaitForChild(pid), 3 << 8);
  EXPECT_EQ(heard.load(), 3 << 8) << "the ended call heard its status";
  EXPECT_EQ(ChildEndWords(3 << 8), "exit code 3");
}

TEST(ChildProcess, AnotherChildOfThisProgramIsNeverTakenFromItsOwner) {
  // A child the module knows nothing of, ended before one of the module's.
  pid_t theirs = 0;
  char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                  const_cast<char*>("exit 7"), nullptr};
  ASSERT_EQ(posix_spawn(&theirs, "/bin/sh", nullptr, nullptr, argv, environ), 0);
  // Theirs must be a zombie before ours starts, or a module that waits for just any child might
  // not meet it first.
  for (int look = 0; look < 3000 && ProcessState(theirs) != 'Z'; ++look) usleep(10'000);
  ASSERT_EQ(ProcessState(theirs), 'Z') << "their child has ended and waits for them";
  std::string error;
  const pid_t ours = StartChild(Command({"/bin/true"}), error);
  ASSERT_GT(ours, 0) << error;
  EXPECT_EQ(WaitForChild(ours), 0);
  int status = 0;
  // Had anyone else reaped it, waitpid would give -1 here and the exit code 7 would be lost.
  ASSERT_EQ(waitpid(theirs, &status, 0), theirs) << "the other child was reaped by someone else";
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ChildProcess, AChildTheSystemReapsEndsUnseenAndIsNotWaitedForForEver) {
  struct sigaction ignore {};
  // With SIGCHLD ignored the kernel discards an ended child without leaving a zombie, so the code
  // 5 can be read by nobody.
  ignore.sa_handler = SIG_IGN;
  struct sigaction was {};
  sigaction(SIGCHLD, &ignore, &was);
  std::atomic<int> heard{0};
  ChildSpec child = Command({"/bin/sh", "-c", "exit 5"});
  child.ended = [&heard](int status) { heard = status; };
  std::string error;
  const pid_t pid = StartChild(child, error);
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(WaitForChild(pid), kStatusUnknown);
  sigaction(SIGCHLD, &was, nullptr);
  EXPECT_EQ(heard.load(), kStatusUnknown) << "the ended call is told it is not known how";
  EXPECT_EQ(ChildrenRunning(), 0u);
}

TEST(ChildProcess, AQuietChildSaysNothingOnOurOutput) {
  // The loud round shows that the capture does see a child's output; without it the empty strings
  // of the quiet round would mean little.
  for (const bool quiet : {false, true}) {
    ChildSpec child = Command({"/bin/sh", "-c", "echo from-the-child; echo from-the-child >&2"});
    child.quiet = quiet;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string error;
    const pid_t pid = StartChild(child, error);
    // A failed start still passes on to the two lines that end the captures, and is judged after
    // them.
    const int status = pid > 0 ? WaitForChild(pid) : -1;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(status, 0) << error;
    EXPECT_EQ(out, quiet ? "" : "from-the-child\n") << "quiet " << quiet;
    EXPECT_EQ(err, quiet ? "" : "from-the-child\n") << "quiet " << quiet;
  }
}

TEST(ChildProcess, AProgramThatCannotRunIsSaidAtOnce) {
  std::string error;
  EXPECT_EQ(StartChild(Command({"/no/such/program"}), error), -1);
  EXPECT_NE(error.find("/no/such/program"), std::string::npos) << error;
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  ChildSpec nowhere = Command({"no-such-program-anywhere"});
  // A bare name is looked up in PATH, and finding nothing there must fail the start just as a bad
  // path does.
  nowhere.searchPath = true;
  EXPECT_EQ(StartChild(nowhere, error), -1);
}

TEST(ChildProcess, TheChildGetsOurEnvironmentWithTheChangesAndDefaultSignals) {
  ::setenv("WILDBLAZE_CHILD_TEST", "before", 1);
  // Ignored here and held back here: neither may reach the child.
  struct sigaction ignore {};
  // An ignored signal and a blocked one both survive exec, unlike a handler, so the child has them
  // unless they are reset.
  ignore.sa_handler = SIG_IGN;
  struct sigaction was {};
  sigaction(SIGTERM, &ignore, &was);
  sigset_t held, before;
  sigemptyset(&held);
  sigaddset(&held, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  std::string error;
  // Each step must hold for exit code 0: the new value, exactly one entry of that name, and two
  // clear mask bits. Signal n is bit n - 1, so SIGHUP (1) is 0x1 and SIGTERM (15) is 0x4000.
  ChildSpec child = Command({"/bin/sh", "-c",
                             "[ \"$WILDBLAZE_CHILD_TEST\" = after ] && "
                             "[ $(tr '\\0' '\\n' </proc/$$/environ | grep -c "
                             "'^WILDBLAZE_CHILD_TEST=') -eq 1 ] && "
                             "b=$(sed -n 's/^SigBlk:\\s*//p' /proc/self/status) && "
                             "i=$(sed -n 's/^SigIgn:\\s*//p' /proc/self/status) && "
                             "[ $((0x$b & 0x1)) -eq 0 ] && [ $((0x$i & 0x4000)) -eq 0 ]"});
  child.quiet = true;
  child.environment = {"WILDBLAZE_CHILD_TEST=after"};
  const pid_t pid = StartChild(child, error);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTERM, &was, nullptr);
  ::unsetenv("WILDBLAZE_CHILD_TEST");
  ASSERT_GT(pid, 0) << error;
  EXPECT_EQ(WaitForChild(pid), 0);
  // A bare signal number is itself the wait status of a process killed by it, so no child is
  // needed.
  EXPECT_EQ(ChildEndWords(SIGKILL), "signal 9 (Killed)");
}

}  // namespace
