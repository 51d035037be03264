#pragma once
// The network check and the blocking request that the product's screens and the sync
// client use. The check is made afresh at every call: true unless this computer has no
// network interface that could reach beyond it. A server on this computer itself always
// counts as reachable, so a sync server on the same machine works without a network.
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace net {

// The host part of an "http://host:port/..." address ("" when there is none).
std::string hostOfAddress(const std::string& address);
// "localhost", 127.0.0.0/8, ::1 and the like.
bool isLoopbackHost(const std::string& host);
// Whether an interface other than the loopback is up with an address beyond its own link.
bool hasNetworkInterface();

class ReachabilityManager {
 public:
  // `serverAddress`: the server the caller means to reach; empty asks about the internet.
  bool isNetworkWorking(const std::string& serverAddress = "") const;

  // Runs `request`, blocking until it completes or its time limit passes. `response` and
  // `error` (either may be null) receive the answer and the transport error; the body is
  // returned only when there was no error.
  std::optional<std::string> sendSynchronousRequest(const HttpRequest& request, HttpResponse* response,
                                                    std::string* error) const;
};

ReachabilityManager& sharedReachabilityManager();

}  // namespace net
