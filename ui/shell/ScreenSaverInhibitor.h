#pragma once
// Holds off the screensaver through the desktop's org.freedesktop.ScreenSaver interface
// while asked to; without a session bus (or without the service) it does nothing.
#include <cstdint>
#include <optional>

namespace orvane::ui {

class ScreenSaverInhibitor {
 public:
  ~ScreenSaverInhibitor() { setInhibited(false); }
  void setInhibited(bool inhibited);
  bool inhibited() const { return cookie_.has_value(); }

 private:
  std::optional<std::uint32_t> cookie_;
};

}  // namespace orvane::ui
