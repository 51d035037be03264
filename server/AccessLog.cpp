/*
 * Writes requests and server events as single JSON lines to standard output or an appended file.
 * Both kinds build their object on the calling thread and meet in one locked writer. A null stream
 * means logging is off, and both return before doing any work.
 */
#include "server/AccessLog.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace orvane::server {
namespace {

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part within the second: 1700000000123 gives 123.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

}  // namespace

AccessLog::AccessLog(const std::string& target) {
  if (target == "off") return;
  if (target == "-" || target.empty()) {
    // ownsFile_ stays false here, so the destructor leaves standard output open.
    out_ = stdout;
    return;
  }
  out_ = std::fopen(target.c_str(), "a");
  if (!out_) throw std::runtime_error("cannot open the access log " + target);
  ownsFile_ = true;
}

AccessLog::~AccessLog() {
  if (ownsFile_) std::fclose(out_);
}

void AccessLog::write(const AccessEntry& entry) {
  if (!out_) return;
  nlohmann::json json{{"time", utcNow()},     {"remote", entry.remote}, {"method", entry.method},
                      {"path", entry.path},   {"status", entry.status}, {"bytes", entry.bytes}};
  // Rounds to hundredths, so 12.3456 becomes 12.35. An unknown duration leaves the field out.
  if (entry.milliseconds >= 0) json["ms"] = std::round(entry.milliseconds * 100) / 100;
  // Indent -1 keeps the object on one line, and invalid UTF-8 from a client is replaced instead of
  // making dump throw.
  line(json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AccessLog::event(const std::string& name, const std::string& detail) {
  if (!out_) return;
  line(nlohmann::json{{"time", utcNow()}, {"event", name}, {"detail", detail}}.dump(
      -1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AccessLog::line(const std::string& text) {
  // The lock spans text, newline and flush, so lines from different threads cannot mix.
  std::lock_guard lock(mutex_);
  std::fputs(text.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace orvane::server
