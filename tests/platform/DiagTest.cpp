/*
 * Checks that log lines, custom values and recorded errors reach the log file or the crash report,
 * with registered secrets masked on the way. The log and the report are reached through free
 * functions, so their state is shared by the whole process. A test therefore points the log at its
 * own file first, and flushes before it reads that file back.
 */
#include <gtest/gtest.h>

#include "platform/diag/CrashReport.h"
#include "platform/diag/Log.h"
#include "platform/foundation/DurableFile.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

class DiagTest : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    // The home must be in place first, because the default log path is worked out from it.
    IsolatedHome::SetUp();
    diag::useDefaultLogFile();
  }
};

TEST_F(DiagTest, LinesGoToTheStateDirectoryWithSecretsMasked) {
  diag::registerSecret("s3cr3t-access-key");
  diag::log("pipeline - quick - raw - running raw LowRes");
  diag::log("request with key s3cr3t-access-key failed");
  diag::flushLog();

  EXPECT_EQ(diag::logFile(), home / "state" / "orvane" / "orvane.log");
  const std::string text = foundation::readFile(diag::logFile()).value_or("");
  EXPECT_NE(text.find("pipeline - quick - raw - running raw LowRes"), std::string::npos);
  EXPECT_NE(text.find("request with key <redacted> failed"), std::string::npos);
  EXPECT_EQ(text.find("s3cr3t-access-key"), std::string::npos);
}

TEST_F(DiagTest, TheLogIsRotatedBySize) {
  const fs::path file = home / "state" / "small.log";
  diag::configureLog(file, 4096, 2);
  // The texts alone come to over 16,000 bytes, about four times the limit, so a third old file
  // would appear if the count of 2 were ignored.
  for (int i = 0; i < 400; ++i) diag::log("line " + std::to_string(i) + " of a log that outgrows its limit");
  diag::flushLog();
  EXPECT_TRUE(fs::exists(home / "state" / "small.1.log"));
  EXPECT_LE(fs::file_size(file), 4096u);
  EXPECT_FALSE(fs::exists(home / "state" / "small.3.log"));
}

TEST_F(DiagTest, CrashReportKeepsValuesAndErrorsAndLogsThem) {
  diag::registerSecret("hunter2-token");
  diag::setCustomValue("export.format", "95");
  diag::setCustomValue("sync.header", "x-functions-key hunter2-token");
  diag::recordError("Export", 3, "disk full");
  diag::flushLog();

  const auto values = diag::customValues();
  EXPECT_EQ(values.at("export.format"), "95");
  EXPECT_EQ(values.at("sync.header"), "x-functions-key <redacted>");
  const auto errors = diag::recordedErrors();
  ASSERT_FALSE(errors.empty());
  // Checking the last entry keeps the test independent of errors recorded earlier in the process.
  EXPECT_EQ(errors.back().domain, "Export");
  EXPECT_EQ(errors.back().code, 3);
  const std::string text = foundation::readFile(diag::logFile()).value_or("");
  EXPECT_NE(text.find("crash-report error Export 3: disk full"), std::string::npos);
}
