// orvane-cli's account and sync commands against a real sync server: their messages and
// exit codes.
#include <gtest/gtest.h>

#include "tests/server/SyncServerProcess.h"
#include "tests/support/TempDir.h"

namespace {

// The commands here are separate processes, so a sign-in survives from one `cli` call to the next
// only through what the command line tool stores on disk.
class SyncCommandsTest : public testing_support::IsolatedHome {
 protected:
  // `password`, when given, is what the command reads on its standard input.
  static testing_support::CommandResult cli(const std::string& arguments, const std::string& password = "") {
    // The backend variable is set for the tool alone, not for `printf`. Joining standard error to
    // standard output lets the tests find error messages in `output`. The password stands inside
    // single quotes, so it must not contain one itself; the arguments are unquoted and are split
    // by the shell at spaces.
    return testing_support::runCommand("printf '%s\\n' '" + password + "' | ORVANE_CREDENTIALS_BACKEND=file " +
                      std::string(ORVANE_CLI) + " " + arguments + " 2>&1");
  }
};

TEST_F(SyncCommandsTest, AccountAndSyncCommands) {
  testing_support::TempDir serverDir;
  // The database lies inside `serverDir`, which is declared first and so outlives the server
  // process object.
  sync_test::SyncServerProcess server("sqlite:" + (serverDir / "sync.sqlite").string());
  const std::string email = sync_test::uniqueEmail();
  const std::string serverOption = " --server " + server.address();

  auto result = cli("sync");
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_NE(result.output.find("nobody is signed in"), std::string::npos) << result.output;

  result = cli("account register --email " + email + serverOption, "a password");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("Registered and signed in"), std::string::npos) << result.output;

  result = cli("account signin --email " + email + serverOption, "not the password");
  EXPECT_EQ(result.status, 1) << result.output;
  EXPECT_NE(result.output.find("wrong e-mail address or password"), std::string::npos) << result.output;

  // This success also shows that the refused sign-in above did not end the session opened by
  // registering.
  result = cli("sync");
  EXPECT_EQ(result.status, 0) << result.output;
  result = cli("sync queue");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_NE(result.output.find("The offline queue is empty."), std::string::npos) << result.output;

  result = cli("account delete");
  EXPECT_EQ(result.status, 2) << result.output;
  // Success here proves that the delete without `--yes` left the account in place.
  result = cli("account delete --yes");
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(cli("sync").status, 2);

  // The address is the local machine on a port where no server is expected, so status 3 tells an
  // unreachable server from the 1 of a wrong password.
  result = cli("account signin --email " + email + " --server http://127.0.0.1:9", "a password");
  EXPECT_EQ(result.status, 3) << result.output;
}

}  // namespace
