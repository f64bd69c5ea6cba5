// The wind schedule a report's what-if runs read: any bytes, a whole schedule or a refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/what_if.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  WindSchedule schedule;
  std::string error;
  if (ReadWindSchedule(text, schedule, error)) {
    // What was read is written back exactly as it came.
    if (WriteWindSchedule(schedule) != text) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
