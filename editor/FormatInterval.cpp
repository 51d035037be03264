/*
 * Cuts a millisecond count to whole seconds, then splits them into clock fields.
 */
#include "editor/FormatInterval.h"

#include <algorithm>
#include <cstdio>

namespace orvane {

std::string FormatInterval(std::int64_t milliseconds) {
  // Negative input counts as zero, so -500 prints 00:00.
  const std::int64_t seconds = std::max<std::int64_t>(0, milliseconds) / 1000;
  char text[32];
  // 3599999 still prints 59:59; 3600000 prints 01:00:00.
  if (milliseconds < 3600000)
    std::snprintf(text, sizeof text, "%02d:%02d", int(seconds / 60), int(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
  return text;
}

}  // namespace orvane
