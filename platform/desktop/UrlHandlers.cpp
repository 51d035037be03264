/*
 * Answers whether a link has a handler, and opens it, by running the desktop's own tools. Both
 * paths first need a valid scheme from schemeOf. The question waits for xdg-mime to finish and
 * reads its output, so it blocks the caller; opening only starts xdg-open.
 */
#include "platform/desktop/UrlHandlers.h"

#include "platform/desktop/Spawn.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <vector>

extern char** environ;

namespace desktop {
namespace {

// Runs `argv` and returns its standard output, or nothing when it could not run or failed.
std::optional<std::string> outputOf(std::vector<std::string> argv) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read below would never see the end of the
  // output.
  close(fds[1]);
  std::string text;
  if (spawned == 0) {
    std::array<char, 512> buffer;
    for (ssize_t n; (n = read(fds[0], buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), std::size_t(n));
  }
  close(fds[0]);
  if (spawned != 0) return std::nullopt;
  // Waiting comes after the pipe is drained; the other way round, a child with more output than
  // the pipe holds would block and never exit.
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

}  // namespace

std::string schemeOf(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  const std::string scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  // Other characters before the colon mean there is no scheme: "a/b:c" gives an empty string.
  for (unsigned char c : scheme)
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
  return scheme;
}

bool canOpenURL(const std::string& url) {
  const std::string scheme = schemeOf(url);
  if (scheme.empty()) return false;
  const auto handler = outputOf({"xdg-mime", "query", "default", "x-scheme-handler/" + scheme});
  // Success with blank output means that no handler is registered, so the text itself is tested
  // too.
  return handler && handler->find_first_not_of(" \t\r\n") != std::string::npos;
}

bool openURL(const std::string& url) {
  // A valid scheme starts with a letter, so the URL cannot be taken for an option of xdg-open.
  if (schemeOf(url).empty()) return false;
  return spawnDetached({"xdg-open", url});
}

}  // namespace desktop
