/*
 * Judges from the address text and the local interface list whether a server could be reached,
 * without sending anything, and wraps perform for callers that want the body as an optional.
 * isNetworkWorking extracts the host, lets loopback hosts pass and otherwise looks at the
 * interfaces. The manager holds no state.
 */
#include "platform/net/ReachabilityManager.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace net {

std::string hostOfAddress(const std::string& address) {
  std::string rest = address;
  if (const auto scheme = rest.find("://"); scheme != std::string::npos) rest = rest.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  if (!rest.empty() && rest.front() == '[') return rest.substr(1, rest.find(']') - 1);
  return rest.substr(0, rest.find(':'));
}

bool isLoopbackHost(const std::string& host) {
  std::string lower = host;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost" || lower.ends_with(".localhost")) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, lower.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, lower.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

bool hasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // nothing reported as unreachable
  bool found = false;
  for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
    // getifaddrs may list an interface without an address, so the pointer is tested before the
    // family is read.
    if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || !(entry->ifa_flags & IFF_RUNNING)) continue;
    if (entry->ifa_flags & IFF_LOOPBACK) continue;
    if (entry->ifa_addr->sa_family == AF_INET) {
      found = true;
    } else if (entry->ifa_addr->sa_family == AF_INET6) {
      const auto* v6 = reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
      // The loop stops at the first hit, so a later link-local address cannot overwrite a true
      // result.
      found = !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr);
    }
  }
  freeifaddrs(list);
  return found;
}

bool ReachabilityManager::isNetworkWorking(const std::string& serverAddress) const {
  if (!serverAddress.empty() && isLoopbackHost(hostOfAddress(serverAddress))) return true;
  return hasNetworkInterface();
}

std::optional<std::string> ReachabilityManager::sendSynchronousRequest(const HttpRequest& request,
                                                                       HttpResponse* response,
                                                                       std::string* error) const {
  HttpResponse answer = perform(request);
  // The error and the body are copied out before `answer` is moved into `response`. On success
  // this clears the caller's error string.
  if (error) *error = answer.error;
  std::optional<std::string> body;
  if (!answer.transportFailed()) body = answer.body;
  if (response) *response = std::move(answer);
  return body;
}

ReachabilityManager& sharedReachabilityManager() {
  static ReachabilityManager manager;
  return manager;
}

}  // namespace net
