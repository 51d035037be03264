/*
 * Finds the library asset that belongs to a hand-off. ResolvePHAssetForSharedMedia parses the
 * creation date, fetches images and videos from one calendar day before to one day after it, and
 * returns the first asset with a resource whose original name contains the handed-over one. The
 * name takes no part in the fetch; it is compared afterwards, in the order the library returns the
 * assets.
 */
#include "handoff/ResolveSharedMedia.h"

#include <cctype>
#include <ctime>

namespace orvane {
namespace {

using Clock = std::chrono::system_clock;

// Reads `count` digits at `pos` into `value`.
bool digits(const std::string& text, std::size_t pos, std::size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// Date and time at the start of `text` with the given separators; fills `tm` (month 0-11).
bool dateAndTime(const std::string& text, char dateSeparator, char middle, std::tm& tm) {
  int y, mo, d, h, mi, s;
  // The length test comes first because it keeps the fixed positions, up to 18, inside the text.
  // Characters after the nineteenth are left to the caller, which either allows none or reads them
  // as the zone.
  if (text.size() < 19 || !digits(text, 0, 4, y) || text[4] != dateSeparator || !digits(text, 5, 2, mo) ||
      text[7] != dateSeparator || !digits(text, 8, 2, d) || text[10] != middle || !digits(text, 11, 2, h) ||
      text[13] != ':' || !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s))
    return false;
  // Second 60 is let through for a leap second.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  tm = {};
  // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return true;
}

// Seconds east of UTC: "-0800" gives -(8 * 3600) = -28800 and "+01:00" gives 3600. Other shapes,
// the empty string included, give nullopt.
std::optional<int> zoneOffsetSeconds(const std::string& zone) {
  if (zone == "Z") return 0;
  if (zone.size() != 5 && zone.size() != 6) return std::nullopt;
  if (zone[0] != '+' && zone[0] != '-') return std::nullopt;
  int h, m;
  // The six-character form has a colon at index 3, which moves the minutes from index 3 to 4.
  const std::size_t minutesAt = zone.size() == 6 ? 4 : 3;
  if (zone.size() == 6 && zone[3] != ':') return std::nullopt;
  if (!digits(zone, 1, 2, h) || !digits(zone, minutesAt, 2, m) || h > 23 || m > 59) return std::nullopt;
  return (zone[0] == '-' ? -1 : 1) * (h * 3600 + m * 60);
}

// The same local wall-clock time `days` calendar days away (daylight saving aware).
Clock::time_point addCalendarDays(Clock::time_point when, int days) {
  const std::time_t t = Clock::to_time_t(when);
  std::tm local{};
  localtime_r(&t, &local);
  // mktime normalises a day outside the month: 1 March minus one is day 0, which becomes the last
  // day of February. Setting tm_isdst to -1 makes it work out daylight saving for the new date
  // instead of reusing the old setting.
  local.tm_mday += days;
  local.tm_isdst = -1;
  return Clock::from_time_t(std::mktime(&local));
}

}  // namespace

std::optional<Clock::time_point> parseSharedCreationDate(const std::string& text) {
  std::tm tm{};
  if (text.size() == 19 && dateAndTime(text, ':', ' ', tm)) {
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t != -1) return Clock::from_time_t(t);
  }
  if (dateAndTime(text, '-', 'T', tm)) {
    // dateAndTime has already required 19 characters, so substr cannot throw; with exactly 19 the
    // zone is empty and the text is refused.
    const auto offset = zoneOffsetSeconds(text.substr(19));
    // timegm reads the fields as UTC, so the offset is subtracted: 12:00:00 with "-0800" becomes
    // 12:00 + 8 h = 20:00 UTC.
    if (offset) return Clock::from_time_t(timegm(&tm) - *offset);
  }
  return std::nullopt;
}

namespace HelperManager {

std::optional<photos::Asset> ResolvePHAssetForSharedMedia(photos::Library& library, EditManager& handOff) {
  const auto created = parseSharedCreationDate(handOff.createdDateString);
  if (!created) {
    handOff.wasPHAssetFoundForExtension = false;
    return std::nullopt;
  }
  photos::FetchOptions options;
  options.predicate = photos::AssetPredicate{{photos::MediaType::Image, photos::MediaType::Video},
                                             addCalendarDays(*created, -1), addCalendarDays(*created, 1), false};
  options.sortDescriptors = {{"creationDate", false}};
  options.includeHiddenAssets = true;
  options.includeAllBurstAssets = true;
  options.includeAssetSourceTypes = photos::SourceTypeUserLibrary | photos::SourceTypeCloudShared |
                                    photos::SourceTypeSynced;
  const std::string name = handOff.extensionFilename.value_or("");
  // An empty name is contained in every name; it names nothing.
  if (name.empty()) return std::nullopt;
  for (const photos::Asset& asset : library.fetchAssets(options)) {
    for (const photos::AssetResource& resource : library.resources(asset)) {
      if (resource.originalFilename.find(name) != std::string::npos) {
        handOff.wasPHAssetFoundForExtension = true;
        return asset;
      }
    }
  }
  return std::nullopt;
}

}  // namespace HelperManager
}  // namespace orvane
