// libFuzzer target for the desktop's list of the user's folders (user-dirs.dirs): any bytes as
// the list; the folder of pictures found is absolute or none.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* home : {"/home/p", ""}) {
    const std::string folder = PicturesFolderOf(text, home);
    if (!folder.empty() && (folder[0] != '/' || folder == home)) __builtin_trap();
  }
  return 0;
}
