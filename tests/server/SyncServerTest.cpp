// The sync server as a client sees it: a real server process on a loopback port, run
// once over SQLite and once over the tests' own PostgreSQL cluster, with the same cases.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "catalog/JsonRecord.h"
#include "catalog/QELEdit.h"
#include "tests/server/SyncServerProcess.h"
#include "tests/support/TempDir.h"

namespace {

using nlohmann::json;
using sync_test::Api;
using sync_test::SyncServerProcess;

// start() gives these keys to the server as settings, and the tests send them back in the
// x-functions-key header. They differ, so that a test can offer one endpoint the other's key.
const std::string kSyncKey = "edit-sync-test-key";
const std::string kDeletionKey = "deletion-test-key";

json edit(const std::string& uuid, const std::string& name, std::int64_t order) {
  orvane::QELEdit e;
  e.uuid = uuid;
  e.editName = name;
  e.editOrder = order;
  return orvane::json::toJson(e);
}

// One queued change as the client uploads it. In these tests action 0 adds an edit, 1 updates it,
// 2 deletes it and 3 reorders the listed edits. The push time is 5 after the change time: a change
// at 100 is pushed at 105.
json unit(int action, std::int64_t changedAt, const std::vector<json>& edits, const std::string& appleId) {
  return {{"qelEdits", edits}, {"editAction", action},   {"changeEpochDate", changedAt},
          {"pushEpochDate", changedAt + 5}, {"appleId", appleId}};
}

std::string body(const std::vector<json>& units) { return json{{"editSyncUnits", units}}.dump(); }

// Each case gets a server started by SetUp, with the backend's name as its parameter. A case may
// call start() again for other settings or after a kill; it then goes on with the same database.
class SyncServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { start(); }

  void start(std::map<std::string, std::string> settings = {}) {
    // Chosen on the first start only, so a restarted server finds the data of the one before it.
    if (database.empty()) {
      if (GetParam() == "sqlite") {
        database = "sqlite:" + (dir / "sync.sqlite").string();
      } else {
        std::string whyNot;
        const auto uri = sync_test::postgresDatabase(whyNot);
        // The skip returns from start() with no server set. As this happens within SetUp, the
        // test's body does not run.
        if (!uri) GTEST_SKIP() << whyNot;
        database = *uri;
      }
    }
    // emplace leaves a key alone that the caller has already set.
    settings.emplace("edit-sync-key", kSyncKey);
    settings.emplace("account-deletion-key", kDeletionKey);
    // Stops the old server before the new one starts. With the assignment alone, the new process
    // would be up on the same database before the old one was ended.
    server.reset();
    server = std::make_unique<SyncServerProcess>(database, settings);
    // Each server listens on a port of its own, so the address must be taken again after every
    // start.
    api.address = server->address();
  }

  net::HttpResponse upload(const std::string& token, const std::string& text) const {
    return api.call("POST", "/api/EditSyncFunctionOrvane", text, token, {{"x-functions-key", kSyncKey}});
  }

  // The feed as (uuid, name, order) lines, in the order given.
  std::vector<std::string> feed(const std::string& appleId, const std::string& token,
                                const std::string& timestamp = "1437168048") const {
    const auto response = api.call("GET", "/api/EditSyncFunctionOrvane?appleId=" + appleId + "&timestamp=" + timestamp,
                                    "", token, {{"x-functions-key", kSyncKey}});
    EXPECT_EQ(response.status, 200) << response.body;
    std::vector<std::string> lines;
    const json answer = json::parse(response.body, nullptr, false);
    // Returned as a line of the feed, so that the caller's comparison fails and shows the body.
    if (!answer.is_object()) return {"unreadable: " + response.body};
    for (const json& e : answer["qelEdits"])
      lines.push_back(e["uuid"].get<std::string>() + " " + e["editName"].get<std::string>() + " " +
                      std::to_string(e["editOrder"].get<std::int64_t>()));
    return lines;
  }

  // Declared before the server and therefore destroyed after it: the SQLite file's folder must
  // outlive the process using it.
  testing_support::TempDir dir;
  std::string database;
  std::unique_ptr<SyncServerProcess> server;
  Api api;
};

// Registers one account, tries requests that must fail, then signs in to get a second token for
// the same account. The two tokens must differ and be revocable one by one.
TEST_P(SyncServerTest, RegisterSignInAndTokens) {
  const std::string email = sync_test::uniqueEmail();
  const auto credentials = [&](const std::string& mail, const std::string& password) {
    return json{{"email", mail}, {"password", password}}.dump();
  };
  const auto registered = api.call("POST", "/api/auth/register", credentials(email, "first password"));
  ASSERT_EQ(registered.status, 201) << registered.body;
  const json account = json::parse(registered.body);

  struct Case {
    const char* what;
    std::string path, body;
    long status;
  };
  std::string upper = email;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The first case adds a leading space and capitals to the registered address and still expects
  // 409, so addresses are compared without regard to either. A wrong password and an unknown
  // account both give 401, so the status does not tell which accounts exist.
  const Case cases[] = {
      {"taken, in other letter case", "/api/auth/register", credentials(" " + upper, "x"), 409},
      {"wrong password", "/api/auth/token", credentials(email, "second password"), 401},
      {"unknown account", "/api/auth/token", credentials(sync_test::uniqueEmail(), "first password"), 401},
      {"not JSON", "/api/auth/token", "{email", 400},
      {"password not text", "/api/auth/register", R"({"email":"a@b.org","password":5})", 400},
      {"no e-mail address", "/api/auth/register", credentials("nobody", "first password"), 400},
      {"empty password", "/api/auth/register", credentials(sync_test::uniqueEmail(), ""), 400},
  };
  for (const Case& c : cases) EXPECT_EQ(api.call("POST", c.path, c.body).status, c.status) << c.what;

  const auto signedIn = api.call("POST", "/api/auth/token", credentials(upper, "first password"));
  ASSERT_EQ(signedIn.status, 200) << signedIn.body;
  const json second = json::parse(signedIn.body);
  EXPECT_EQ(second["appleId"], account["appleId"]);
  EXPECT_NE(second["token"], account["token"]);
  // Base64url carries 6 bits a character: 256 / 6 is 42.7, hence 43 characters without padding.
  EXPECT_EQ(second["token"].get<std::string>().size(), 43u) << "256 random bits, base64url";

  // Revoking one token leaves the other working.
  const std::string appleId = account["appleId"];
  // The first token revokes itself, and is then refused with 401 while the second still reads
  // records.
  EXPECT_EQ(api.call("DELETE", "/api/auth/token", "", account["token"]).status, 200);
  EXPECT_EQ(api.call("GET", "/api/records/WhatsNewTracker", "", account["token"]).status, 401);
  EXPECT_EQ(api.call("GET", "/api/records/WhatsNewTracker", "", second["token"]).status, 200);
}

// Sends changes with chosen change times and compares the whole feed after each group. The steps
// build on each other: each expected list depends on what the earlier ones stored, so one cannot
// be moved alone.
TEST_P(SyncServerTest, FeedFollowsTheLatestChangeOfEachEdit) {
  const auto [id, token] = api.newUser();
  const std::string a = "AAAAAAAA-0000-4000-8000-000000000001", b = "BBBBBBBB-0000-4000-8000-000000000002";
  const auto send = [&](const json& u) {
    const auto response = upload(token, body({u}));
    EXPECT_EQ(response.status, 200) << response.body;
  };
  EXPECT_TRUE(feed(id, token).empty());

  send(unit(0, 100, {edit(a, "Alpha", 1)}, id));
  send(unit(0, 101, {edit(b, "Beta", 2)}, id));
  EXPECT_EQ(feed(id, token), (std::vector<std::string>{a + " Alpha 1", b + " Beta 2"}));

  send(unit(1, 102, {edit(a, "Alpha renamed", 1)}, id));
  // A reorder lists the edits with their new places: Beta goes from 2 to 1 and Alpha from 1 to 2,
  // and the feed follows that order.
  send(unit(3, 103, {edit(b, "Beta", 1), edit(a, "Alpha renamed", 2)}, id));
  EXPECT_EQ(feed(id, token), (std::vector<std::string>{b + " Beta 1", a + " Alpha renamed 2"}));

  // An update sent late with an older time loses against the newer state; a deletion
  // stays a deletion against an older update; a reorder never brings an edit back.
  send(unit(1, 101, {edit(a, "stale name", 2)}, id));
  send(unit(2, 104, {edit(b, "Beta", 1)}, id));
  send(unit(1, 103, {edit(b, "Beta edited before the delete", 1)}, id));
  send(unit(3, 105, {edit(b, "Beta", 2), edit(a, "Alpha renamed", 1)}, id));
  // Alpha's name dates from 102, so the update of 101 is dropped. Beta was deleted at 104, so
  // neither the update of 103 nor the reorder of 105 brings it back; that reorder still moves
  // Alpha to place 1.
  EXPECT_EQ(feed(id, token), (std::vector<std::string>{a + " Alpha renamed 1"}));

  // Two different changes within one second both count, in the order they came; the
  // first one sent again changes nothing.
  send(unit(1, 106, {edit(a, "first", 1)}, id));
  send(unit(1, 106, {edit(a, "second", 1)}, id));
  send(unit(1, 106, {edit(a, "first", 1)}, id));
  // All three carry the time 106. If a tie simply went to the last arrival, the repeated upload
  // would bring "first" back.
  EXPECT_EQ(feed(id, token), (std::vector<std::string>{a + " second 1"}));

  // A queue sent as one body is applied in the order of its change times, and the
  // answer is the complete list whatever the client's timestamp says.
  const std::string c = "CCCCCCCC-0000-4000-8000-000000000003";
  // The deletion of 108 stands before the addition of 107 in the body. Taken by time, Gamma is
  // added and then deleted, so it must not appear in the feed.
  ASSERT_EQ(upload(token, body({unit(2, 108, {edit(c, "Gamma", 2)}, id), unit(0, 107, {edit(c, "Gamma", 2)}, id)}))
                .status,
            200);
  // This timestamp is later than every change above, so a server that filtered by it would answer
  // with an empty list.
  EXPECT_EQ(feed(id, token, "9999999999"), (std::vector<std::string>{a + " second 1"}));
}

// Sets up two accounts, of which the first owns one edit, and sends requests with a wrong or
// missing token or key. The feed read at the end shows that the refused upload and deletions had
// no effect.
TEST_P(SyncServerTest, RequestsOfOthersOrWithoutCredentialsAreRefused) {
  const auto [victim, victimToken] = api.newUser();
  const auto [intruder, intruderToken] = api.newUser();
  const std::string uuid = "DDDDDDDD-0000-4000-8000-000000000004";
  ASSERT_EQ(upload(victimToken, body({unit(0, 100, {edit(uuid, "Mine", 1)}, victim)})).status, 200);

  const std::vector<std::pair<std::string, std::string>> syncKey = {{"x-functions-key", kSyncKey}};
  const std::vector<std::pair<std::string, std::string>> deletionKey = {{"x-functions-key", kDeletionKey}};
  const std::string feedOf = "/api/EditSyncFunctionOrvane?timestamp=1&appleId=";
  // Its time, 200, is later than the stored 100, so if it were accepted the deletion would win and
  // the last check would fail.
  const std::string intrusion = body({unit(2, 200, {edit(uuid, "Mine", 1)}, victim)});
  struct Case {
    const char* what;
    std::string method, path, body, token;
    std::vector<std::pair<std::string, std::string>> headers;
    long status;
  };
  // 403 is for a valid token used on another account's data; a missing or unknown token and a
  // missing or wrong access key give 401. Each row breaks one condition and keeps the others
  // right, so its status can be put down to that condition.
  const Case cases[] = {
      {"feed without token", "GET", feedOf + victim, "", "", syncKey, 401},
      {"feed with a made-up token", "GET", feedOf + victim, "", "not-a-token", syncKey, 401},
      {"feed of another user", "GET", feedOf + victim, "", intruderToken, syncKey, 403},
      {"feed without access key", "GET", feedOf + victim, "", victimToken, {}, 401},
      {"feed with the other endpoint's key", "GET", feedOf + victim, "", victimToken, deletionKey, 401},
      {"upload of another user's unit", "POST", "/api/EditSyncFunctionOrvane", intrusion, intruderToken, syncKey, 403},
      {"upload without token", "POST", "/api/EditSyncFunctionOrvane", intrusion, "", syncKey, 401},
      {"deletion of another account", "DELETE", "/api/UserAccountDeletionFunction?appleId=" + victim, "",
       intruderToken, deletionKey, 403},
      {"deletion with the edit-sync key", "DELETE", "/api/UserAccountDeletionFunction?appleId=" + victim, "",
       victimToken, syncKey, 401},
      {"records without token", "GET", "/api/records/WhatsNewTracker", "", "", {}, 401},
  };
  for (const Case& c : cases) {
    const auto response = api.call(c.method, c.path, c.body, c.token, c.headers);
    EXPECT_EQ(response.status, c.status) << c.what << ": " << response.body;
  }
  EXPECT_EQ(feed(victim, victimToken), (std::vector<std::string>{uuid + " Mine 1"}));
}

// One good edit named "Kept" is stored first. Every faulty body that follows must be refused and
// leave it as it was.
TEST_P(SyncServerTest, MalformedAndOversizedBodiesChangeNothing) {
  const auto [id, token] = api.newUser();
  const std::string uuid = "EEEEEEEE-0000-4000-8000-000000000005";
  ASSERT_EQ(upload(token, body({unit(0, 100, {edit(uuid, "Kept", 1)}, id)})).status, 200);

  // The faulty units carry the time 101, later than the stored 100, so a change let through by
  // mistake would show in the feed.
  json missingField = unit(1, 101, {edit(uuid, "Changed", 1)}, id);
  missingField.erase("changeEpochDate");
  json unknownAction = unit(9, 101, {edit(uuid, "Changed", 1)}, id);
  json editWithoutPreset = unit(1, 101, {edit(uuid, "Changed", 1)}, id);
  // Removed from the finished JSON, because edit() fills in every field of the record.
  editWithoutPreset["qelEdits"][0].erase("qelPreset");
  // A valid change followed by a broken one: the whole body is refused.
  const std::string halfValid = body({unit(1, 101, {edit(uuid, "Changed", 1)}, id), missingField});
  // 1,100,000 characters in the name alone exceed 1 MiB, which is 1,048,576 bytes. The unit is
  // otherwise well formed, so only its size can be the reason for 413.
  std::string oversized = body({unit(1, 101, {edit(uuid, std::string(1100000, 'x'), 1)}, id)});
  struct Case {
    const char* what;
    std::string body;
    long status;
  };
  const Case cases[] = {
      {"not JSON", "{\"editSyncUnits\": [", 400},
      {"no units key", "{}", 400},
      {"a unit without its change time", body({missingField}), 400},
      {"an unknown action", body({unknownAction}), 400},
      {"an edit without its preset", body({editWithoutPreset}), 400},
      {"a broken unit after a valid one", halfValid, 400},
      {"over 1 MiB", oversized, 413},
  };
  for (const Case& c : cases) EXPECT_EQ(upload(token, c.body).status, c.status) << c.what;
  EXPECT_EQ(feed(id, token), (std::vector<std::string>{uuid + " Kept 1"}));
}

// Stores an edit and a record, deletes the account, then checks that the token and the password no
// longer work. It registers by hand instead of through newUser, because it needs the address again
// for signing in and for the second registration.
TEST_P(SyncServerTest, AccountDeletionRemovesEverything) {
  const std::string email = sync_test::uniqueEmail();
  const std::string credentials = json{{"email", email}, {"password", "a password"}}.dump();
  const json account = json::parse(api.call("POST", "/api/auth/register", credentials).body);
  const std::string id = account["appleId"], token = account["token"];
  ASSERT_EQ(upload(token, body({unit(0, 100, {edit("FFFFFFFF-0000-4000-8000-000000000006", "Gone", 1)}, id)})).status,
            200);
  ASSERT_EQ(api.call("PUT", "/api/records/WhatsNewTracker/WhatsNewTracker",
                     R"({"fields": {"LastSeenFeatureId": "12"}})", token)
                .status,
            200);

  const auto deleted = api.call("DELETE", "/api/UserAccountDeletionFunction?appleId=" + id, "", token,
                                {{"x-functions-key", kDeletionKey}});
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body, "");
  EXPECT_EQ(api.call("GET", "/api/records/WhatsNewTracker", "", token).status, 401);
  EXPECT_EQ(api.call("POST", "/api/auth/token", credentials).status, 401);

  // The address is free again, and the new account starts empty.
  const json again = json::parse(api.call("POST", "/api/auth/register", credentials).body);
  // A new id for the same address shows that the account was created afresh and not revived.
  EXPECT_NE(again["appleId"], account["appleId"]);
  EXPECT_TRUE(feed(again["appleId"], again["token"]).empty());
  EXPECT_EQ(api.call("GET", "/api/records/WhatsNewTracker", "", again["token"]).body, R"({"records":[]})");
}

// Uses one record path for two accounts: what the first writes must not be visible to the second.
TEST_P(SyncServerTest, RecordsBelongToTheirUser) {
  const auto [id, token] = api.newUser();
  const auto [otherId, otherToken] = api.newUser();
  const std::string path = "/api/records/WhatsNewTracker/WhatsNewTracker";
  EXPECT_EQ(api.call("GET", path, "", token).status, 404);
  // A number is refused as a field's value; the same value as text is accepted on the next line.
  EXPECT_EQ(api.call("PUT", path, R"({"fields": {"LastSeenFeatureId": 12}})", token).status, 400);
  EXPECT_EQ(api.call("PUT", path, R"({"fields": {"LastSeenFeatureId": "12"}})", token).status, 200);
  EXPECT_EQ(api.call("PUT", path, R"({"fields": {"LastSeenFeatureId": "14"}})", token).status, 200);

  const json one = json::parse(api.call("GET", path, "", token).body);
  EXPECT_EQ(one["fields"]["LastSeenFeatureId"], "14");
  const json all = json::parse(api.call("GET", "/api/records/WhatsNewTracker", "", token).body);
  // Two PUTs to one name leave one record, so the second replaced the first.
  ASSERT_EQ(all["records"].size(), 1u);
  EXPECT_EQ(all["records"][0]["recordName"], "WhatsNewTracker");
  EXPECT_EQ(api.call("GET", "/api/records/WhatsNewTracker", "", otherToken).body, R"({"records":[]})");
  // Another user's record looks like one that does not exist: 404, not 403.
  EXPECT_EQ(api.call("GET", path, "", otherToken).status, 404);
}

TEST_P(SyncServerTest, FailedSignInsAreLimitedAndRegistrationCanBeClosed) {
  // Replaces the server SetUp started with one that has these settings, on the same database.
  start({{"sign-in-failure-limit", "3"}, {"registration", "closed"}});
  const auto signIn = [&](const std::string& email, const std::string& password) {
    return api.call("POST", "/api/auth/token", json{{"email", email}, {"password", password}}.dump()).status;
  };
  EXPECT_EQ(api.call("POST", "/api/auth/register",
                     json{{"email", sync_test::uniqueEmail()}, {"password", "a password"}}.dump())
                .status,
            403);
  // Failures spread over two server processes sharing the database count together.
  SyncServerProcess second(database, {{"sign-in-failure-limit", "3"}});
  Api secondApi{second.address()};
  const std::string email = sync_test::uniqueEmail();
  // Hides the file's body() helper within this test; it builds credentials, not edit units.
  const auto body = [&](const std::string& password) {
    return json{{"email", email}, {"password", password}}.dump();
  };
  // With a limit of 3, guesses 1 to 3 get 401 and use it up. Guess 4 goes to the second server,
  // which has itself seen only guess 2, yet it answers 429: the count must come from the shared
  // database. Guess 5 shows the same on the first server.
  EXPECT_EQ(signIn(email, "guess 1"), 401);
  EXPECT_EQ(secondApi.call("POST", "/api/auth/token", body("guess 2")).status, 401);
  EXPECT_EQ(signIn(email, "guess 3"), 401);
  EXPECT_EQ(secondApi.call("POST", "/api/auth/token", body("guess 4")).status, 429);
  EXPECT_EQ(signIn(email, "guess 5"), 429);
  // The limit holds for the address too, whichever account is tried next.
  EXPECT_EQ(signIn(sync_test::uniqueEmail(), "guess"), 429);
}

// Four threads upload while the server is killed with SIGKILL, which leaves it no chance to flush
// or close anything. Each edit that was answered with 200 must be in the feed of a new server on
// the same database.
TEST_P(SyncServerTest, EveryUnitAnsweredWith200SurvivesAKill) {
  const auto [id, token] = api.newUser();
  std::mutex mutex;
  std::vector<std::string> accepted;
  std::atomic<bool> stop{false};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it; the rest is shared by reference
    // and outlives the threads, which are joined below.
    clients.emplace_back([&, t] {
      for (int i = 0; !stop; ++i) {
        // Thread and count make the id unique, such as "K2-17", so no upload replaces another.
        const std::string uuid = "K" + std::to_string(t) + "-" + std::to_string(i);
        // Only a 200 is recorded. A request cut off by the kill promises nothing and is left out.
        if (upload(token, body({unit(0, 1000 + i, {edit(uuid, "Load", i)}, id)})).status == 200) {
          std::lock_guard lock(mutex);
          accepted.push_back(uuid);
        }
      }
    });
  }
  // Kill while the uploads are running, not between them.
  for (int waited = 0; waited < 200; ++waited) {
    {
      // The inner block releases the lock before the sleep; otherwise the clients could not record
      // anything meanwhile.
      std::lock_guard lock(mutex);
      if (accepted.size() >= 40) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // The kill comes before stop is set, so that the clients are still sending when it strikes.
  server->killHard();
  stop = true;
  for (auto& client : clients) client.join();
  // After the joins no other thread touches the list, so it is read without the lock from here on.
  ASSERT_GE(accepted.size(), 40u);

  // The database is already chosen, so this opens the same one. The old process has been reaped,
  // and its destructor returns at once.
  start();
  const std::vector<std::string> lines = feed(id, token);
  std::set<std::string> stored;
  // A line such as "K2-17 Load 17" is cut at its first space, which leaves the id.
  for (const std::string& line : lines) stored.insert(line.substr(0, line.find(' ')));
  // Checked in one direction only: the feed may hold more than was accepted, as the kill can fall
  // between storing a unit and answering.
  for (const std::string& uuid : accepted) EXPECT_TRUE(stored.count(uuid)) << uuid << " was answered 200 but is gone";
}

// Runs every case once for each backend, and the parameter also ends the test's name, as in
// "/sqlite". Names may hold only letters, digits and underscores, so a new value must keep to
// these.
INSTANTIATE_TEST_SUITE_P(Backends, SyncServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace

namespace {

// Starts a server with a freshly made certificate and asks for its health page over HTTPS and over
// plain HTTP. It needs no account and runs on SQLite only.
TEST(SyncServerTls, ServesHttpsWithTheConfiguredCertificate) {
  testing_support::TempDir dir;
  const std::string key = (dir / "key.pem").string(), certificate = (dir / "certificate.pem").string();
  // -nodes leaves the key without a passphrase, so no one has to type one.
  ASSERT_EQ(testing_support::runCommand("openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=localhost -days 1 -keyout " +
                                        key + " -out " + certificate + " 2>/dev/null")
                .status,
            0);
  sync_test::SyncServerProcess server("sqlite:" + (dir / "sync.sqlite").string(),
                                      {{"tls-certificate", certificate}, {"tls-key", key}});
  ASSERT_EQ(server.address().rfind("https://", 0), 0u) << server.address();
  const std::string port = server.address().substr(server.address().rfind(':') + 1);
  // The test's certificate is its own, so it is named as the one to trust.
  const auto health = testing_support::runCommand("curl -s --cacert " + certificate + " --resolve localhost:" + port +
                                                  ":127.0.0.1 https://localhost:" + port + "/healthz");
  EXPECT_EQ(health.output, R"({"status":"ok"})");
  // Plain HTTP gets no answer from an HTTPS server.
  EXPECT_NE(sync_test::Api{"http://127.0.0.1:" + port}.call("GET", "/healthz").status, 200);
}

}  // namespace
