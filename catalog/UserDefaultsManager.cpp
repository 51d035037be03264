/*
 * Turns typed settings into text in the preferences store and back, and picks the value to report
 * when a key is absent. The offline queue is stored as JSON, with an empty text for no queue. The
 * launch counter is a comma-separated log of local dates: IncrementAppLaunchCounter appends one
 * per launch, and IsFeedbackThresholdReached drops old entries, counts the rest and reports the
 * threshold once.
 */
#include "catalog/UserDefaultsManager.h"

#include <cctype>
#include <ctime>
#include <sstream>
#include <vector>

#include "catalog/JsonRecord.h"

namespace orvane::UserDefaultsManager {
namespace {

constexpr const char* kThresholdMarker = "2.0";
constexpr int kFeedbackLaunches = 10;
constexpr std::time_t kCutOffLookBack = 259200;  // three days

// The fallback covers only a missing key; a stored text without digits still gives 0.
std::int64_t numberOr(Store& store, const char* key, std::int64_t absent) {
  const auto text = store.get(key);
  return text ? numberFromText(*text) : absent;
}

std::tm localTime(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::string formatLocalDate(std::time_t t) {
  const std::tm local = localTime(t);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// Local midnight of a "yyyy-MM-dd" entry; nothing for an entry that is not a date.
std::optional<std::time_t> parseLocalDate(const std::string& entry) {
  int year = 0, month = 0, day = 0;
  char dash1 = 0, dash2 = 0, extra = 0;
  std::istringstream in(entry);
  // Reading one more character must fail, so text after the day rejects the entry; one-digit
  // months and days pass.
  if (!(in >> year >> dash1 >> month >> dash2 >> day) || dash1 != '-' || dash2 != '-' || (in >> extra))
    return std::nullopt;
  // A coarse check: day 31 of a 30-day month passes, and mktime turns it into the 1st of the next
  // month.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  // -1 lets mktime work out whether daylight saving time applies on that day; a fixed value could
  // shift midnight by an hour.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// The start of the local calendar month that contains the moment three days ago.
std::time_t feedbackCutOff(std::time_t now) {
  // On the 2nd the look-back lands in the previous month, so launches since that month's 1st still
  // count; on the 5th the cut-off is the current month's 1st.
  std::tm month = localTime(now - kCutOffLookBack);
  month.tm_mday = 1;
  month.tm_hour = month.tm_min = month.tm_sec = 0;
  month.tm_isdst = -1;
  return std::mktime(&month);
}

std::vector<std::string> splitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ',')) parts.push_back(part);
  return parts;
}

std::optional<EditSyncUnitsWrapper> decodeQueue(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return json::decode<EditSyncUnitsWrapper>(*text);
}

}  // namespace

std::int64_t numberFromText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // For "-9223372036854775808" the value before the last digit is 922337203685477580 and the
    // limit is 922337203685477579, so the saturated INT64_MIN is also the exact result.
    if (value > (INT64_MAX - digit) / 10) return negative ? INT64_MIN : INT64_MAX;  // saturate, never overflow
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

// Without a text the stored edits stay as they are; this cannot clear them.
void SaveMyEdits(const std::optional<std::string>& text, Store& store) {
  if (text) store.set(kMyEdits, *text);
}

std::optional<std::string> GetMyEdits(Store& store) { return store.get(kMyEdits); }

std::optional<EditSyncUnitsWrapper> GetOfflineEditSyncUnits(Store& store) {
  return decodeQueue(store.get(kOfflineQueue));
}

void SaveOfflineEditSyncUnits(const std::optional<EditSyncUnitsWrapper>& units, Store& store) {
  store.set(kOfflineQueue, units ? json::encode(*units) : std::string());
}

void UpdateOfflineEditSyncUnits(
    const std::function<std::optional<EditSyncUnitsWrapper>(std::optional<EditSyncUnitsWrapper>)>& change,
    Store& store) {
  // Decoding, changing and encoding all happen inside the store's update, so another writer's
  // units cannot get lost between a read and a write.
  store.update(kOfflineQueue, [&](const std::optional<std::string>& current) {
    const std::optional<EditSyncUnitsWrapper> next = change(decodeQueue(current));
    return std::optional<std::string>(next ? json::encode(*next) : std::string());
  });
}

std::int64_t GetLastCloudToAppSyncDate(Store& store) { return numberOr(store, kLastCloudToAppSyncDate, -1); }

void SaveLastCloudToAppSyncDate(std::int64_t seconds, Store& store) {
  // A zero time is ignored and the earlier one stays.
  if (seconds == 0) return;
  store.set(kLastCloudToAppSyncDate, std::to_string(seconds));
}

// Nothing removes the key: the signed-out state must not keep an old identifier.
void SaveAppleId(const std::optional<std::string>& appleId, Store& store) {
  if (appleId) store.set(kAppleId, *appleId);
  else store.remove(kAppleId);
}

std::optional<std::string> GetAppleId(Store& store) { return store.get(kAppleId); }

void IncrementAppLaunchCounter(Store& store, Clock::time_point now) {
  const std::string today = formatLocalDate(Clock::to_time_t(now));
  // One entry per launch: two launches on one day add the same date twice, and both count.
  store.update(kLaunchCounter, [&](const std::optional<std::string>& log) {
    return std::optional<std::string>(log && !log->empty() ? *log + "," + today : today);
  });
}

// Asking also writes: the log is cut down to readable entries from the cut-off on, whatever the
// answer is.
bool IsFeedbackThresholdReached(Store& store, Clock::time_point now) {
  const std::time_t cutOff = feedbackCutOff(Clock::to_time_t(now));
  std::string kept;
  int count = 0;
  for (const std::string& entry : splitCommas(store.get(kLaunchCounter).value_or(""))) {
    const auto date = parseLocalDate(entry);
    if (!date || *date < cutOff) continue;
    kept += (count++ ? "," : "") + entry;
  }
  store.set(kLaunchCounter, kept);
  // An unset marker differs from "2.0" too, so the tenth recent launch gives true; the marker
  // stored then keeps later calls false.
  if (count >= kFeedbackLaunches && store.get(kFeedbackThresholdReached) != kThresholdMarker) {
    store.set(kFeedbackThresholdReached, kThresholdMarker);
    return true;
  }
  return false;
}

std::int64_t GetFilterCategory(Store& store) { return numberOr(store, kFilmCategory, -1); }
void SaveFilterCategory(std::int64_t category, Store& store) { store.set(kFilmCategory, std::to_string(category)); }

// Unset means on here, while GetCinematicFpsState treats unset as off.
bool GetDateStampState(Store& store) {
  const auto text = store.get(kDateStamp);
  return !text || *text == "YES";
}
void SaveDateStampState(const std::string& yesOrNo, Store& store) { store.set(kDateStamp, yesOrNo); }

bool GetCinematicFpsState(Store& store) { return store.get(kCinematicFps) == "YES"; }
void SaveCinematicFpsState(const std::string& yesOrNo, Store& store) { store.set(kCinematicFps, yesOrNo); }

std::string GetPhotoExportOption(Store& store) { return store.get(kPhotoExportOption).value_or(""); }
void SavePhotoExportOption(const std::string& code, Store& store) { store.set(kPhotoExportOption, code); }
std::string GetVideoExportOption(Store& store) { return store.get(kVideoExportOption).value_or(""); }
void SaveVideoExportOption(const std::string& code, Store& store) { store.set(kVideoExportOption, code); }

bool GetRawLensCorrections(Store& store) { return store.get(kRawLensCorrections) != "NO"; }

void SaveRawLensCorrections(bool corrected, Store& store) { store.set(kRawLensCorrections, corrected ? "YES" : "NO"); }

void DeleteUserPersonalData(Store& store) {
  store.remove(kAppleId);
  store.remove(kMyEdits);
  store.set(kOfflineQueue, "");
  // The time is set rather than removed, because a missing key would read as -1.
  store.set(kLastCloudToAppSyncDate, std::to_string(kFirstSyncTimestamp));
}

}  // namespace orvane::UserDefaultsManager
