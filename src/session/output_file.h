// Files the program writes: one writer, and the folders and rotation around it.
//
// Every file the program writes goes through OutputFile: written beside its name and put in
// place only when whole, so a failed write leaves what was there before, and a new name is
// taken exclusively, never over a file that was there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "machine/input_file.h"

// A file written a piece at a time into a temporary file beside its name (hidden, so that no
// listing of the folder takes it for one of its files), which takes its name only when
// published. Until then nothing at that name has changed; a file abandoned, or an object
// destroyed before it was published, leaves no trace. After Publish the file may be written on
// (a replay grows while its game runs). A name that exists and is not a regular file (a device
// such as /dev/stdout, a pipe) is written into as it is and never replaced.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // Will take the place of path, whatever was there. False and why when it cannot be begun.
  bool Create(const std::string& path, std::string& error);
  // Will take folder/stem + suffix or, when that is taken, stem-2 + suffix, stem-3 ...: a name
  // no file had, even when another program takes names in the same folder at the same moment.
  bool CreateNew(const std::string& folder, const std::string& stem, const std::string& suffix,
                 std::string& error);

  bool IsOpen() const { return fd_ >= 0; }
  bool Published() const { return published_; }
  // The name it has, or will have once published (for a new name: known only then).
  const std::string& Path() const { return path_; }

  // Every byte or false; the first failure is kept and said again by every later call.
  bool Write(std::string_view bytes, std::string& error);
  bool Write(const void* data, size_t size, std::string& error);
  // What was written is on the disk (not only with the system): it survives a power cut.
  bool Sync(std::string& error);
  // The file takes its name now, with what it holds so far.
  bool Publish(std::string& error);
  // Syncs, publishes if not yet published, closes: true only if every step and every write
  // before it succeeded.
  bool Close(std::string& error);
  // Not yet published: the temporary file goes and nothing else changes. Published: closed.
  void Abandon();

 private:
  bool Begin(const std::string& folder, const std::string& name, std::string& error);
  bool Fail(const char* what, std::string& error);

  int fd_ = -1;
  bool published_ = false;
  bool inPlace_ = false;  // a device or pipe, written into directly
  bool exclusive_ = false;
  std::string path_;  // the target (for a new name: folder/stem + suffix until published)
  std::string folder_, stem_, suffix_;
  std::string temporary_;
  std::string failure_;
};

// The whole of bytes as path, or path as it was. False and one line naming path and the cause.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);
// The whole of bytes under a new name, as OutputFile::CreateNew takes it; the name in path.
bool WriteNewFile(const std::string& folder, const std::string& stem, const std::string& suffix,
                  std::string_view bytes, std::string& path, std::string& error);

// Makes folder and its parents; false and one line naming it and the cause.
bool MakeFolder(const std::string& folder, std::string& error);

// Keeps the newest keep files of folder whose names end in suffix and removes the others, oldest
// first by the time they were last written (never by their names' order), each with its
// companions (its name followed by each companion suffix). Removes only such files, and the
// temporary files of such names that a program which died while writing them left behind.
void KeepNewest(const std::string& folder, const std::string& suffix, size_t keep,
                const std::vector<std::string>& companions = {});
