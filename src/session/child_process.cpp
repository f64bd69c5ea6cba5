// Children of ours: started with nothing of ours open in them, reaped by one thread as they end.
#include "session/child_process.h"

#include <csignal>
#include <cstring>  // strsignal

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;
#endif

#include "machine/input_file.h"

std::string ChildEndWords(int status) {
#ifdef __EMSCRIPTEN__
  return "exit code " + std::to_string(status);
#else
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = strsignal(signal);
    return "signal " + std::to_string(signal) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "wait status " + std::to_string(status);
#endif
}

#ifdef __EMSCRIPTEN__

pid_t StartChild(const ChildSpec&, std::string& error) {
  error = "a page cannot start programs";
  return -1;
}
int WaitForChild(pid_t) {
  return -1;
}
size_t ChildrenRunning() {
  return 0;
}

#else

namespace {

struct Child {
  int pidfd = -1;  // -1 where the system has none: the thread then looks now and then
  std::function<void(int)> ended;
};

// The statuses of children that have ended, kept for a while for WaitForChild.
constexpr size_t kKeptEnds = 256;

struct Reaper {
  std::mutex lock;
  std::condition_variable changed;
  std::map<pid_t, Child> running;
  std::deque<std::pair<pid_t, int> > ends;
  int wake = -1;  // an eventfd: a child was added
  bool started = false;

  void Run();
  void Ended(pid_t pid, int status);
};

// Never destroyed: the thread may still be polling while the program exits.
Reaper& TheReaper() {
  static Reaper* reaper = new Reaper;
  return *reaper;
}

int OpenPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

void Reaper::Ended(pid_t pid, int status) {
  std::function<void(int)> callback;
  {
    std::lock_guard<std::mutex> hold(lock);
    const auto child = running.find(pid);
    if (child == running.end()) return;
    if (child->second.pidfd >= 0) ::close(child->second.pidfd);
    callback = std::move(child->second.ended);
  }
  // Outside the lock: the call may start or wait for nothing of ours, but it may take its time.
  if (callback) callback(status);
  std::lock_guard<std::mutex> hold(lock);
  running.erase(pid);
  ends.emplace_back(pid, status);
  if (ends.size() > kKeptEnds) ends.pop_front();
  changed.notify_all();
}

void Reaper::Run() {
  for (;;) {
    std::vector<pollfd> watched = {{wake, POLLIN, 0}};
    std::vector<pid_t> pids;
    bool blind = false;
    {
      std::unique_lock<std::mutex> hold(lock);
      for (const auto& [pid, child] : running) {
        pids.push_back(pid);
        if (child.pidfd >= 0) {
          watched.push_back({child.pidfd, POLLIN, 0});
        } else {
          blind = true;
        }
      }
    }
    // A child without a pidfd is looked at a few times a second; the others wake the poll.
    const int got = ::poll(watched.data(), watched.size(), blind ? 200 : -1);
    if (got < 0 && errno != EINTR) ::usleep(100'000);
    if (watched[0].revents != 0) {
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t read = ::read(wake, &count, sizeof count);
    }
    for (const pid_t pid : pids) {
      int status = 0;
      pid_t done = 0;
      do {
        done = ::waitpid(pid, &status, WNOHANG);
      } while (done < 0 && errno == EINTR);
      if (done == pid) {
        Ended(pid, status);
      } else if (done < 0 && errno == ECHILD) {
        // Someone, or the system, waited for it behind our back: it has ended, unseen.
        Ended(pid, kStatusUnknown);
      }
    }
  }
}

// Our environment with the given NAME=VALUE entries in place of those of the same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view existing(*entry);
    bool replaced = false;
    for (const std::string& change : changes) {
      const size_t equals = change.find('=');
      if (equals != std::string::npos && existing.size() > equals &&
          existing.compare(0, equals + 1, change, 0, equals + 1) == 0) {
        replaced = true;
      }
    }
    if (!replaced) result.emplace_back(existing);
  }
  result.insert(result.end(), changes.begin(), changes.end());
  return result;
}

}  // namespace

pid_t StartChild(const ChildSpec& child, std::string& error) {
  if (child.argv.empty()) {
    error = "no program to start";
    return -1;
  }
  Reaper& reaper = TheReaper();
  {
    std::lock_guard<std::mutex> hold(reaper.lock);
    if (!reaper.started) {
      reaper.wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
      if (reaper.wake < 0) {
        error = "cannot start " + child.argv[0] + ": " + SystemCause(errno);
        return -1;
      }
      std::thread([&reaper] { reaper.Run(); }).detach();
      reaper.started = true;
    }
  }

  std::vector<std::string> args = child.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = ChildEnvironment(child.environment);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  if (child.quiet) {
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  }
  // Whatever a library of ours opened without close-on-exec stays ours.
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  // The child starts with no signal blocked and the usual answer to each: what we ignore or
  // hold back is our business, not a browser's or a runner's.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (const int signal : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaddset(&defaults, signal);
  }
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  const int failed =
      child.searchPath
          ? posix_spawnp(&pid, args[0].c_str(), &files, &attributes, argv.data(), envp.data())
          : posix_spawn(&pid, args[0].c_str(), &files, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) {
    error = "cannot start " + child.argv[0] + ": " + SystemCause(failed);
    return -1;
  }
  {
    std::lock_guard<std::mutex> hold(reaper.lock);
    reaper.running[pid] = {OpenPidfd(pid), child.ended};
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t wrote = ::write(reaper.wake, &one, sizeof one);
  return pid;
}

int WaitForChild(pid_t pid) {
  Reaper& reaper = TheReaper();
  std::unique_lock<std::mutex> hold(reaper.lock);
  for (;;) {
    for (const auto& [done, status] : reaper.ends) {
      if (done == pid) return status;
    }
    if (reaper.running.count(pid) == 0) return kStatusUnknown;
    reaper.changed.wait(hold);
  }
}

size_t ChildrenRunning() {
  Reaper& reaper = TheReaper();
  std::lock_guard<std::mutex> hold(reaper.lock);
  return reaper.running.size();
}

#endif
