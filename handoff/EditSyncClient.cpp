/*
 * Carries changes of the edit list to the server and brings the server's list back. The public
 * asynchronous calls place a closure on one serial queue, where the shared state object does the
 * blocking network work, so operations never overlap there. A change that cannot be sent goes to
 * the stored offline queue. A synchronisation uploads that queue first and downloads only if the
 * upload did not fail. Each outcome is written to a mutex-guarded last result, because callers
 * read it from other threads.
 */
#include <algorithm>
#include <chrono>
#include <mutex>

#include "catalog/EditDocument.h"
#include "catalog/JsonRecord.h"
#include "catalog/UserDefaultsManager.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/foundation/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReachabilityManager.h"

namespace orvane {
namespace {

constexpr const char* kEditSyncPath = "/api/EditSyncFunctionOrvane";
constexpr const char* kAccountDeletionPath = "/api/UserAccountDeletionFunction";

// Compares the written JSON, so the order of the edits counts: the same two edits in reverse order
// are a different change.
bool sameEdits(const std::vector<QELEdit>& a, const std::vector<QELEdit>& b) {
  return json::detail::write(a) == json::detail::write(b);
}

// Equal in everything that makes a change: what was done, when, and to which edits.
bool sameChange(const QELEditSyncUnit& a, const QELEditSyncUnit& b) {
  return a.editAction == b.editAction && a.changeEpochDate == b.changeEpochDate && sameEdits(a.qelEdits, b.qelEdits);
}

// The stored copy of a unit, as it was read before an upload.
bool sameStoredUnit(const QELEditSyncUnit& a, const QELEditSyncUnit& b) {
  // The push time and Apple id count here because the comparison is with the unit as it was read
  // from the store, before an upload stamps new values on its copy.
  return sameChange(a, b) && a.pushEpochDate == b.pushEpochDate && a.appleId == b.appleId;
}

// Fractions of a second are cut off, so changes made within the same second share one change time.
std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// Everything the queued closures use. The store and bundle are held by reference and must outlive
// the client, including the work its destructor still finishes. Settings left unset are looked up
// again at each use, so a later sign-in takes effect without a new client.
struct EditSyncClient::State {
  prefs::PreferencesStore& store;
  const foundation::Bundle& bundle;
  EditSyncSettings settings;
  mutable std::mutex resultMutex;
  LastResult lastResult = LastResult::None;
  std::string lastDetail;
  dispatch::SerialQueue queue{"org.orvane.EditSync"};  // last: its thread stops before the rest goes

  State(prefs::PreferencesStore& s, const foundation::Bundle& b, EditSyncSettings set)
      : store(s), bundle(b), settings(std::move(set)) {}

  std::int64_t now() const { return settings.now ? settings.now() : systemNow(); }
  std::string server() const { return settings.serverAddress ? *settings.serverAddress : SignIn::serverAddress(store); }
  std::optional<std::string> token() const {
    return settings.accessToken ? settings.accessToken : SignIn::accessToken(store);
  }
  std::string editSyncKey() const {
    return settings.editSyncKey ? *settings.editSyncKey : foundation::configValue("sync.edit-sync-key", "");
  }
  std::string accountDeletionKey() const {
    return settings.accountDeletionKey ? *settings.accountDeletionKey
                                       : foundation::configValue("sync.account-deletion-key", "");
  }
  bool networkWorking() const {
    return settings.isNetworkWorking ? settings.isNetworkWorking()
                                     : net::sharedReachabilityManager().isNetworkWorking(server());
  }
  // An empty stored id is treated as no id, so callers have one case to test and no unit is
  // stamped with an empty identity.
  std::optional<std::string> appleId() const {
    auto id = UserDefaultsManager::GetAppleId(store);
    if (id && id->empty()) id.reset();
    return id;
  }

  // Both values change under one lock, but the two getters lock separately. A matching pair is
  // certain only while no operation is running, for example after waitUntilIdle().
  void report(LastResult result, std::string detail) {
    std::lock_guard lock(resultMutex);
    lastResult = result;
    lastDetail = std::move(detail);
  }

  net::HttpRequest request(const std::string& method, const std::string& pathAndQuery, const std::string& key,
                           const std::string& token) const {
    net::HttpRequest request;
    request.method = method;
    request.url = server() + pathAndQuery;
    request.timeout = settings.timeout;
    request.headers.emplace_back("Authorization", "Bearer " + token);
    // An empty key means that none is configured, and the header is then left out rather than sent
    // blank.
    if (!key.empty()) request.headers.emplace_back("x-functions-key", key);
    return request;
  }

  net::HttpResponse post(const EditSyncUnitsWrapper& units, const std::string& token) const {
    net::HttpRequest r = request("POST", kEditSyncPath, editSyncKey(), token);
    r.headers.emplace_back("Content-Type", "application/json");
    r.body = json::encode(units);
    return net::perform(r);
  }

  static std::string failure(const net::HttpResponse& response) {
    if (response.transportFailed()) return response.error;
    return "the server answered with status " + std::to_string(response.status);
  }

  // Runs on the queue's thread from submit() and on the caller's thread from
  // SaveEditSyncUnitToOfflineQueue(), so the duplicate test and the append must both happen inside
  // the one update. The test ignores push time and Apple id: the same change made before and after
  // a sign-in is kept once.
  void queueUnit(const QELEditSyncUnit& unit) {
    UserDefaultsManager::UpdateOfflineEditSyncUnits(
        [&](std::optional<EditSyncUnitsWrapper> queue) {
          if (!queue) queue = EditSyncUnitsWrapper{};
          const bool queued = std::any_of(queue->editSyncUnits.begin(), queue->editSyncUnits.end(),
                                          [&](const QELEditSyncUnit& other) { return sameChange(other, unit); });
          if (!queued) queue->editSyncUnits.push_back(unit);
          return queue;
        },
        store);
  }

  // Every path but a 200 answer ends with the unit in the offline queue, so a failed send does not
  // lose the change.
  void submit(const QELEditSyncUnit& unit) {
    const auto bearer = token();
    if (!networkWorking()) {
      queueUnit(unit);
      report(LastResult::Queued, "no network: the change waits in the offline queue");
      return;
    }
    // A unit without an Apple id waits here until a synchronisation stamps it with the identity
    // signed in by then.
    if (!bearer || !unit.appleId) {
      queueUnit(unit);
      report(LastResult::Queued, "not signed in to a server: the change waits in the offline queue");
      return;
    }
    // The unit is sent alone, past any older units still in the offline queue. It can therefore
    // arrive before them, and its change time tells when it was made.
    const net::HttpResponse response = post(EditSyncUnitsWrapper{{unit}}, *bearer);
    if (response.transportFailed() || response.status != 200) {
      queueUnit(unit);
      report(LastResult::Queued, failure(response) + ": the change waits in the offline queue");
      return;
    }
    report(LastResult::Sent, "the change was sent");
  }

  // Sends the units of the signed-in user (a unit made before anyone signed in counts as
  // theirs); units of another identity stay queued rather than blocking the others.
  // Returns whether the list may be downloaded next.
  bool sendQueue(const std::string& appleId, const std::string& token) {
    const auto stored = UserDefaultsManager::GetOfflineEditSyncUnits(store);
    if (!stored) return true;
    std::vector<QELEditSyncUnit> sending;
    for (const QELEditSyncUnit& unit : stored->editSyncUnits)
      if (!unit.appleId || *unit.appleId == appleId) sending.push_back(unit);
    if (sending.empty()) return true;

    // The stamps go on a copy. `sending` must keep the stored values, because the removal below
    // matches against them: a unit stored with push time 100 and sent with 200 would otherwise not
    // be found and would stay queued.
    EditSyncUnitsWrapper body{sending};
    const std::int64_t pushed = now();
    for (QELEditSyncUnit& unit : body.editSyncUnits) {
      unit.pushEpochDate = pushed;
      unit.appleId = appleId;
    }
    const net::HttpResponse response = post(body, token);
    if (response.transportFailed() || response.status != 200) {
      report(LastResult::Failed, failure(response) + ": the offline queue is kept");
      // False stops the download that would follow, so the local list is not replaced by one that
      // lacks the changes still queued.
      return false;
    }
    // Only what was sent leaves the queue: a unit queued while the upload ran stays.
    UserDefaultsManager::UpdateOfflineEditSyncUnits(
        [&](std::optional<EditSyncUnitsWrapper> queue) -> std::optional<EditSyncUnitsWrapper> {
          if (!queue) return std::nullopt;
          std::vector<QELEditSyncUnit> remaining;
          // Each sent unit removes at most one stored unit. With A sent and A, A, B in the queue,
          // the first A leaves and A, B remain.
          std::vector<bool> removed(sending.size(), false);
          for (const QELEditSyncUnit& unit : queue->editSyncUnits) {
            bool wasSent = false;
            for (std::size_t i = 0; i < sending.size() && !wasSent; ++i) {
              if (!removed[i] && sameStoredUnit(unit, sending[i])) removed[i] = wasSent = true;
            }
            if (!wasSent) remaining.push_back(unit);
          }
          if (remaining.empty()) return EditSyncUnitsWrapper{};
          return EditSyncUnitsWrapper{remaining};
        },
        store);
    // When a download follows, what it reports replaces this result.
    report(LastResult::Sent, std::to_string(sending.size()) + " queued change(s) sent");
    return true;
  }

  // Every early return leaves both the local list and the last synchronisation date as they were.
  void download() {
    const auto id = appleId();
    if (!id) {
      report(LastResult::NotSignedIn, "nobody is signed in");
      return;
    }
    if (SignIn::isLocalIdentity(store)) return;
    if (!networkWorking()) {
      report(LastResult::Offline, "no network");
      return;
    }
    const auto bearer = token();
    if (!bearer) {
      report(LastResult::NotSignedIn, "no access token: sign in again");
      return;
    }
    std::int64_t timestamp = UserDefaultsManager::GetLastCloudToAppSyncDate(store);
    // -1 stands for no synchronisation so far, and the request then uses the fixed first
    // timestamp.
    if (timestamp == -1) timestamp = UserDefaultsManager::kFirstSyncTimestamp;
    // The id is encoded because a character such as & or + in it would change the meaning of the
    // query.
    const std::string query = std::string(kEditSyncPath) + "?appleId=" + net::percentEncode(*id) +
                              "&timestamp=" + net::percentEncode(std::to_string(timestamp));
    const net::HttpResponse response = net::perform(request("GET", query, editSyncKey(), *bearer));
    if (response.transportFailed() || response.status != 200) {
      report(LastResult::Failed, failure(response) + ": the local list is kept");
      return;
    }
    const auto feed = json::decode<QELEditsWrapper>(response.body);
    // The order of the tests matters: the feed is used only once it is known to be decoded, and
    // the merge runs only for a list that is not empty, so an empty answer cannot wipe the local
    // edits.
    if (!feed || feed->qelEdits.empty() || !MergeEditFeed(*feed, store, bundle)) {
      report(LastResult::FeedEmpty, "no edits from the server: the local list is kept");
      return;
    }
    // The date moves on only after the list is stored, so a download that failed is repeated with
    // the same timestamp.
    UserDefaultsManager::SaveLastCloudToAppSyncDate(now(), store);
    report(LastResult::FeedStored, std::to_string(feed->qelEdits.size()) + " edit(s) from the server stored");
  }

  void synchronise() {
    if (SignIn::isLocalIdentity(store)) return;
    if (!networkWorking()) {
      report(LastResult::Offline, "no network: nothing was synchronised");
      return;
    }
    const auto id = appleId();
    const auto bearer = token();
    if (!id || !bearer) {
      report(LastResult::NotSignedIn, "not signed in to a server");
      return;
    }
    if (sendQueue(*id, *bearer)) download();
  }
};

EditSyncClient::EditSyncClient(prefs::PreferencesStore& store, const foundation::Bundle& bundle,
                               EditSyncSettings settings)
    : state_(std::make_unique<State>(store, bundle, std::move(settings))) {}

// Defined here because State is complete only in this file. Its queue is the last member and so is
// destroyed first, while the store reference, settings and result it works with still exist.
EditSyncClient::~EditSyncClient() = default;

void EditSyncClient::SubmitEditSyncUnit(EditSyncAction action, const std::vector<QELEdit>& edits) {
  SubmitEditSyncUnit(action, edits, {});
}

void EditSyncClient::SubmitEditSyncUnit(EditSyncAction action, const std::vector<QELEdit>& edits,
                                        std::function<void()> done) {
  // The local identity keeps its edits on this computer only.
  if (SignIn::isLocalIdentity(state_->store)) {
    // `done` still goes through the queue, so it runs on the same thread and in the same order as
    // for a server account.
    if (done) state_->queue.async(std::move(done));
    return;
  }
  // The unit is made now, so its change time is the time of the change, not of the send.
  QELEditSyncUnit unit;
  unit.editAction = action;
  unit.qelEdits = edits;
  unit.changeEpochDate = unit.pushEpochDate = state_->now();
  // The identity is taken at the time of the change, so someone who signs in before the send does
  // not become its owner.
  unit.appleId = state_->appleId();
  state_->queue.async([this, unit = std::move(unit), done = std::move(done)] {
    state_->submit(unit);
    if (done) done();
  });
}

// Writes on the caller's thread without waiting for queued operations.
void EditSyncClient::SaveEditSyncUnitToOfflineQueue(const QELEditSyncUnit& unit) { state_->queueUnit(unit); }

void EditSyncClient::SyncOfflineQueueAndUpdateEditFeedBasedOnCloud(std::function<void()> done) {
  state_->queue.async([this, done = std::move(done)] {
    state_->synchronise();
    if (done) done();
  });
}

// Does not send the offline queue first, so changes still waiting there may be missing from the
// downloaded list.
void EditSyncClient::GetEditFeedFromCloudAndSaveToUserDefaults(std::function<void()> done) {
  state_->queue.async([this, done = std::move(done)] {
    state_->download();
    if (done) done();
  });
}

std::string EditSyncClient::DeleteUserData(const std::string& appleId) {
  // The local identity has no account anywhere else: it is deleted as soon as asked.
  if (SignIn::isLocalIdentity(state_->store)) return "";
  const auto token = state_->token();
  // Any text but the empty one means that the account was not deleted, so this case needs a
  // message of its own.
  if (!token) return "not signed in to a server";
  const net::HttpResponse response = net::perform(state_->request(
      "DELETE", std::string(kAccountDeletionPath) + "?appleId=" + net::percentEncode(appleId),
      state_->accountDeletionKey(), *token));
  if (response.transportFailed()) return "-1";
  // An error without a body must not read as the empty answer of a deletion.
  if (response.status != 200 && response.body.empty()) return "status " + std::to_string(response.status);
  // The token is dropped only after a confirmed deletion. A 200 answer with text in its body is
  // passed on as a message, and the user stays signed in.
  if (response.status == 200 && response.body.empty()) SignIn::forgetToken(state_->store);
  return response.body;
}

// The queue is serial, so an empty task is reached only after everything placed before it. Do not
// call this from a `done` callback, which runs on the very thread being waited for.
void EditSyncClient::waitUntilIdle() {
  state_->queue.sync([] {});
}

EditSyncClient::LastResult EditSyncClient::lastResult() const {
  std::lock_guard lock(state_->resultMutex);
  return state_->lastResult;
}

std::string EditSyncClient::lastDetail() const {
  std::lock_guard lock(state_->resultMutex);
  return state_->lastDetail;
}

// Created at the first call, which C++ makes thread-safe for a local static, and destroyed at
// program exit.
EditSyncClient& sharedEditSyncClient() {
  static EditSyncClient client;
  return client;
}

}  // namespace orvane
