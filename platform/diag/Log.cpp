/*
 * Sends lines to an spdlog logger built on first use, masking registered secrets in each line on
 * the way. One mutex guards the logger, its path and the secrets, and the helpers that take a
 * LogState expect the caller to hold it. configureLog swaps the logger at once, whereas
 * useDefaultLogFile only drops it, so the next log or logFile call builds a new one from the state
 * folder of that moment.
 */
#include "platform/diag/Log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/foundation/Paths.h"

namespace diag {
namespace {

constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;
// Counts the rotated files kept beside the current one, so the default log takes about 4 x 4 = 16
// MiB at most.
constexpr std::size_t kDefaultMaxFiles = 3;

struct LogState {
  std::mutex mutex;
  std::shared_ptr<spdlog::logger> logger;
  std::filesystem::path file;
  std::vector<std::string> secrets;
};

LogState& state() {
  static LogState s;
  return s;
}

std::shared_ptr<spdlog::logger> makeLogger(const std::filesystem::path& file, std::size_t maxBytes,
                                           std::size_t maxFiles) {
  std::vector<spdlog::sink_ptr> sinks;
  try {
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(file.string(), maxBytes, maxFiles));
  } catch (const spdlog::spdlog_ex&) {
    // An unwritable state directory leaves only the console, never a failure.
  }
  if (std::getenv("ORVANE_LOG_STDERR")) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
  // Without any sink this is still a valid logger that drops its lines, so callers need no check.
  auto logger = std::make_shared<spdlog::logger>("orvane", sinks.begin(), sinks.end());
  logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%t] %v");
  // log writes at this level, so each line is flushed as it is written.
  logger->flush_on(spdlog::level::info);
  return logger;
}

spdlog::logger& logger(LogState& s) {
  if (!s.logger) {
    s.file = foundation::stateHome() / "orvane.log";
    s.logger = makeLogger(s.file, kDefaultMaxBytes, kDefaultMaxFiles);
  }
  return *s.logger;
}

// Takes no lock, because log calls it with the mutex already held; calling redact there would lock
// the same mutex twice.
std::string redactLocked(const LogState& s, std::string_view text) {
  std::string out(text);
  for (const std::string& secret : s.secrets) {
    for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at))
      out.replace(at, secret.size(), "<redacted>");
  }
  return out;
}

}  // namespace

void log(std::string_view line) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  logger(s).info(redactLocked(s, line));
}

void configureLog(const std::filesystem::path& file, std::size_t maxBytes, std::size_t maxFiles) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.logger) s.logger->flush();
  s.file = file;
  s.logger = makeLogger(file, maxBytes, maxFiles);
}

bool useLogFile(const std::filesystem::path& file) {
  std::error_code error;
  // A folder made for the log is the user's alone, as every folder Orvane makes.
  if (file.has_parent_path() && !std::filesystem::exists(file.parent_path(), error) &&
      std::filesystem::create_directories(file.parent_path(), error))
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all, error);
  {
    // Append mode tests that the file can be written without emptying an existing log. The folder
    // errors above are not checked, since this probe decides.
    std::ofstream probe(file, std::ios::app);
    if (!probe) return false;
  }
  // Called without the lock, which configureLog takes itself.
  configureLog(file, kDefaultMaxBytes, kDefaultMaxFiles);
  return true;
}

void useDefaultLogFile() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.logger) s.logger->flush();
  s.logger.reset();
}

std::filesystem::path logFile() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // Called for its effect: it fills in the path when no logger exists yet.
  logger(s);
  return s.file;
}

void flushLog() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.logger) s.logger->flush();
}

void registerSecret(const std::string& secret) {
  if (secret.size() < 4) return;  // masking very short texts would mangle ordinary lines
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.secrets.push_back(secret);
}

std::string redact(std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return redactLocked(s, text);
}

}  // namespace diag
