// Files from outside: one check for every reader.
//
// Every file someone else could have put in our way (a map, a picture, a replay, a mask, a
// schedule) is read through ReadInputFile or OpenInputFile, which refuse what is not a regular
// file and never read more than its format can hold plus one byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

enum class InputFault : uint8_t {
  None,
  Missing,     // no such file
  NotRegular,  // a folder, a pipe, a device, a socket
  TooLarge,    // longer than its format can be
  Unreadable,  // anything else the system says (permission, an I/O error)
};

// Reads the whole of path into bytes, refusing (false, and one line naming path in error) what is
// not a regular file and what is longer than most bytes: it reads at most most + 1 bytes to know.
// Never blocks on a pipe. fault, when given, says which refusal it was.
bool ReadInputFile(const std::string& path, size_t most, std::string& bytes, std::string& error,
                   InputFault* fault = nullptr);
bool ReadInputFile(const std::string& path, size_t most, std::vector<uint8_t>& bytes,
                   std::string& error, InputFault* fault = nullptr);

// Opens path for a reader that goes through it piece by piece: nullptr, and why in error, for
// what is not a regular file. Never blocks on a pipe; close it with std::fclose.
std::FILE* OpenInputFile(const std::string& path, std::string& error, InputFault* fault = nullptr);

// "No space left on device", "Read-only file system" ...: the system's words for errno.
std::string SystemCause(int errorNumber);
