#pragma once
// One JSON line per answered request: time, client address, method, path (without the
// query), status, answer size and duration. Never headers, query values or bodies, so
// tokens, passwords and edits stay out of it.
#include <cstdio>
#include <mutex>
#include <string>

namespace orvane::server {

struct AccessEntry {
  std::string remote;
  std::string method;
  std::string path;
  int status = 0;
  std::size_t bytes = 0;
  double milliseconds = -1;  // unknown when negative
};

class AccessLog {
 public:
  // "-": standard output; "off": nothing; else a file, appended to.
  explicit AccessLog(const std::string& target);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void write(const AccessEntry& entry);
  // Server events (start, stop, errors) in the same format, with "event" and "detail".
  void event(const std::string& name, const std::string& detail);

 private:
  void line(const std::string& text);

  std::FILE* out_ = nullptr;
  bool ownsFile_ = false;
  std::mutex mutex_;
};

}  // namespace orvane::server
