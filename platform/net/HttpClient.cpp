/*
 * Runs one HTTP exchange per call on a fresh libcurl handle and reports the outcome as a value
 * instead of throwing for transport errors. perform copies the request's fields into curl options,
 * gathers the body through appendBody and then fills in either the status or the error. Nothing is
 * shared between calls except libcurl's one-time global set-up.
 */
#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace net {
namespace {

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl calls this once for each piece of the body. Returning any other number than the bytes
// offered would make it abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpResponse perform(const HttpRequest& request) {
  initialiseOnce();
  HttpResponse response;
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) {
    response.error = "could not create a request";
    return response;
  }
  CURL* handle = curl.get();
  // libcurl keeps a pointer to this list and does not copy it, so the list has to live until the
  // transfer is over.
  std::unique_ptr<curl_slist, HeaderListDeleter> headers;
  for (const auto& [name, value] : request.headers) {
    const std::string line = name + ": " + value;
    // Appending returns the head of the list, so ownership is released for the call and taken back
    // from its result. The text of `line` is copied.
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  }
  // Without this libcurl sends "Expect: 100-continue" for larger bodies and waits.
  headers.reset(curl_slist_append(headers.release(), "Expect:"));

  const long timeoutMs = static_cast<long>(request.timeout.count());
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);  // time-outs without signals: safe on any thread
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
  if (request.method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // An empty POST or PUT still goes through here, so that it is sent with an explicit length of
    // 0. Other methods get a body only when there is one.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
      // The explicit size lets a body contain zero bytes; without it libcurl would measure with
      // strlen. The bytes are not copied, so `request` must stay unchanged during the call.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
  }

  const CURLcode code = curl_easy_perform(handle);
  // An HTTP status such as 404 is still CURLE_OK and returns below with its body. On a transport
  // failure the part of the body already received is dropped and status stays 0.
  if (code != CURLE_OK) {
    response.error = curl_easy_strerror(code);
    response.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    response.body.clear();
    return response;
  }
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

std::string percentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  // The bytes must be unsigned, or those above 127 could give a negative index into kHex. For 0xC3
  // the high half is 12 and the low half 3, giving "%C3". A slash is encoded too, so pass single
  // values, not whole URLs.
  for (const unsigned char c : value) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace net
