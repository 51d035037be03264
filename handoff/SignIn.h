#pragma once
// Signing in to an Orvane sync server (or registering there), and the local identity for
// people without a server. These calls block on the network: the screens run them off
// the main thread.
//
// A server sign-in keeps the user's identifier in the settings store (SaveAppleId), the
// server's address beside it, and the access token in the system keyring when a Secret
// Service runs, otherwise in a file only the user can read. It does not start the
// synchronisation: the caller (home screen, CLI) calls
// SyncOfflineQueueAndUpdateEditFeedBasedOnCloud next.
#include <optional>
#include <string>

#include "platform/prefs/PreferencesStore.h"

namespace orvane::SignIn {

enum class Outcome {
  SignedIn,
  WrongCredentials,
  EmailTaken,
  RegistrationClosed,
  Unreachable,
  RateLimited,
  InvalidInput,
  ServerError,
};

struct Result {
  Outcome outcome;
  std::string detail;  // the reason, for logs and messages; never holds the password or token
};

// `serverAddress` e.g. "http://127.0.0.1:8787"; empty means the configured `sync.host`.
Result signIn(const std::string& serverAddress, const std::string& email, const std::string& password,
              prefs::PreferencesStore& store = prefs::PreferencesStore::standard());
Result registerAccount(const std::string& serverAddress, const std::string& email, const std::string& password,
                       prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// A local identifier for people without a server: stored with SaveAppleId; this identity
// never makes a network request, and its records live in the settings store.
Result useLocalIdentity(prefs::PreferencesStore& store = prefs::PreferencesStore::standard());
bool isLocalIdentity(prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// Revokes the token at the server (best effort) and forgets it locally. The identifier and
// the edits stay: signing out is not deleting the account.
void forgetToken(prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// The `sync.host` setting ("http://127.0.0.1:8787" when unset).
std::string configuredServerAddress();

// The server the signed-in user belongs to: the address stored at sign-in, else the
// configured one.
std::string serverAddress(prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// The signed-in user's access token, nothing for the local identity or when none is kept.
std::optional<std::string> accessToken(prefs::PreferencesStore& store = prefs::PreferencesStore::standard());

// Settings store keys of the sign-in (besides the identifier's own key).
inline constexpr const char* kServerAddressKey = "syncServerAddress";
inline constexpr const char* kIdentityKindKey = "syncIdentityKind";  // "server" or "local"

}  // namespace orvane::SignIn
