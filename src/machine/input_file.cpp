// Files from outside: the one check every reader goes through.
#include "machine/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string SystemCause(int errorNumber) {
  return std::strerror(errorNumber);
}

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

void SetFault(InputFault* fault, InputFault value) {
  if (fault != nullptr) *fault = value;
}

// A descriptor for reading that only a regular file gives: O_NONBLOCK so that opening a pipe with
// no writer returns at once instead of waiting for one.
int OpenRegular(const std::string& path, std::string& error, InputFault* fault, off_t& size) {
  SetFault(fault, InputFault::None);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int cause = errno;
    SetFault(fault, cause == ENOENT ? InputFault::Missing : InputFault::Unreadable);
    error = "cannot read " + path + ": " + SystemCause(cause);
    return -1;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int cause = errno;
    ::close(fd);
    SetFault(fault, InputFault::Unreadable);
    error = "cannot read " + path + ": " + SystemCause(cause);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    SetFault(fault, InputFault::NotRegular);
    error = "cannot read " + path + ": it is " + KindOf(status.st_mode) + ", not a file";
    return -1;
  }
  // Back to blocking reads: a regular file never waits, and some systems refuse the flag later.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = status.st_size;
  return fd;
}

template <typename Bytes>
bool ReadWhole(const std::string& path, size_t most, Bytes& bytes, std::string& error,
               InputFault* fault) {
  bytes.clear();
  off_t size = 0;
  const int fd = OpenRegular(path, error, fault, size);
  if (fd < 0) return false;
  auto tooLarge = [&] {
    ::close(fd);
    bytes.clear();
    SetFault(fault, InputFault::TooLarge);
    error = "cannot read " + path + ": it is larger than " + std::to_string(most) +
            " bytes, more than such a file can hold";
    return false;
  };
  if (size < 0 || static_cast<uint64_t>(size) > most) return tooLarge();
  // The size is only a hint (the file may grow or shrink as we read): read to its end, but never
  // more than one byte beyond what the format allows.
  bytes.resize(static_cast<size_t>(size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > most) return tooLarge();
      bytes.resize(std::min(most + 1, filled * 2 + 4096));
    }
    const ssize_t got =
        ::read(fd, reinterpret_cast<char*>(bytes.data()) + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int cause = errno;
      ::close(fd);
      bytes.clear();
      SetFault(fault, InputFault::Unreadable);
      error = "cannot read " + path + ": " + SystemCause(cause);
      return false;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  ::close(fd);
  if (filled > most) return tooLarge();
  bytes.resize(filled);
  return true;
}

}  // namespace

bool ReadInputFile(const std::string& path, size_t most, std::string& bytes, std::string& error,
                   InputFault* fault) {
  return ReadWhole(path, most, bytes, error, fault);
}

bool ReadInputFile(const std::string& path, size_t most, std::vector<uint8_t>& bytes,
                   std::string& error, InputFault* fault) {
  return ReadWhole(path, most, bytes, error, fault);
}

std::FILE* OpenInputFile(const std::string& path, std::string& error, InputFault* fault) {
  off_t size = 0;
  const int fd = OpenRegular(path, error, fault, size);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "rb");
  if (file == nullptr) {
    const int cause = errno;
    ::close(fd);
    SetFault(fault, InputFault::Unreadable);
    error = "cannot read " + path + ": " + SystemCause(cause);
  }
  return file;
}
