/*
 * Gives a test its own directory, points the user's locations into it, and offers helpers that
 * write files and run shell commands.
 */
#include "tests/support/TempDir.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace testing_support {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so the string holds the real name afterwards.
  std::string pattern = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code the removal does not throw, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void IsolatedHome::SetUp() {
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  // The folder has to exist before TMPDIR names it, or asking for the temporary directory fails.
  fs::create_directories(home / "tmp");
  setenv("TMPDIR", (home / "tmp").c_str(), 1);
}

// The folder disappears with home after this. If TMPDIR still named it, the next test could not
// make its own TempDir.
void IsolatedHome::TearDown() { unsetenv("TMPDIR"); }

void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

CommandResult runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  const int status = pipe ? pclose(pipe) : -1;
  return {status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string commandOutput(const std::string& command) {
  std::string output = runCommand(command).output;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return output;
}

}  // namespace testing_support
