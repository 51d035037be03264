#pragma once
// Diagnostics: log lines go to $XDG_STATE_HOME/orvane/orvane.log, rotated by size, and
// to standard error when ORVANE_LOG_STDERR is set. Diagnostics never change the flow.
// Secrets must never reach a log line; values registered with registerSecret are
// masked as a second line of defence.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace diag {

void log(std::string_view line);

// Redirects the log (tests, tools). Takes effect for the following lines.
void configureLog(const std::filesystem::path& file, std::size_t maxBytes, std::size_t maxFiles);
std::filesystem::path logFile();
// Moves the log to `file` with the default rotation; false (and the log unchanged) when
// that file cannot be written.
bool useLogFile(const std::filesystem::path& file);
// Goes back to the default file, $XDG_STATE_HOME/orvane/orvane.log as the environment
// says now.
void useDefaultLogFile();
void flushLog();

// Every later log line and crash-report value has this text replaced by "<redacted>".
void registerSecret(const std::string& secret);
std::string redact(std::string_view text);

}  // namespace diag
