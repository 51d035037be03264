#pragma once
// A small blocking HTTP client over libcurl. Every request has a time limit, so a server
// that accepts the connection and then says nothing fails with a time-out instead of
// hanging its caller. Redirects are not followed and only http and https are spoken.
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::milliseconds timeout{15000};
};

struct HttpResponse {
  long status = 0;     // 0 when no answer came
  std::string body;
  std::string error;   // empty unless the request failed at the transport level
  bool timedOut = false;
  bool transportFailed() const { return !error.empty(); }
};

HttpResponse perform(const HttpRequest& request);

// RFC 3986 percent-encoding of a query or path value (everything but unreserved bytes).
std::string percentEncode(std::string_view value);

}  // namespace net
