#pragma once
// The kernel's view of memory: whether this computer is running short, for the screens'
// memory warnings. Short means the memory available (MemAvailable) has fallen below
// `lowFraction` of the total.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace device {

struct MemoryFigures {
  std::uint64_t totalBytes = 0;
  std::uint64_t availableBytes = 0;
};

// Read from a /proc/meminfo-formatted file; nothing when it lacks either line.
std::optional<MemoryFigures> readMemoryFigures(const std::filesystem::path& meminfo = "/proc/meminfo");

bool memoryIsShort(const MemoryFigures& figures, double lowFraction = 0.05);

}  // namespace device
