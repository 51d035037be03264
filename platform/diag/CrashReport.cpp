/*
 * Keeps custom values and recent errors in one process-wide report behind one mutex. Values and
 * descriptions pass through redact before they are stored, so the report and the log show the same
 * masked text.
 */
#include "platform/diag/CrashReport.h"

#include <mutex>

#include "platform/diag/Log.h"

namespace diag {
namespace {

constexpr size_t kMaxRecordedErrors = 64;  // the report keeps the newest ones

struct Report {
  std::mutex mutex;
  std::map<std::string, std::string> values;
  std::vector<RecordedError> errors;
};

Report& report() {
  static Report r;
  return r;
}

}  // namespace

void setCustomValue(const std::string& key, const std::string& value) {
  const std::string safe = redact(value);
  {
    Report& r = report();
    std::lock_guard lock(r.mutex);
    r.values[key] = safe;
  }
  // Logged after the report's lock is released, so this mutex and the log's are never held
  // together.
  log("crash-report value " + key + " = " + safe);
}

void recordError(const std::string& domain, long code, const std::string& description) {
  RecordedError error{domain, code, redact(description)};
  log("crash-report error " + domain + " " + std::to_string(code) + ": " + error.description);
  Report& r = report();
  std::lock_guard lock(r.mutex);
  // The oldest error is at the front: the 65th one pushes out the first.
  if (r.errors.size() == kMaxRecordedErrors) r.errors.erase(r.errors.begin());
  r.errors.push_back(std::move(error));
}

std::map<std::string, std::string> customValues() {
  Report& r = report();
  std::lock_guard lock(r.mutex);
  // Copied while the lock is held, so the caller's map is unaffected by later changes.
  return r.values;
}

std::vector<RecordedError> recordedErrors() {
  Report& r = report();
  std::lock_guard lock(r.mutex);
  return r.errors;
}

}  // namespace diag
