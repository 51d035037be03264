/*
 * Signs a user in at a sync server, or creates a local identity without contacting one. signIn and
 * registerAccount differ only in the path they give authenticate, which posts the credentials,
 * saves the token and then records server, kind and Apple id in the preferences. accessToken and
 * forgetToken use those preferences to find the token again.
 */
#include "handoff/SignIn.h"

#include <nlohmann/json.hpp>

#include "catalog/UserDefaultsManager.h"
#include "platform/diag/Log.h"
#include "platform/foundation/Config.h"
#include "platform/foundation/Uuid.h"
#include "platform/net/CredentialStore.h"
#include "platform/net/HttpClient.h"
#include "platform/net/ReachabilityManager.h"

namespace orvane::SignIn {
namespace {

constexpr const char* kDefaultServer = "http://127.0.0.1:8787";
constexpr const char* kServerKind = "server";
constexpr const char* kLocalKind = "local";
constexpr std::chrono::seconds kTimeout{20};

std::string normalisedAddress(std::string address) {
  if (address.find("://") == std::string::npos) address = "http://" + address;
  while (address.size() > 1 && address.back() == '/') address.pop_back();
  return address;
}

// Tokens are kept per server and per user, so signing in elsewhere never reads another
// server's token.
std::string credentialService(const std::string& server) { return "orvane-sync " + server; }

// Preferences are written only after the last check has passed, so a failed attempt leaves the
// recorded identity as it was.
Result authenticate(const std::string& path, const std::string& serverAddress, const std::string& email,
                    const std::string& password, prefs::PreferencesStore& store) {
  if (email.empty() || password.empty()) return {Outcome::InvalidInput, "an e-mail address and a password are needed"};
  // An empty argument selects the configured address, not one stored by an earlier sign-in.
  const std::string server = normalisedAddress(serverAddress.empty() ? configuredServerAddress() : serverAddress);
  if (!net::sharedReachabilityManager().isNetworkWorking(server)) return {Outcome::Unreachable, "no network"};

  net::HttpRequest request;
  request.method = "POST";
  request.url = server + path;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = nlohmann::json{{"email", email}, {"password", password}}.dump();
  request.timeout = kTimeout;
  const net::HttpResponse response = net::perform(request);
  if (response.transportFailed()) return {Outcome::Unreachable, server + ": " + response.error};

  // 200 and 201 go on to the parsing below; other statuses return here with an outcome the caller
  // can tell apart.
  switch (response.status) {
    case 200:
    case 201:
      break;
    case 400:
      return {Outcome::InvalidInput, "the server refused the e-mail address or password as malformed"};
    case 401:
      return {Outcome::WrongCredentials, "wrong e-mail address or password"};
    case 403:
      return {Outcome::RegistrationClosed, "this server does not accept new accounts"};
    case 409:
      return {Outcome::EmailTaken, "an account with this e-mail address exists already"};
    case 429:
      return {Outcome::RateLimited, "too many failed attempts; try again later"};
    default:
      return {Outcome::ServerError, "the server answered with status " + std::to_string(response.status)};
  }

  // The final false turns exceptions off: a body that is not JSON gives a discarded value, which
  // fails is_object. Each contains must precede its [] because reading a missing key of a const
  // object is undefined.
  const auto answer = nlohmann::json::parse(response.body, nullptr, false);
  if (!answer.is_object() || !answer.contains("appleId") || !answer["appleId"].is_string() ||
      !answer.contains("token") || !answer["token"].is_string() || answer["appleId"].get<std::string>().empty())
    return {Outcome::ServerError, "the server's answer could not be read"};
  const std::string appleId = answer["appleId"].get<std::string>();
  // The token is saved before the preferences change; otherwise a failed save would leave a
  // recorded user without a token.
  if (!net::CredentialStore::standard().save(credentialService(server), appleId, answer["token"].get<std::string>()))
    return {Outcome::ServerError, "the access token could not be stored"};
  // The address is stored in its normalised form, so later lookups build the same credential key
  // as the save above.
  store.set(kServerAddressKey, server);
  store.set(kIdentityKindKey, kServerKind);
  UserDefaultsManager::SaveAppleId(appleId, store);
  diag::log("sign-in: signed in at " + server);
  return {Outcome::SignedIn, appleId};
}

}  // namespace

Result signIn(const std::string& serverAddress, const std::string& email, const std::string& password,
              prefs::PreferencesStore& store) {
  return authenticate("/api/auth/token", serverAddress, email, password, store);
}

Result registerAccount(const std::string& serverAddress, const std::string& email, const std::string& password,
                       prefs::PreferencesStore& store) {
  return authenticate("/api/auth/register", serverAddress, email, password, store);
}

Result useLocalIdentity(prefs::PreferencesStore& store) {
  // A new UUID is made on every call, so a second call replaces the earlier local identity instead
  // of returning it.
  const std::string identifier = "local." + foundation::makeUuid();
  store.set(kIdentityKindKey, kLocalKind);
  store.remove(kServerAddressKey);
  UserDefaultsManager::SaveAppleId(identifier, store);
  return {Outcome::SignedIn, identifier};
}

// A store with no recorded kind does not compare equal to "local" and therefore counts as a server
// identity.
bool isLocalIdentity(prefs::PreferencesStore& store) { return store.get(kIdentityKindKey) == std::string(kLocalKind); }

// Call this while the Apple id and server address are still in the preferences, since together
// they form the key of the token. It does not remove them itself.
void forgetToken(prefs::PreferencesStore& store) {
  const auto appleId = UserDefaultsManager::GetAppleId(store);
  if (!appleId || isLocalIdentity(store)) return;
  const std::string server = serverAddress(store);
  if (const auto token = accessToken(store)) {
    net::HttpRequest request;
    request.method = "DELETE";
    request.url = server + "/api/auth/token";
    request.headers = {{"Authorization", "Bearer " + *token}};
    request.timeout = kTimeout;
    net::perform(request);  // best effort: the token expires at the server anyway
  }
  // Runs whatever the server answered, and also when no token was loaded, so an unreachable server
  // does not keep the local entry alive.
  net::CredentialStore::standard().remove(credentialService(server), *appleId);
}

std::string configuredServerAddress() { return normalisedAddress(foundation::configValue("sync.host", kDefaultServer)); }

std::string serverAddress(prefs::PreferencesStore& store) {
  // The stored address wins over the configuration, so a changed "sync.host" does not point an
  // existing sign-in at a key that holds no token for it.
  if (const auto stored = store.get(kServerAddressKey); stored && !stored->empty()) return *stored;
  return configuredServerAddress();
}

std::optional<std::string> accessToken(prefs::PreferencesStore& store) {
  const auto appleId = UserDefaultsManager::GetAppleId(store);
  // A local identity has an Apple id but no token, so it is ruled out before the credential store
  // is asked.
  if (!appleId || appleId->empty() || isLocalIdentity(store)) return std::nullopt;
  return net::CredentialStore::standard().load(credentialService(serverAddress(store)), *appleId);
}

}  // namespace orvane::SignIn
