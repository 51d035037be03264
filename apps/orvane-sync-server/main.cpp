// orvane-sync-server: the self-hostable edit-sync server.
#include <httplib.h>
#include <signal.h>
#include <sys/socket.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <thread>

#include "server/AccessLog.h"
#include "server/Accounts.h"
#include "server/ServerConfig.h"
#include "server/Storage.h"
#include "server/SyncService.h"

namespace {

using namespace orvane::server;

std::unique_ptr<httplib::Server> makeHttpServer(const ServerConfig& config) {
  if (config.tlsCertificate.empty()) return std::make_unique<httplib::Server>();
  auto tls = std::make_unique<httplib::SSLServer>(config.tlsCertificate.c_str(), config.tlsKey.c_str());
  if (!tls->is_valid()) throw ConfigError("the TLS certificate or key could not be loaded");
  return tls;
}

sigset_t stopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// SIGINT and SIGTERM stop the server cleanly: requests in progress finish first. The
// signals are blocked from the start of main (every thread inherits that), so one that
// comes early waits for this thread; a stop asked before the server loop runs is
// repeated until the loop has ended.
std::thread stopOnSignal(httplib::Server& http, AccessLog& log, const std::atomic<bool>& finished) {
  return std::thread([&http, &log, &finished] {
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
    if (finished) return;
    log.event("stop", received == SIGTERM ? "SIGTERM" : "SIGINT");
    while (!finished) {
      http.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
}

int run(const ServerConfig& config) {
  ::signal(SIGPIPE, SIG_IGN);  // a client that went away is an error on its socket, not the end of the server
  AccessLog log(config.accessLog);
  std::unique_ptr<Storage> storage = openStorage(config.database);
  Accounts accounts(*storage, config.accounts);
  SyncService service(*storage, accounts, ServiceKeys{config.editSyncKey, config.accountDeletionKey}, log);

  std::unique_ptr<httplib::Server> http = makeHttpServer(config);
  const int threads = config.threads;
  http->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  http->set_keep_alive_max_count(10000);
  // An answer leaves in more than one write (head, then body); with Nagle's algorithm the
  // last write waits for the client's delayed acknowledgement, about 40 ms a request.
  http->set_tcp_nodelay(true);
  int listening = -1;
  http->set_socket_options([&listening](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listening = sock;
  });
  service.install(*http);

  int port = config.listenPort;
  if (port == 0) {
    port = http->bind_to_any_port(config.listenHost);
  } else if (!http->bind_to_port(config.listenHost, port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "orvane-sync-server: cannot listen on " << config.listenHost << ":" << config.listenPort << "\n";
    return 1;
  }
  // The HTTP library listens with a short queue; many clients connecting at once would
  // wait for retransmissions, so the queue is lengthened on the same socket.
  if (listening >= 0) ::listen(listening, 1024);

  const std::string scheme = config.tlsCertificate.empty() ? "http" : "https";
  const std::string host = config.listenHost.find(':') != std::string::npos ? "[" + config.listenHost + "]"
                                                                            : config.listenHost;
  std::cerr << "orvane-sync-server: listening on " << scheme << "://" << host << ":" << port << std::endl;
  log.event("start", scheme + "://" + host + ":" + std::to_string(port) + " " +
                         config.database.substr(0, config.database.find(':')));

  std::atomic<bool> finished{false};
  std::thread signalThread = stopOnSignal(*http, log, finished);
  const bool served = http->listen_after_bind();
  finished = true;
  pthread_kill(signalThread.native_handle(), SIGTERM);  // wakes it if the loop ended on its own
  signalThread.join();
  return served ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = stopSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  CLI::App app{"orvane-sync-server: keeps the users' edits and records for Orvane"};
  std::string configFile;
  std::map<std::string, std::string> overrides;
  std::string database, listen;
  app.add_option("--config", configFile, "configuration file (key = value lines)");
  app.add_option("--database", database, "sqlite:PATH or postgresql://...");
  app.add_option("--listen", listen, "ADDRESS:PORT to listen on (default 127.0.0.1:8787)");
  CLI11_PARSE(app, argc, argv);
  if (!database.empty()) overrides["database"] = database;
  if (!listen.empty()) overrides["listen"] = listen;
  try {
    return run(loadServerConfig(configFile, overrides));
  } catch (const std::exception& e) {
    std::cerr << "orvane-sync-server: " << e.what() << "\n";
    return 1;
  }
}
