/*
 * Turns hexadecimal text into colours and serves the fixed palette, parsing each entry on its
 * first request. The getters return references into the manager's own slots, so these stay valid
 * as long as the manager does.
 */
#include "shell/ThemeManager.h"

#include <cctype>

namespace orvane {

Colour colorwithHexString(const std::string& hex, double alpha) {
  std::size_t i = 0;
  while (i < hex.size() && hex[i] == '#') ++i;
  unsigned long value = 0;
  for (; i < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(hex[i])));
    value = (value << 4) | static_cast<unsigned long>(c <= '9' ? c - '0' : c - 'a' + 10);
    // Keeps the last eight digits, of which the colour uses the lowest six: "#4F5B6E" gives 79, 91
    // and 110, each over 255.
    value &= 0xFFFFFFFFul;
  }
  return {((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0, (value & 0xFF) / 255.0, alpha};
}

namespace {
const Colour& cached(std::optional<Colour>& slot, const char* hex, double alpha) {
  // Once the slot is filled, `hex` and `alpha` are ignored.
  if (!slot) slot = colorwithHexString(hex, alpha);
  return *slot;
}
}  // namespace

const Colour& ThemeManager::GetBgImageView() { return cached(bgImageView_, "#C5C3C4", 1.0); }
const Colour& ThemeManager::GetBgColourMain() { return cached(bgColourMain_, "#E6E3E5", 1.0); }
const Colour& ThemeManager::GetBgColourNavPanel() { return cached(bgColourNavPanel_, "#E6E3E5", 0.8); }
const Colour& ThemeManager::GetUIColourActive() { return cached(uiColourActive_, "#4F5B6E", 1.0); }
const Colour& ThemeManager::GetBgColourExportView() { return cached(bgColourExportView_, "#000000", 0.5); }

ThemeManager& sharedThemeManager() {
  static ThemeManager manager;
  return manager;
}

}  // namespace orvane
