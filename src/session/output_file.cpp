// Files the program writes: the one writer, new names, folders and rotation.
#include "session/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "machine/input_file.h"

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Moves from to to unless to exists: true, or false with errno (EEXIST when the name is taken).
bool RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // A folder whose file system cannot rename exclusively: a hard link is just as exclusive.
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // Nor links (some removable disks): the last resort is a look before the move.
  struct stat status {};
  if (::lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// ".NAME.XXXXXX" of a NAME that ends in suffix, whose writer is gone: its lock is free.
bool IsLeftTemporary(const std::string& folder, const std::string& name,
                     const std::string& suffix) {
  constexpr size_t kTemplate = 7;  // ".XXXXXX"
  if (name.size() < 1 + suffix.size() + kTemplate || name[0] != '.' ||
      name.compare(name.size() - kTemplate - suffix.size(), suffix.size(), suffix) != 0 ||
      name[name.size() - kTemplate] != '.') {
    return false;
  }
  const int fd = ::open((folder + "/" + name).c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat status {};
  const bool left =
      ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return left;
}

}  // namespace

// --- OutputFile ---

OutputFile::OutputFile(OutputFile&& other) noexcept {
  *this = std::move(other);
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    fd_ = std::exchange(other.fd_, -1);
    published_ = other.published_;
    inPlace_ = other.inPlace_;
    exclusive_ = other.exclusive_;
    path_ = std::move(other.path_);
    folder_ = std::move(other.folder_);
    stem_ = std::move(other.stem_);
    suffix_ = std::move(other.suffix_);
    temporary_ = std::move(other.temporary_);
    failure_ = std::move(other.failure_);
  }
  return *this;
}

OutputFile::~OutputFile() {
  Abandon();
}

bool OutputFile::Fail(const char* what, std::string& error) {
  if (failure_.empty())
    failure_ = std::string("cannot ") + what + " " + path_ + ": " + SystemCause(errno);
  error = failure_;
  return false;
}

bool OutputFile::Begin(const std::string& folder, const std::string& name, std::string& error) {
  Abandon();
  failure_.clear();
  published_ = false;
  inPlace_ = false;
  // The temporary file's name starts with a dot and ends unlike any file of ours.
  temporary_ = folder + "/." + name + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    temporary_.clear();
    return Fail("write", error);
  }
  // Held while we live: a temporary file whose lock can be taken was left by a program that died
  // before it could publish or remove it (KeepNewest clears those away).
  ::flock(fd_, LOCK_EX | LOCK_NB);
  // mkostemp makes the file for its owner only; a finished file has the mode any new file of the
  // user's would (the umask), or that of the file it replaces.
  struct stat status {};
  mode_t mode = 0;
  if (!exclusive_ && ::stat(path_.c_str(), &status) == 0) {
    mode = status.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd_, mode);
  return true;
}

bool OutputFile::Create(const std::string& path, std::string& error) {
  exclusive_ = false;
  std::string target = path;
  struct stat status {};
  // A link stays a link: what it points at is the file replaced.
  if (::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    std::error_code ignored;
    const fs::path resolved = fs::canonical(target, ignored);
    if (!resolved.empty()) target = resolved.string();
  }
  path_ = target;
  if (::stat(target.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    Abandon();
    failure_.clear();
    if (S_ISDIR(status.st_mode)) {
      errno = EISDIR;
      return Fail("write", error);
    }
    // A device or a pipe is written into; O_NONBLOCK: a pipe nobody reads refuses at once.
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return Fail("write", error);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    inPlace_ = true;
    published_ = true;
    path_ = path;
    return true;
  }
  const bool begun = Begin(FolderOf(target), NameOf(target), error);
  path_ = path;
  return begun;
}

bool OutputFile::CreateNew(const std::string& folder, const std::string& stem,
                           const std::string& suffix, std::string& error) {
  exclusive_ = true;
  folder_ = folder;
  stem_ = stem;
  suffix_ = suffix;
  path_ = folder + "/" + stem + suffix;
  return Begin(folder, stem + suffix, error);
}

bool OutputFile::Write(const void* data, size_t size, std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (fd_ < 0) {
    errno = EBADF;
    return Fail("write", error);
  }
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return Fail("write", error);
    }
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

bool OutputFile::Write(std::string_view bytes, std::string& error) {
  return Write(bytes.data(), bytes.size(), error);
}

bool OutputFile::Sync(std::string& error) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (fd_ < 0) {
    errno = EBADF;
    return Fail("write", error);
  }
  // A device or a pipe may have nothing to sync; what matters there is that the writes went in.
  if (::fsync(fd_) != 0 && !(inPlace_ && (errno == EINVAL || errno == EROFS))) {
    return Fail("write", error);
  }
  return true;
}

bool OutputFile::Publish(std::string& error) {
  if (published_) {
    if (failure_.empty()) return true;
    error = failure_;
    return false;
  }
  if (!Sync(error)) return false;
  if (!exclusive_) {
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) return Fail("write", error);
  } else {
    for (int n = 2;; ++n) {
      if (RenameNoReplace(temporary_, path_)) break;
      if (errno != EEXIST) return Fail("write", error);
      path_ = folder_ + "/" + stem_ + "-" + std::to_string(n) + suffix_;
    }
  }
  temporary_.clear();
  published_ = true;
  return true;
}

bool OutputFile::Close(std::string& error) {
  if (fd_ < 0) {
    if (!failure_.empty()) error = failure_;
    return failure_.empty();
  }
  bool ok = Sync(error) && Publish(error);
  if (::close(fd_) != 0 && ok) {
    fd_ = -1;
    ok = Fail("write", error);
  }
  fd_ = -1;
  if (!ok) Abandon();
  return ok;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!published_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  return file.Create(path, error) && file.Write(bytes, error) && file.Close(error);
}

bool WriteNewFile(const std::string& folder, const std::string& stem, const std::string& suffix,
                  std::string_view bytes, std::string& path, std::string& error) {
  OutputFile file;
  if (!file.CreateNew(folder, stem, suffix, error) || !file.Write(bytes, error) ||
      !file.Close(error)) {
    return false;
  }
  path = file.Path();
  return true;
}

bool MakeFolder(const std::string& folder, std::string& error) {
  std::error_code cause;
  fs::create_directories(folder, cause);
  if (!cause && fs::is_directory(folder, cause)) return true;
  error =
      "cannot make the folder " + folder + ": " + (cause ? cause.message() : SystemCause(ENOTDIR));
  return false;
}

void KeepNewest(const std::string& folder, const std::string& suffix, size_t keep,
                const std::vector<std::string>& companions) {
  struct Kept {
    fs::file_time_type written;
    std::string name;
  };
  std::vector<Kept> kept;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (IsLeftTemporary(folder, name, suffix)) {
      ::unlink((folder + "/" + name).c_str());
      continue;
    }
    if (name.size() <= suffix.size() || name[0] == '.' ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    std::error_code ignored;
    if (!entry->is_regular_file(ignored)) continue;
    const fs::file_time_type written = entry->last_write_time(ignored);
    kept.push_back({written, name});
  }
  if (kept.size() <= keep) return;
  // Files written in the same instant fall back on their names, the shorter first: a name with
  // "-2" added came after the one without.
  std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
    if (a.written != b.written) return a.written < b.written;
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
  });
  for (size_t i = 0; i + keep < kept.size(); ++i) {
    const std::string path = folder + "/" + kept[i].name;
    std::error_code ignored;
    fs::remove(path, ignored);
    for (const std::string& companion : companions) fs::remove(path + companion, ignored);
  }
}
