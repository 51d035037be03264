/*
 * Formats seconds as minutes and seconds, and searches type identifiers for a RAW mark.
 */
#include "picker/AssetCellText.h"

#include <cmath>

namespace orvane {

std::string durationText(double seconds) {
  // NaN, infinity and negative values become 0 and read "0:00"; 59.6 rounds to 60 and reads
  // "1:00".
  const long whole = std::isfinite(seconds) && seconds > 0 ? std::lround(seconds) : 0;
  const long minutes = whole / 60, rest = whole % 60;
  return std::to_string(minutes) + (rest < 10 ? ":0" : ":") + std::to_string(rest);
}

bool hasRawResource(const std::vector<photos::AssetResource>& resources) {
  for (const photos::AssetResource& r : resources)
    if (r.uniformTypeIdentifier.find("raw-image") != std::string::npos) return true;
  return false;
}

}  // namespace orvane
