/*
 * Runs the processes the server tests need and gives small helpers to talk to them. A
 * SyncServerProcess forks the server binary with its settings in the environment and learns its
 * address from the line the server prints on stderr, so the constructor returns only once that
 * line has come. A PostgreSQL cluster is set up on the first call of postgresDatabase and shared
 * by later calls; if a step fails, the reason is kept and no URI is given. Api builds HTTP
 * requests against the address of a started server.
 */
#include "tests/server/SyncServerProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

namespace sync_test {
namespace fs = std::filesystem;

namespace {

// Maps a setting's key to its environment variable: "access-log" becomes "ORVANE_SYNC_ACCESS_LOG".
std::string settingVariable(const std::string& key) {
  std::string name = "ORVANE_SYNC_" + key;
  for (char& c : name) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

// The port stays 0 in the bind, which makes the kernel choose a free one; getsockname then reads
// back which it was.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Gives the command's exit code, or -1 when the shell did not exit normally, so a caller need only
// compare with 0.
int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tests' cluster: initdb into a private folder, started on a free port, stopped (and
// the folder removed) when the test program ends.
class PostgresCluster {
 public:
  static PostgresCluster& shared() {
    static PostgresCluster cluster;
    return cluster;
  }
  // The server is stopped before its folder goes, and -w makes pg_ctl wait for that.
  ~PostgresCluster() {
    if (started_) run(asOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -m immediate -w stop") + " >/dev/null 2>&1");
    if (!dir_.empty()) {
      std::error_code ignored;
      fs::remove_all(dir_, ignored);
    }
  }
  const std::optional<std::string>& uri() const { return uri_; }
  const std::string& whyNot() const { return whyNot_; }

 private:
  // Each early return leaves uri_ empty and whyNot_ filled. uri_ is set last, so a URI means that
  // the database exists.
  PostgresCluster() {
    for (const char* version : {"17", "16", "15", "14", "13"}) {
      const std::string candidate = std::string("/usr/lib/postgresql/") + version + "/bin";
      if (fs::exists(candidate + "/initdb")) {
        bin_ = candidate;
        break;
      }
    }
    if (bin_.empty()) {
      whyNot_ = "PostgreSQL's server programs are not installed";
      return;
    }
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/orvane-pg-XXXXXX";
    if (!::mkdtemp(pattern)) {
      whyNot_ = "no temporary folder";
      return;
    }
    dir_ = pattern;
    // PostgreSQL refuses to run as root: the cluster belongs to "postgres" then.
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) {
        whyNot_ = "running as root and there is no user \"postgres\" to own the cluster";
        return;
      }
      if (::chown(dir_.c_str(), user->pw_uid, user->pw_gid) != 0) {
        whyNot_ = "cannot hand the cluster's folder to \"postgres\"";
        return;
      }
      runAs_ = "setpriv --reuid=postgres --regid=postgres --init-groups ";
    }
    const int port = freePort();
    const std::string quiet = " >>" + dir_ + "/setup.log 2>&1";
    // Trust authentication is why the URI needs no password. The Unix socket goes into the private
    // folder with -k, away from that of a system-wide server.
    if (run(asOwner(bin_ + "/initdb -D " + dir_ + "/data -A trust -U orvane -E UTF8 --no-sync") + quiet) != 0 ||
        run(asOwner(bin_ + "/pg_ctl -D " + dir_ + "/data -l " + dir_ + "/server.log -w -o \"-p " +
                    std::to_string(port) + " -k " + dir_ + " -c listen_addresses=127.0.0.1\" start") +
            quiet) != 0) {
      whyNot_ = "the cluster did not start; see " + dir_ + "/setup.log";
      return;
    }
    // Set before createdb, so that the destructor stops the running cluster even if createdb
    // fails.
    started_ = true;
    if (run(asOwner(bin_ + "/createdb -h 127.0.0.1 -p " + std::to_string(port) + " -U orvane sync") + quiet) != 0) {
      whyNot_ = "createdb failed";
      return;
    }
    uri_ = "postgresql://orvane@127.0.0.1:" + std::to_string(port) + "/sync";
  }

  std::string asOwner(const std::string& command) const { return runAs_ + command; }

  std::string bin_, dir_, runAs_, whyNot_;
  std::optional<std::string> uri_;
  bool started_ = false;
};

}  // namespace

SyncServerProcess::SyncServerProcess(const std::string& database, const std::map<std::string, std::string>& settings) {
  int output[2];
  // Close-on-exec keeps both pipe ends out of the server; only the copy dup2 makes at stderr
  // survives the exec.
  if (::pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::map<std::string, std::string> all = {{"password-hash-cost", "minimal"}, {"access-log", "off"}};
  // The caller's settings come second and replace the defaults above.
  for (const auto& [key, value] : settings) all[key] = value;

  pid_ = ::fork();
  if (pid_ == 0) {
    for (const auto& [key, value] : all) ::setenv(settingVariable(key).c_str(), value.c_str(), 1);
    ::dup2(output[1], STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDOUT_FILENO);
    const std::string databaseArg = "--database=" + database;
    ::execl(SYNC_SERVER_BINARY, SYNC_SERVER_BINARY, databaseArg.c_str(), "--listen=127.0.0.1:0",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  // The parent's write end is closed by now, so a server that dies early gives end of file and
  // ends the loop before the 30 seconds are over.
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd wait{output[0], POLLIN, 0};
    // A quiet pipe returns here after 200 ms, so the deadline is checked again.
    if (::poll(&wait, 1, 200) <= 0) continue;
    char buffer[512];
    const ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(output[0]);
  const auto at = text.find("listening on ");
  if (at == std::string::npos) {
    // The destructor does not run when a constructor throws, so the child must be ended and reaped
    // here.
    killHard();
    throw std::runtime_error("the sync server did not start: " + text);
  }
  address_ = text.substr(at + 13, text.find('\n', at) - at - 13);
}

SyncServerProcess::~SyncServerProcess() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  // A server that does not stop within ten seconds fails the test run rather than hanging it.
  for (int i = 0; i < 1000; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) return;
    ::usleep(10000);
  }
  ADD_FAILURE() << "the sync server did not stop on SIGTERM";
  killHard();
}

// Resetting pid_ to -1 makes a second call and the destructor do nothing. The check above the kill
// matters, since kill with -1 signals every process it may reach.
void SyncServerProcess::killHard() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// whyNot is overwritten on each call and is empty when a URI is returned.
std::optional<std::string> postgresDatabase(std::string& whyNot) {
  PostgresCluster& cluster = PostgresCluster::shared();
  whyNot = cluster.whyNot();
  return cluster.uri();
}

net::HttpResponse Api::call(const std::string& method, const std::string& pathAndQuery, const std::string& body,
                            const std::string& token,
                            const std::vector<std::pair<std::string, std::string>>& headers) const {
  net::HttpRequest request;
  request.method = method;
  request.url = address + pathAndQuery;
  request.body = body;
  request.timeout = std::chrono::seconds(20);
  request.headers = headers;
  // An empty token sends no Authorization header at all, which is how tests make an
  // unauthenticated request.
  if (!token.empty()) request.headers.emplace_back("Authorization", "Bearer " + token);
  if (!body.empty()) request.headers.emplace_back("Content-Type", "application/json");
  return net::perform(request);
}

std::pair<std::string, std::string> Api::newUser(const std::string& password) const {
  const auto response = call("POST", "/api/auth/register",
                             nlohmann::json{{"email", uniqueEmail()}, {"password", password}}.dump());
  // Parsing without exceptions lets an unreadable answer reach the error below, which shows the
  // body.
  const auto json = nlohmann::json::parse(response.body, nullptr, false);
  if (response.status != 201 || !json.is_object()) throw std::runtime_error("register failed: " + response.body);
  return {json["appleId"].get<std::string>(), json["token"].get<std::string>()};
}

// The process id separates test programs running side by side, the counter separates calls within
// one.
std::string uniqueEmail() {
  static std::atomic<int> counter{0};
  return "user" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000) + "@example.org";
}

}  // namespace sync_test
