#pragma once
// The player's time label.
#include <cstdint>
#include <string>

namespace orvane {

// "%02d:%02d" (minutes, seconds) below an hour, "%02d:%02d:%02d" (hours, minutes within the
// hour, seconds within the minute) from an hour on; parts of a second are cut off.
std::string FormatInterval(std::int64_t milliseconds);

}  // namespace orvane
