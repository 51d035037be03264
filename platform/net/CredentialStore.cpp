/*
 * Stores, looks up and deletes secrets through libsecret or through a JSON object on disk; save,
 * load and remove first ask usesKeyring which way to go. The answer is cached in keyring_, so a
 * store does not switch backends during its life. On the file path mutex_ is held across the whole
 * read and rewrite, while keyring calls run without it.
 */
#include "platform/net/CredentialStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/diag/Log.h"
#include "platform/foundation/Config.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Paths.h"

namespace net {
namespace fs = std::filesystem;

namespace {

// The static storage keeps the returned pointer valid after the call. With SECRET_SCHEMA_NONE the
// schema name takes part in matching, so renaming it would hide items stored earlier. The null
// name ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "org.orvane.Credential",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// A Secret Service is only looked for on an existing session bus: without one, libsecret
// would try to start a bus of its own.
bool secretServiceAnswers() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) return false;
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (error) {
    diag::log(std::string("credentials: no Secret Service (") + error->message + "); using the private file");
    g_error_free(error);
    return false;
  }
  g_object_unref(service);
  return true;
}

// The newline keeps pairs apart that would otherwise run together: "ab" with "c" and "a" with "bc"
// would both give "abc". Save, load and remove must build the key alike, or entries already in the
// file are no longer found.
std::string fileKey(const std::string& service, const std::string& account) { return service + "\n" + account; }

nlohmann::json readEntries(const fs::path& file) {
  const auto text = foundation::readFile(file);
  if (!text) return nlohmann::json::object();
  // The last argument turns parse exceptions off: malformed text gives a discarded value, which
  // fails is_object and so counts as an empty store.
  auto json = nlohmann::json::parse(*text, nullptr, false);
  return json.is_object() ? json : nlohmann::json::object();
}

}  // namespace

CredentialStore::CredentialStore(fs::path fallbackFile, Backend backend)
    : file_(std::move(fallbackFile)), backend_(backend) {}

CredentialStore& CredentialStore::standard() {
  static CredentialStore store = [] {
    const std::string setting = foundation::configValue("credentials.backend", "");
    const Backend backend = setting == "keyring" ? Backend::Keyring
                            : setting == "file"  ? Backend::File
                                                 : Backend::Automatic;
    // The mutex makes the store impossible to copy or move, so the lambda has to return a
    // temporary that is built directly in the static variable.
    return CredentialStore(foundation::dataHome() / "credentials.json", backend);
  }();
  return store;
}

// Takes mutex_ itself, and std::mutex is not recursive, so callers must ask before they lock.
// Concurrent first callers wait here for one probe and share its result.
bool CredentialStore::usesKeyring() {
  std::lock_guard lock(mutex_);
  if (!keyring_) {
    keyring_ = backend_ == Backend::Keyring ? true : backend_ == Backend::File ? false : secretServiceAnswers();
  }
  return *keyring_;
}

bool CredentialStore::save(const std::string& service, const std::string& account, const std::string& secret) {
  if (usesKeyring()) {
    GError* error = nullptr;
    const std::string label = "Orvane: " + service;
    // The attribute names and values form a variadic list that the final nullptr ends; the names
    // must be those in schema().
    const gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       secret.c_str(), nullptr, &error, "service", service.c_str(),
                                                       "account", account.c_str(), nullptr);
    if (error) {
      diag::log(std::string("credentials: the keyring refused the secret: ") + error->message);
      g_error_free(error);
    }
    return stored;
  }
  std::lock_guard lock(mutex_);
  return saveToFile(fileKey(service, account), secret);
}

std::optional<std::string> CredentialStore::load(const std::string& service, const std::string& account) {
  if (usesKeyring()) {
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                                                account.c_str(), nullptr);
    if (error) g_error_free(error);
    // A failed lookup and a missing item look the same to the caller.
    if (!secret) return std::nullopt;
    std::string value = secret;
    secret_password_free(secret);
    return value;
  }
  std::lock_guard lock(mutex_);
  return loadFromFile(fileKey(service, account));
}

void CredentialStore::remove(const std::string& service, const std::string& account) {
  if (usesKeyring()) {
    secret_password_clear_sync(schema(), nullptr, nullptr, "service", service.c_str(), "account", account.c_str(),
                               nullptr);
    return;
  }
  std::lock_guard lock(mutex_);
  saveToFile(fileKey(service, account), std::nullopt);
}

// Rewrites the whole file to change one key, so the caller must hold mutex_: two interleaved calls
// would each read the old entries and the later write would drop the other's change. An empty
// `secret` means erase, which does nothing for an absent key.
bool CredentialStore::saveToFile(const std::string& key, const std::optional<std::string>& secret) {
  foundation::ensurePrivateDirectory(file_.parent_path());
  nlohmann::json entries = readEntries(file_);
  if (secret) {
    entries[key] = *secret;
  } else {
    entries.erase(key);
  }
  // The durable write creates its temporary with mode 0600 and renames it over the file,
  // so the secret is never in a file others could read; a stale temporary (whose mode
  // might be wider) is removed first so that it is created afresh.
  ::unlink((file_.string() + ".tmp").c_str());
  const std::error_code error = foundation::writeFileDurably(file_, entries.dump());
  if (error) {
    diag::log("credentials: could not write the private file: " + error.message());
    return false;
  }
  ::chmod(file_.c_str(), 0600);
  return true;
}

std::optional<std::string> CredentialStore::loadFromFile(const std::string& key) {
  const nlohmann::json entries = readEntries(file_);
  const auto it = entries.find(key);
  // An entry of another JSON type counts as missing, since get<std::string> would throw on it.
  if (it == entries.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace net
