/*
 * Answers each question about the machine from the configuration first, then from the system or a
 * built-in default. The screen differs: one stored by setMainScreen hides the configuration
 * entirely, and a mutex guards that stored copy.
 */
#include "platform/device/DeviceFacts.h"

#include <unistd.h>

#include <fstream>
#include <mutex>
#include <optional>

#include "platform/foundation/Config.h"

namespace device {
namespace {

std::mutex screenMutex;
std::optional<Screen> setScreen;

// Text that does not start with a number, or is out of range, gives the fallback. std::stod
// ignores what follows the number, so "2x" reads as 2.
double configNumber(const std::string& key, double fallback) {
  const auto text = foundation::configValue(key);
  if (!text) return fallback;
  try {
    return std::stod(*text);
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string firstLine(const char* file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

std::string systemVersion() { return foundation::systemVersion(); }

std::uint64_t physicalMemory() {
  if (const auto configured = foundation::configValue("device.memory")) {
    try {
      return std::stoull(*configured);
    } catch (const std::exception&) {
    }
  }
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  // sysconf gives -1 for a figure it cannot tell, so 0 here means unknown.
  return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::string hardwareModel() {
  if (const auto configured = foundation::configValue("device.model")) return *configured;
  const std::string product = firstLine("/sys/devices/virtual/dmi/id/product_name");
  // An unreadable file leaves the line empty and ends up here too.
  return product.empty() ? "Linux computer" : product;
}

Screen mainScreen() {
  {
    std::lock_guard lock(screenMutex);
    if (setScreen) return *setScreen;
  }
  Screen screen;
  screen.widthPoints = configNumber("screen.width", screen.widthPoints);
  screen.heightPoints = configNumber("screen.height", screen.heightPoints);
  screen.scale = configNumber("screen.scale", screen.scale);
  // Falls back to the scale just read, so this must follow it: with only screen.scale = 2
  // configured, both scales are 2.
  screen.nativeScale = configNumber("screen.native-scale", screen.scale);
  screen.idiom = foundation::configValue("screen.idiom", "phone") == "tablet" ? Idiom::Tablet : Idiom::Phone;
  return screen;
}

void setMainScreen(const Screen& screen) {
  std::lock_guard lock(screenMutex);
  setScreen = screen;
}

}  // namespace device
