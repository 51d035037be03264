#pragma once
// A private temporary directory for one test, removed with everything in it at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Points HOME, the XDG directories and TMPDIR into a fresh TempDir for the test's
// duration, so code that uses the user's locations writes only there.
class IsolatedHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir home;
};

void writeText(const std::filesystem::path& file, const std::string& text);

// A shell command's exit status (-1 when it did not exit normally) and what it printed on
// its standard output.
struct CommandResult {
  int status;
  std::string output;
};
CommandResult runCommand(const std::string& command);
// What a shell command prints on its standard output, without the final line break.
std::string commandOutput(const std::string& command);

}  // namespace testing_support
