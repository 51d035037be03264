#pragma once
// Media time as a rational number of seconds (value / timescale), and ranges of it.
#include <cstdint>

namespace media {

struct Time {
  std::int64_t value = 0;
  std::int32_t timescale = 1;
  bool valid = true;

  static Time invalid() { return {0, 1, false}; }
  static Time seconds(double s, std::int32_t timescale = 600) {
    return {static_cast<std::int64_t>(s * timescale + (s >= 0 ? 0.5 : -0.5)), timescale, true};
  }
  double seconds() const { return valid && timescale ? double(value) / timescale : 0.0; }
};

struct TimeRange {
  Time start;
  Time duration;
  static TimeRange everything() { return {{0, 1, true}, Time::invalid()}; }
  bool contains(double s) const {
    return s >= start.seconds() && (!duration.valid || s < start.seconds() + duration.seconds());
  }
};

}  // namespace media
