// A report's what-if part filled in: any page, and figures and words from outside (masks, the
// runner's messages), give the page with only that part changed, or the page as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/what_if.h"

namespace {

// The first bytes give the figures, as masks from anywhere would; the rest is the page.
int32_t Take(std::string_view& bytes) {
  int32_t value = 0;
  for (int i = 0; i < 4 && !bytes.empty(); ++i) {
    value =
        static_cast<int32_t>(static_cast<uint32_t>(value) << 8 | static_cast<uint8_t>(bytes[0]));
    bytes.remove_prefix(1);
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WhatIfFigures figures;
  const int runs = static_cast<uint8_t>(Take(bytes)) % 9;
  figures.runs = runs;
  for (int k = 0; k < runs; ++k) {
    figures.acresBurned.push_back(Take(bytes));
    figures.structuresLost.push_back(Take(bytes) % 100000);
  }
  figures.minutes = Take(bytes) % 1000;
  figures.sameMoment = figures.minutes % 2 == 0;
  const int32_t played = Take(bytes) % 1000000;
  const size_t split = bytes.size() / 3;
  const std::string why(bytes.substr(0, split));
  const std::string page(bytes.substr(split));

  // Words from outside never open a tag of their own.
  const std::string missing = MissingWhatIfSection(why);
  if (Escape(why).find_first_of("<>\"") != std::string::npos) __builtin_trap();
  for (const std::string& section :
       {WhatIfSection(figures, played, played % 1000), missing, PendingWhatIfSection(0)}) {
    std::string html = page;
    const size_t begin = page.find("<!-- what-if -->");
    const bool replaced = ReplaceWhatIfSection(html, section);
    if (!replaced) {
      if (html != page) __builtin_trap();
      continue;
    }
    // What came before the part is as it was, the part is the section, and what follows it
    // is what followed the old part's end.
    if (begin == std::string::npos || html.compare(0, begin, page, 0, begin) != 0 ||
        html.compare(begin, section.size(), section) != 0) {
      __builtin_trap();
    }
    const size_t end = page.find("<!-- /what-if -->", begin);
    if (end == std::string::npos) __builtin_trap();
    const size_t after = end + std::string_view("<!-- /what-if -->").size();
    if (html.compare(begin + section.size(), std::string::npos, page, after) != 0) {
      __builtin_trap();
    }
  }
  return 0;
}
