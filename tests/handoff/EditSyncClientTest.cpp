// The edit-sync client against a real sync server, and against small loopback servers of
// the tests' own where a server must misbehave in a particular way.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "catalog/JsonRecord.h"
#include "catalog/UserDefaultsManager.h"
#include "handoff/CloudRecords.h"
#include "handoff/EditSync.h"
#include "handoff/SignIn.h"
#include "platform/net/ReachabilityManager.h"
#include "tests/server/SyncServerProcess.h"
#include "tests/support/TempDir.h"

namespace {

using namespace orvane;
namespace UDM = orvane::UserDefaultsManager;

// The bundle is a function-local static: it is built on the first call and then shared, so it
// outlives the clients that the tests create as locals.
const foundation::Bundle& shippedBundle() {
  static const foundation::Bundle bundle(ORVANE_SOURCE_RESOURCES);
  return bundle;
}

// Fields other than these three keep their defaults, among them isPlusButton, which
// storedEditNames filters on.
QELEdit makeEdit(const std::string& uuid, const std::string& name, std::int64_t order) {
  QELEdit e;
  e.uuid = uuid;
  e.editName = name;
  e.editOrder = order;
  return e;
}

// The names of the user's edits in the stored document, after the new-edit entry.
std::vector<std::string> storedEditNames(prefs::PreferencesStore& store) {
  std::vector<std::string> names;
  const auto text = UDM::GetMyEdits(store);
  // A store without a list gives an empty vector, while text that does not decode gives the single
  // name "unreadable". A damaged document therefore cannot pass for an empty list in a comparison.
  if (!text) return names;
  const auto document = orvane::json::decode<QELEditCategoryContainer>(*text);
  if (!document) return {"unreadable"};
  for (const QELEdit& e : document->qelEditCategories.front().qelEdits)
    if (!e.isPlusButton) names.push_back(e.editName);
  return names;
}

// An absent queue and an empty one both count as 0, so tests that care about the difference read
// the queue themselves.
std::size_t queuedUnits(prefs::PreferencesStore& store) {
  const auto queue = UDM::GetOfflineEditSyncUnits(store);
  return queue ? queue->editSyncUnits.size() : 0;
}

// A loopback HTTP server whose handlers the test writes.
class FakeServer {
 public:
  // Routes are registered and the port is bound before the thread starts, so address() is valid
  // once the constructor returns. The wait for is_running() ensures that neither a request nor the
  // stop() in the destructor comes before the server listens.
  explicit FakeServer(const std::function<void(httplib::Server&)>& routes) {
    routes(http_);
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // stop() makes listen_after_bind() return, which lets join() finish. Without the join,
  // destroying a thread that is still joinable would terminate the test program.
  ~FakeServer() {
    http_.stop();
    thread_.join();
  }
  std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  httplib::Server http_;
  int port_ = 0;
  std::thread thread_;
};

// Gives each test its own preferences store and a client whose network state and time the test
// controls. A test changes `online` or `clock`, and the client sees the new value the next time it
// calls the matching setting.
class EditSyncClientTest : public testing_support::IsolatedHome {
 protected:
  void SetUp() override {
    IsolatedHome::SetUp();
    // With the file backend the credentials land under the test's home, where the first test
    // checks the file's permissions.
    setenv("ORVANE_CREDENTIALS_BACKEND", "file", 1);
    store = std::make_unique<prefs::PreferencesStore>(home / "preferences.json");
  }
  void TearDown() override {
    unsetenv("ORVANE_CREDENTIALS_BACKEND");
    IsolatedHome::TearDown();
  }

  // A client that talks to `address` as a signed-in user, with a network switch.
  std::unique_ptr<EditSyncClient> clientFor(const std::string& address, prefs::PreferencesStore& on,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    EditSyncSettings settings;
    settings.serverAddress = address;
    settings.editSyncKey = "sync-key";
    settings.accountDeletionKey = "deletion-key";
    settings.accessToken = "a-token";
    settings.timeout = timeout;
    // These callbacks capture the fixture, not a value, so switching `online` after the client is
    // built still takes effect. The client must not outlive the fixture.
    settings.isNetworkWorking = [this] { return online.load(); };
    settings.now = [this] { return clock.load(); };
    return std::make_unique<EditSyncClient>(on, shippedBundle(), settings);
  }

  std::unique_ptr<prefs::PreferencesStore> store;
  // Atomic because the client may call the callbacks from a thread other than the test's.
  std::atomic<bool> online{true};
  // The time stands still unless a test moves it, so changes submitted one after another fall in
  // the same second, 1700000000.
  std::atomic<std::int64_t> clock{1700000000};
};

TEST_F(EditSyncClientTest, TwoDevicesShareEditsThroughARealServer) {
  // Declared before the server, so the server process is gone before the directory holding its
  // database is removed.
  testing_support::TempDir serverDir;
  // The key given to the server has to equal the editSyncKey in the client settings below.
  sync_test::SyncServerProcess server("sqlite:" + (serverDir / "sync.sqlite").string(),
                                      {{"edit-sync-key", "sync-key"}});
  const std::string email = sync_test::uniqueEmail();
  // Registering also signs in: the checks that follow read the user's id and the server address
  // back from the store.
  ASSERT_EQ(SignIn::registerAccount(server.address(), email, "a password", *store).outcome, SignIn::Outcome::SignedIn);
  const auto appleId = UDM::GetAppleId(*store);
  ASSERT_TRUE(appleId && !appleId->empty());
  EXPECT_EQ(SignIn::serverAddress(*store), server.address());
  struct stat info{};
  ASSERT_EQ(::stat((home / "data" / "orvane" / "credentials.json").c_str(), &info), 0);
  // The mask keeps the permission bits alone; 0600 means that the owner can read and write the
  // credentials and nobody else can.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // No server address or token is set here, so both clients have to work with what signing in has
  // stored.
  EditSyncSettings settings;
  settings.editSyncKey = "sync-key";
  EditSyncClient first(*store, shippedBundle(), settings);
  first.SubmitEditSyncUnit(kEditCreated, {makeEdit("11111111-0000-4000-8000-000000000001", "Harbour", 1)});
  // The submission is finished in the background, so lastResult() says something about it only
  // after this wait.
  first.waitUntilIdle();
  EXPECT_EQ(first.lastResult(), EditSyncClient::LastResult::Sent) << first.lastDetail();

  // The second device signs in to the same account and takes the list from the server.
  prefs::PreferencesStore secondStore(home / "second.json");
  EXPECT_EQ(SignIn::signIn(server.address(), email, "wrong password", secondStore).outcome,
            SignIn::Outcome::WrongCredentials);
  ASSERT_EQ(SignIn::signIn(server.address(), email, "a password", secondStore).outcome, SignIn::Outcome::SignedIn);
  EXPECT_EQ(UDM::GetAppleId(secondStore), appleId);
  EditSyncClient second(secondStore, shippedBundle(), settings);
  second.SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  second.waitUntilIdle();
  EXPECT_EQ(storedEditNames(secondStore), std::vector<std::string>{"Harbour"});
  // A download that brought edits moves the date forward; the test with an empty feed below shows
  // it staying at -1.
  EXPECT_GT(UDM::GetLastCloudToAppSyncDate(secondStore), UDM::kFirstSyncTimestamp);

  // The records of the signed-in user live on the server, for both devices.
  EXPECT_TRUE(SaveCloudRecord({"WhatsNewTracker", "WhatsNewTracker", {{"LastSeenFeatureId", "12"}}}, *store));
  // Written through the first store and read through the second, which shows that the record
  // belongs to the account and not to the device.
  const auto records = FetchCloudRecords("WhatsNewTracker", secondStore);
  ASSERT_TRUE(records && records->size() == 1);
  EXPECT_EQ(records->front().fields.at("LastSeenFeatureId"), "12");
  // An unknown record type gives an empty list, not a missing one, hence the direct dereference.
  EXPECT_EQ(FetchCloudRecords("Nothing", secondStore)->size(), 0u);

  // Offline, changes wait in the queue; online again, a synchronisation sends them.
  online = false;
  // The lambda works on a copy of the settings and adds the network switch to that copy, so
  // `settings` itself stays without one.
  EditSyncClient offline(*store, shippedBundle(), [&] {
    EditSyncSettings s = settings;
    s.isNetworkWorking = [this] { return online.load(); };
    return s;
  }());
  offline.SubmitEditSyncUnit(kEditCreated, {makeEdit("22222222-0000-4000-8000-000000000002", "Meadow", 2)});
  offline.waitUntilIdle();
  EXPECT_EQ(queuedUnits(*store), 1u);
  online = true;
  offline.SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  offline.waitUntilIdle();
  EXPECT_EQ(queuedUnits(*store), 0u);
  EXPECT_EQ(storedEditNames(*store), (std::vector<std::string>{"Harbour", "Meadow"}));
}

// With the clock fixed, the three submissions carry the same time, so duplicates have to be told
// apart by content. First, Second, First leaves two units.
TEST_F(EditSyncClientTest, DifferentChangesInOneSecondAreAllQueued) {
  online = false;
  UDM::SaveAppleId("user", *store);
  // The switch is already off, so nothing is sent to this address.
  auto client = clientFor("http://127.0.0.1:9", *store);
  const QELEdit a = makeEdit("33333333-0000-4000-8000-000000000003", "First name", 1);
  // The copy keeps the uuid and the order and differs in the name alone, so a comparison by uuid
  // would wrongly drop it.
  QELEdit renamed = a;
  renamed.editName = "Second name";
  client->SubmitEditSyncUnit(kEditUpdated, {a});
  client->SubmitEditSyncUnit(kEditUpdated, {renamed});
  // This repeats the first unit, not the one just before it. Comparing with the last queued unit
  // alone would leave three.
  client->SubmitEditSyncUnit(kEditUpdated, {a});  // the same change again
  client->waitUntilIdle();
  const auto queue = UDM::GetOfflineEditSyncUnits(*store);
  ASSERT_TRUE(queue);
  ASSERT_EQ(queue->editSyncUnits.size(), 2u);
  EXPECT_EQ(queue->editSyncUnits[0].qelEdits[0].editName, "First name");
  EXPECT_EQ(queue->editSyncUnits[1].qelEdits[0].editName, "Second name");
  // The submission does not pass a user; the id comes from the store.
  EXPECT_EQ(queue->editSyncUnits[1].appleId, "user");
}

// One unit is queued offline, and a second is added by the server's handler while the first is
// being uploaded. After the successful upload the sent unit alone may go; clearing the whole queue
// would lose the late one.
TEST_F(EditSyncClientTest, AUnitQueuedWhileTheQueueIsSentIsKept) {
  UDM::SaveAppleId("user", *store);
  // The client needs the server's address, so it can be made only after the handlers. The pointer
  // is null until then, and the handler uses it only during a request, which comes later.
  EditSyncClient* client = nullptr;
  QELEditSyncUnit lateUnit;
  lateUnit.editAction = kEditDeleted;
  lateUnit.changeEpochDate = lateUnit.pushEpochDate = 1700000500;
  lateUnit.qelEdits = {makeEdit("44444444-0000-4000-8000-000000000004", "Late", 1)};
  std::atomic<int> uploads{0};
  FakeServer fake([&](httplib::Server& http) {
    http.Post("/api/EditSyncFunctionOrvane", [&](const httplib::Request&, httplib::Response& res) {
      // Another change is queued while this upload is in flight.
      if (uploads++ == 0) client->SaveEditSyncUnitToOfflineQueue(lateUnit);
      res.status = 200;
    });
    http.Get("/api/EditSyncFunctionOrvane", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"qelEdits": []})", "application/json");
    });
  });
  // Declared after the server and so destroyed before it, which keeps the client from outliving
  // the server it talks to.
  auto owned = clientFor(fake.address(), *store);
  client = owned.get();
  // Being offline is what puts "Early" into the queue instead of sending it at once.
  online = false;
  client->SubmitEditSyncUnit(kEditCreated, {makeEdit("55555555-0000-4000-8000-000000000005", "Early", 1)});
  client->waitUntilIdle();
  online = true;
  client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  client->waitUntilIdle();

  const auto queue = UDM::GetOfflineEditSyncUnits(*store);
  ASSERT_TRUE(queue);
  // "Early" was answered with 200 and is gone. "Late" is left for the next synchronisation.
  ASSERT_EQ(queue->editSyncUnits.size(), 1u);
  EXPECT_EQ(queue->editSyncUnits[0].qelEdits[0].editName, "Late");
}

TEST_F(EditSyncClientTest, AServerThatDoesNotAnswerTimesOut) {
  // A socket that accepts connections into its backlog and never answers.
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  // Zero initialisation leaves the port at 0, which asks the kernel for a free one; getsockname()
  // below reads back which it chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(silent, 16), 0);
  socklen_t size = sizeof address;
  ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string server = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

  UDM::SaveAppleId("user", *store);
  auto client = clientFor(server, *store, std::chrono::milliseconds(300));
  const auto started = std::chrono::steady_clock::now();
  client->SubmitEditSyncUnit(kEditCreated, {makeEdit("66666666-0000-4000-8000-000000000006", "Waiting", 1)});
  client->waitUntilIdle();
  // "-1" stands for no answer at all; an empty string would mean that the account was deleted.
  EXPECT_EQ(client->DeleteUserData("user"), "-1");
  // Two waits of 300 ms fit well within 5 s, even on a slow machine, while a client that ignored
  // the setting and waited 10 s would fail.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(client->lastResult(), EditSyncClient::LastResult::Queued);
  // The unit that timed out stays in the queue, and the failed account deletion has not removed
  // it.
  EXPECT_EQ(queuedUnits(*store), 1u);
  ::close(silent);
}

// Pasted into the URL unencoded, this id would end at the & and bring a timestamp of 0 of its own,
// and its + would be read as a space.
TEST_F(EditSyncClientTest, DownloadSendsEncodedQueryAndKeepsTheListOnAnEmptyFeed) {
  const std::string appleId = "odd id&timestamp=0 +/";
  UDM::SaveAppleId(appleId, *store);
  // This text is not a list the client would write, so any rewriting of the stored value would
  // show in the comparison at the end.
  UDM::SaveMyEdits("{\"kept\": true}", *store);
  std::string seenAppleId, seenTimestamp, seenKey, seenAuthorization;
  FakeServer fake([&](httplib::Server& http) {
    http.Get("/api/EditSyncFunctionOrvane", [&](const httplib::Request& req, httplib::Response& res) {
      // httplib has already decoded the parameter, so equality with the original id shows that the
      // client encoded it properly.
      seenAppleId = req.get_param_value("appleId");
      seenTimestamp = req.get_param_value("timestamp");
      seenKey = req.get_header_value("x-functions-key");
      seenAuthorization = req.get_header_value("Authorization");
      res.set_content(R"({"qelEdits": []})", "application/json");
    });
  });
  auto client = clientFor(fake.address(), *store);
  client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  client->waitUntilIdle();
  EXPECT_EQ(seenAppleId, appleId);
  // Nothing has been downloaded to this store yet, so the request carries this starting timestamp.
  EXPECT_EQ(seenTimestamp, "1437168048");
  EXPECT_EQ(seenKey, "sync-key");
  EXPECT_EQ(seenAuthorization, "Bearer a-token");
  EXPECT_EQ(UDM::GetMyEdits(*store), "{\"kept\": true}");
  EXPECT_EQ(UDM::GetLastCloudToAppSyncDate(*store), -1);
}

// If the upload fails, the download must not follow: it would bring a list that lacks the changes
// still waiting in the queue.
TEST_F(EditSyncClientTest, AFailedQueueUploadKeepsTheQueueAsStored) {
  UDM::SaveAppleId("user", *store);
  std::atomic<int> downloads{0};
  FakeServer fake([&](httplib::Server& http) {
    http.Post("/api/EditSyncFunctionOrvane",
              [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    http.Get("/api/EditSyncFunctionOrvane", [&](const httplib::Request&, httplib::Response& res) {
      ++downloads;
      res.set_content(R"({"qelEdits": []})", "application/json");
    });
  });
  EditSyncUnitsWrapper queue;
  for (int i = 0; i < 2; ++i) {
    QELEditSyncUnit unit;
    unit.editAction = kEditCreated;
    unit.changeEpochDate = 1600000000 + i;
    // An unlikely value on purpose: if the client stored new push dates before a failed upload,
    // the comparison with `before` would reveal it.
    unit.pushEpochDate = 5;
    unit.appleId = "user";
    unit.qelEdits = {makeEdit("7777777" + std::to_string(i) + "-0000-4000-8000-000000000007", "Queued", i)};
    queue.editSyncUnits.push_back(unit);
  }
  UDM::SaveOfflineEditSyncUnits(queue, *store);
  // The raw stored value is compared, not the decoded queue, so a change in any field or in the
  // order counts.
  const auto before = store->get(UDM::kOfflineQueue);

  auto client = clientFor(fake.address(), *store);
  client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  client->waitUntilIdle();
  EXPECT_EQ(store->get(UDM::kOfflineQueue), before);
  EXPECT_EQ(downloads.load(), 0);
}

TEST_F(EditSyncClientTest, AccountDeletionAnswers) {
  UDM::SaveAppleId("user", *store);
  // The handler reads status and body at each request. The test changes them only between calls,
  // since DeleteUserData returns its answer directly.
  std::atomic<int> status{200};
  std::string body;
  FakeServer fake([&](httplib::Server& http) {
    http.Delete("/api/UserAccountDeletionFunction", [&](const httplib::Request& req, httplib::Response& res) {
      // A client that sent the edit-sync key here would get 401 and fail the first expectation.
      res.status = req.get_header_value("x-functions-key") == "deletion-key" ? status.load() : 401;
      if (!body.empty()) res.set_content(body, "application/json");
    });
  });
  auto client = clientFor(fake.address(), *store);
  EXPECT_EQ(client->DeleteUserData("user"), "");
  status = 500;  // an error without a body must not read as "deleted"
  EXPECT_NE(client->DeleteUserData("user"), "");
  body = R"({"error":"no"})";
  EXPECT_EQ(client->DeleteUserData("user"), body);
}

TEST_F(EditSyncClientTest, TheLocalIdentityNeverUsesTheNetwork) {
  std::atomic<int> requests{0};
  FakeServer fake([&](httplib::Server& http) {
    // This handler runs before routing, so it counts requests to any path; Unhandled lets httplib
    // carry on as usual.
    http.set_pre_routing_handler([&](const httplib::Request&, httplib::Response&) {
      ++requests;
      return httplib::Server::HandlerResponse::Unhandled;
    });
  });
  ASSERT_EQ(SignIn::useLocalIdentity(*store).outcome, SignIn::Outcome::SignedIn);
  EXPECT_TRUE(SignIn::isLocalIdentity(*store));
  EXPECT_TRUE(UDM::GetAppleId(*store).has_value());
  auto client = clientFor(fake.address(), *store);
  client->SubmitEditSyncUnit(kEditCreated, {makeEdit("88888888-0000-4000-8000-000000000008", "Local", 1)});
  client->SyncOfflineQueueAndUpdateEditFeedBasedOnCloud();
  client->waitUntilIdle();
  EXPECT_EQ(client->DeleteUserData(*UDM::GetAppleId(*store)), "");
  // Nothing is queued either, although an edit was submitted.
  EXPECT_EQ(queuedUnits(*store), 0u);

  // For the local identity, records are kept without a server: the list is empty at first and
  // returns what was saved.
  EXPECT_EQ(FetchCloudRecords("WhatsNewTracker", *store)->size(), 0u);
  EXPECT_TRUE(SaveCloudRecord({"WhatsNewTracker", "WhatsNewTracker", {{"LastSeenFeatureId", "7"}}}, *store));
  const auto records = FetchCloudRecords("WhatsNewTracker", *store);
  ASSERT_TRUE(records && records->size() == 1);
  EXPECT_EQ(records->front().fields.at("LastSeenFeatureId"), "7");
  EXPECT_EQ(requests.load(), 0);
}

TEST(Reachability, ServersOnThisComputerAreAlwaysReachable) {
  struct Case {
    const char* address;
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8787", "127.0.0.1", true},  {"https://localhost/", "localhost", true},
      {"http://[::1]:8787/api", "::1", true},        {"http://127.8.9.1", "127.8.9.1", true},
      {"https://sync.example.org:443", "sync.example.org", false}, {"http://10.0.0.1:80", "10.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(net::hostOfAddress(c.address), c.host) << c.address;
    EXPECT_EQ(net::isLoopbackHost(net::hostOfAddress(c.address)), c.loopback) << c.address;
    // Nothing is asserted for the other addresses, because the answer would depend on the network
    // of the machine running the tests.
    if (c.loopback) {
      EXPECT_TRUE(net::sharedReachabilityManager().isNetworkWorking(c.address));
    }
  }
}

}  // namespace
