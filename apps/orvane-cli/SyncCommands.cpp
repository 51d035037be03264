/*
 * Handles the account commands and the synchronising of edits with the server. Commands that need
 * an account check signedIn first; synchronise and downloadEdits then start an operation on the
 * shared client, and finish() waits for it and reports. Exit codes follow one scheme: 0 for
 * success, 2 when the user has to supply or confirm something, 3 when the server cannot be
 * reached, and 1 for other failures.
 */
#include "apps/orvane-cli/SyncCommands.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "catalog/UserDefaultsManager.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"

namespace orvane::cli {
namespace {

namespace UDM = UserDefaultsManager;

// Prompts and hides the typing only when `in` is std::cin on a terminal; a piped password is read
// as one line without a prompt. At the end of input the result is an empty password.
std::string readPassword(std::ostream& err, std::istream& in) {
  const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO);
  termios saved{};
  if (terminal) {
    err << "Password: " << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    // Only the copy is changed. `saved` keeps the original settings, and without putting them back
    // the shell would stay without echo.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string password;
  std::getline(in, password);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    // The user's Enter was not echoed, so the line has to be ended here.
    err << "\n";
  }
  return password;
}

// `done` opens the success sentence, as in "Signed in as ... at ...". The default branch takes
// every remaining outcome as a failure with code 1.
int report(std::ostream& out, std::ostream& err, const SignIn::Result& result, const char* done) {
  switch (result.outcome) {
    case SignIn::Outcome::SignedIn:
      out << done << " as " << result.detail << " at " << SignIn::serverAddress() << ".\n";
      return 0;
    case SignIn::Outcome::Unreachable:
      err << "orvane-cli: the sync server could not be reached (" << result.detail << ").\n";
      return 3;
    case SignIn::Outcome::InvalidInput:
      err << "orvane-cli: " << result.detail << ".\n";
      return 2;
    default:
      err << "orvane-cli: " << result.detail << ".\n";
      return 1;
  }
}

// Runs one client operation and turns what it found into a message and an exit code.
int finish(std::ostream& out, std::ostream& err, EditSyncClient& client) {
  // The result and its detail describe the last operation, so reading them before the client is
  // idle could report an earlier one.
  client.waitUntilIdle();
  const std::string detail = client.lastDetail();
  switch (client.lastResult()) {
    // None is a success as well: the client found nothing to do, and an empty detail gets a text
    // of its own.
    case EditSyncClient::LastResult::None:
    case EditSyncClient::LastResult::Sent:
    case EditSyncClient::LastResult::FeedStored:
    case EditSyncClient::LastResult::FeedEmpty:
      out << (detail.empty() ? "Nothing to synchronise." : detail) << "\n";
      return 0;
    case EditSyncClient::LastResult::NotSignedIn:
      err << "orvane-cli: " << detail << "; sign in with `orvane-cli account signin`.\n";
      return 2;
    case EditSyncClient::LastResult::Offline:
      err << "orvane-cli: " << detail << ".\n";
      return 3;
    case EditSyncClient::LastResult::Queued:
    case EditSyncClient::LastResult::Failed:
      err << "orvane-cli: " << detail << ".\n";
      // The wording of the detail decides: "status" in it is taken as an answer from the server
      // and gives 1, anything else counts as not reached and gives 3. Changing the client's
      // messages can therefore change the exit code.
      return detail.find("status") == std::string::npos ? 3 : 1;
  }
  return 1;
}

// A stored but empty identifier counts as signed out, just like a missing one.
bool signedIn(std::ostream& err) {
  const auto appleId = UDM::GetAppleId();
  if (appleId && !appleId->empty()) return true;
  err << "orvane-cli: nobody is signed in; use `orvane-cli account signin` or `account register`.\n";
  return false;
}

}  // namespace

int registerAccount(std::ostream& out, std::ostream& err, std::istream& in, const AccountRequest& request) {
  const std::string password = readPassword(err, in);
  return report(out, err, SignIn::registerAccount(request.server, request.email, password), "Registered and signed in");
}

int signIn(std::ostream& out, std::ostream& err, std::istream& in, const AccountRequest& request) {
  const std::string password = readPassword(err, in);
  return report(out, err, SignIn::signIn(request.server, request.email, password), "Signed in");
}

int useLocalIdentity(std::ostream& out) {
  const SignIn::Result result = SignIn::useLocalIdentity();
  out << "Using the local identity " << result.detail << ": edits and records stay on this computer.\n";
  return 0;
}

int deleteAccount(std::ostream& out, std::ostream& err, const AccountRequest& request) {
  if (!signedIn(err)) return 2;
  // Without --yes the command ends before the server is contacted.
  if (!request.yes) {
    err << "orvane-cli: deleting the account removes it and every edit on the server and cannot be undone; "
           "repeat with --yes to confirm.\n";
    return 2;
  }
  // signedIn() has just established that the identifier is present. The answer is "-1" when the
  // server was not reached, empty on success, and otherwise the reason for the refusal.
  const std::string answer = sharedEditSyncClient().DeleteUserData(*UDM::GetAppleId());
  if (answer == "-1") {
    err << "orvane-cli: the sync server could not be reached; nothing was deleted.\n";
    return 3;
  }
  if (!answer.empty()) {
    err << "orvane-cli: the server did not delete the account: " << answer << "\n";
    return 1;
  }
  // The local data goes only after the server has confirmed. Removed earlier, it would take along
  // the identifier needed to repeat a failed deletion.
  UDM::DeleteUserPersonalData();
  out << "The account and its edits are deleted.\n";
  return 0;
}

int synchronise(std::ostream& out, std::ostream& err) {
  if (!signedIn(err)) return 2;
  // Tested before the client is touched, so a local identity ends with success and no operation is
  // started.
  if (SignIn::isLocalIdentity()) {
    out << "The local identity keeps its edits on this computer: nothing to synchronise.\n";
    return 0;
  }
  EditSyncClient& client = sharedEditSyncClient();
  // The outcome is not known when this call returns; finish() waits for it.
  client.SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  return finish(out, err, client);
}

int downloadEdits(std::ostream& out, std::ostream& err) {
  if (!signedIn(err)) return 2;
  EditSyncClient& client = sharedEditSyncClient();
  client.GetEditFeedFromCloudAndSaveToUserDefaults();
  return finish(out, err, client);
}

int showQueue(std::ostream& out) {
  static const char* const kActions[] = {"created", "updated", "deleted", "reordered"};
  const auto queue = UDM::GetOfflineEditSyncUnits();
  if (!queue || queue->editSyncUnits.empty()) {
    out << "The offline queue is empty.\n";
    return 0;
  }
  for (const QELEditSyncUnit& unit : queue->editSyncUnits) {
    // The action is an index into kActions: 2 prints "deleted". The range test keeps a stored
    // value such as 7 from reading past the table.
    const bool known = unit.editAction >= 0 && unit.editAction <= 3;
    out << unit.changeEpochDate << "  " << (known ? kActions[unit.editAction] : "unknown action") << "  ";
    // The separator comes before every name but the first, so a unit without edits prints just its
    // date and action.
    for (std::size_t i = 0; i < unit.qelEdits.size(); ++i)
      out << (i ? ", " : "") << "\"" << unit.qelEdits[i].editName << "\"";
    out << "\n";
  }
  return 0;
}

}  // namespace orvane::cli
