#pragma once
// The client of the edit-sync endpoints: every change of the edit list is sent to the
// server as one change unit, or kept in the offline queue of the settings store when it
// cannot be sent; a synchronisation sends the queue and then downloads the user's list,
// which replaces the local one.
//
// Asynchronous operations run on the client's own background thread, one after another,
// and never block the caller; `done` (optional) runs on that thread when the operation has
// finished. The offline queue is only ever changed by one atomic read-modify-write, and a
// successful upload removes exactly the units it sent, so a unit queued meanwhile (by this
// process or another) is never lost.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/EditDocument.h"
#include "catalog/QELEdit.h"
#include "catalog/QELEditSyncUnit.h"
#include "platform/foundation/Bundle.h"
#include "platform/prefs/PreferencesStore.h"

namespace dispatch {
class SerialQueue;
}

namespace orvane {

// Where and how the client talks to the server. Unset values are read when a request is
// made: the address and token from the sign-in, the access keys from the settings
// `sync.edit-sync-key` and `sync.account-deletion-key`.
struct EditSyncSettings {
  std::optional<std::string> serverAddress;
  std::optional<std::string> accessToken;
  std::optional<std::string> editSyncKey;
  std::optional<std::string> accountDeletionKey;
  std::chrono::milliseconds timeout{15000};  // a server that does not answer fails after this
  // Whether requests may be made at all; ReachabilityManager's isNetworkWorking when unset.
  std::function<bool()> isNetworkWorking;
  // Seconds since 1970 (whole); the system clock when unset.
  std::function<std::int64_t()> now;
};

class EditSyncClient : public EditSyncReporter {
 public:
  explicit EditSyncClient(prefs::PreferencesStore& store = prefs::PreferencesStore::standard(),
                          const foundation::Bundle& bundle = foundation::Bundle::main(),
                          EditSyncSettings settings = {});
  ~EditSyncClient() override;  // finishes what is queued first
  EditSyncClient(const EditSyncClient&) = delete;
  EditSyncClient& operator=(const EditSyncClient&) = delete;

  // Builds a unit of `action` with `edits` and sends it, or queues it when it cannot be
  // sent (no network, transport error, any status but 200).
  void SubmitEditSyncUnit(EditSyncAction action, const std::vector<QELEdit>& edits) override;
  // Same, with `done` called once the unit is accepted or queued.
  void SubmitEditSyncUnit(EditSyncAction action, const std::vector<QELEdit>& edits, std::function<void()> done);

  // Adds `unit` to the offline queue unless a unit equal in action, change time and edits
  // is already there. Blocking (one write of the settings store).
  void SaveEditSyncUnitToOfflineQueue(const QELEditSyncUnit& unit);

  // Sends the queue, then downloads the list.
  void SyncOfflineQueueAndUpdateEditFeedBasedOnCloud(std::function<void()> done = {});
  // Downloads the list and, when it is not empty, stores it as the user's edit document.
  void GetEditFeedFromCloudAndSaveToUserDefaults(std::function<void()> done = {});

  // Blocking: "-1" on a transport failure, else the body text ("" = deleted).
  std::string DeleteUserData(const std::string& appleId);

  // Blocks until every operation queued so far has finished.
  void waitUntilIdle();

  // What the last finished operation found, for the command line's messages.
  enum class LastResult { None, Sent, Queued, NotSignedIn, Offline, Failed, FeedStored, FeedEmpty };
  LastResult lastResult() const;
  std::string lastDetail() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The application's instance: the user's settings store and the configured server.
EditSyncClient& sharedEditSyncClient();

}  // namespace orvane
