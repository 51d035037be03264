/*
 * Reads and writes small named records of string fields for the signed-in user. Both public calls
 * first require a non-empty Apple id and then take one of two paths. The local identity works on a
 * single JSON text in the settings store, while a server account goes through a request that
 * carries its access token. No state is kept between calls besides the store, and failure is told
 * through the return value: nothing for a fetch, false for a save.
 */
#include "handoff/CloudRecords.h"

#include <nlohmann/json.hpp>

#include "catalog/UserDefaultsManager.h"
#include "handoff/SignIn.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReachabilityManager.h"

namespace orvane {
namespace {

// The local identity's records: {"<type>": {"<name>": {"<field>": "<value>"}}}.
constexpr const char* kLocalRecordsKey = "localCloudRecords";
constexpr std::chrono::seconds kTimeout{15};

// Parsing runs without exceptions, so damaged text yields a discarded value that is no object.
// Damaged and absent text therefore both read as "no records".
nlohmann::json localRecords(prefs::PreferencesStore& store) {
  const auto text = store.get(kLocalRecordsKey);
  if (!text) return nlohmann::json::object();
  auto json = nlohmann::json::parse(*text, nullptr, false);
  return json.is_object() ? json : nlohmann::json::object();
}

// All or nothing: {"a": "1", "b": 2} gives nothing rather than just "a", because a record with a
// field left out would look complete. An empty object is valid and gives an empty map.
std::optional<std::map<std::string, std::string>> fieldsFrom(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  std::map<std::string, std::string> fields;
  for (const auto& [name, value] : json.items()) {
    if (!value.is_string()) return std::nullopt;
    fields.emplace(name, value.get<std::string>());
  }
  return fields;
}

// A stored record with unusable fields is skipped and the others are still returned, unlike a
// server fetch, which fails as a whole.
std::optional<std::vector<CloudRecord>> fetchLocal(const std::string& recordType, prefs::PreferencesStore& store) {
  std::vector<CloudRecord> records;
  const nlohmann::json all = localRecords(store);
  if (const auto type = all.find(recordType); type != all.end() && type->is_object()) {
    for (const auto& [name, fields] : type->items()) {
      if (auto values = fieldsFrom(fields)) records.push_back({recordType, name, std::move(*values)});
    }
  }
  return records;
}

// The record is merged into the text that the update hands over, so other types and names are
// kept. Text that is not a JSON object is replaced by a new one.
bool saveLocal(const CloudRecord& record, prefs::PreferencesStore& store) {
  return store.update(kLocalRecordsKey, [&](const std::optional<std::string>& current) -> std::optional<std::string> {
    nlohmann::json all = nlohmann::json::object();
    if (current) {
      auto parsed = nlohmann::json::parse(*current, nullptr, false);
      if (parsed.is_object()) all = std::move(parsed);
    }
    // Indexing a missing type creates a null entry, so this test covers both a missing type and
    // one of the wrong kind. Without it, indexing a string or number by name would throw.
    if (!all[record.recordType].is_object()) all[record.recordType] = nlohmann::json::object();
    all[record.recordType][record.recordName] = record.fields;
    return all.dump();
  });
}

// The request to the records endpoint of the signed-in user's server, or nothing when
// there is no such user or no way to reach the server.
std::optional<net::HttpRequest> serverRequest(const std::string& method, const std::string& path,
                                              prefs::PreferencesStore& store) {
  const auto token = SignIn::accessToken(store);
  if (!token) return std::nullopt;
  const std::string server = SignIn::serverAddress(store);
  if (!net::sharedReachabilityManager().isNetworkWorking(server)) return std::nullopt;
  net::HttpRequest request;
  request.method = method;
  request.url = server + path;
  request.timeout = kTimeout;
  request.headers.emplace_back("Authorization", "Bearer " + *token);
  return request;
}

}  // namespace

std::optional<std::vector<CloudRecord>> FetchCloudRecords(const std::string& recordType,
                                                          prefs::PreferencesStore& store) {
  const auto appleId = UserDefaultsManager::GetAppleId(store);
  if (!appleId || appleId->empty()) return std::nullopt;
  if (SignIn::isLocalIdentity(store)) return fetchLocal(recordType, store);

  auto request = serverRequest("GET", "/api/records/" + net::percentEncode(recordType), store);
  if (!request) return std::nullopt;
  const net::HttpResponse response = net::perform(*request);
  if (response.transportFailed() || response.status != 200) return std::nullopt;
  const auto body = nlohmann::json::parse(response.body, nullptr, false);
  if (!body.is_object() || !body.contains("records") || !body["records"].is_array()) return std::nullopt;
  std::vector<CloudRecord> records;
  // One malformed entry fails the whole fetch, so a caller cannot mistake a partial list for the
  // full one.
  for (const auto& entry : body["records"]) {
    if (!entry.is_object() || !entry.contains("recordName") || !entry["recordName"].is_string()) return std::nullopt;
    // An entry without "fields" counts as a record with no fields; one whose "fields" is not an
    // object of strings is malformed.
    auto fields = fieldsFrom(entry.value("fields", nlohmann::json::object()));
    if (!fields) return std::nullopt;
    records.push_back({recordType, entry["recordName"].get<std::string>(), std::move(*fields)});
  }
  return records;
}

bool SaveCloudRecord(const CloudRecord& record, prefs::PreferencesStore& store) {
  const auto appleId = UserDefaultsManager::GetAppleId(store);
  if (!appleId || appleId->empty() || record.recordType.empty() || record.recordName.empty()) return false;
  if (SignIn::isLocalIdentity(store)) return saveLocal(record, store);

  auto request = serverRequest(
      "PUT", "/api/records/" + net::percentEncode(record.recordType) + "/" + net::percentEncode(record.recordName),
      store);
  if (!request) return false;
  request->headers.emplace_back("Content-Type", "application/json");
  // Only the fields travel in the body, since the path already names the type and the record.
  request->body = nlohmann::json{{"fields", record.fields}}.dump();
  const net::HttpResponse response = net::perform(*request);
  return !response.transportFailed() && response.status == 200;
}

}  // namespace orvane
