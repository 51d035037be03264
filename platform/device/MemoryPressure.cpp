/*
 * Picks two figures out of a meminfo file and compares them with a fraction.
 */
#include "platform/device/MemoryPressure.h"

#include <fstream>
#include <sstream>
#include <string>

namespace device {

std::optional<MemoryFigures> readMemoryFigures(const std::filesystem::path& meminfo) {
  std::ifstream in(meminfo);
  std::optional<std::uint64_t> total, available;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    std::uint64_t kilobytes = 0;
    if (!(fields >> key >> kilobytes)) continue;
    // The file counts in units of 1024 bytes, so "MemTotal: 8000000 kB" becomes 8192000000.
    if (key == "MemTotal:") total = kilobytes * 1024;
    if (key == "MemAvailable:") available = kilobytes * 1024;
  }
  if (!total || !available) return std::nullopt;
  return MemoryFigures{*total, *available};
}

bool memoryIsShort(const MemoryFigures& figures, double lowFraction) {
  // A total of zero is never short. With a total of 8000 and a fraction of 0.05, 399 available is
  // short and 401 is not.
  return figures.totalBytes > 0 && double(figures.availableBytes) < lowFraction * double(figures.totalBytes);
}

}  // namespace device
