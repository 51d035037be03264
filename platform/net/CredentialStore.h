#pragma once
// Secrets (the sync server's access token) kept for one account of one service: in the
// desktop's keyring when a Secret Service answers on the session bus, otherwise in a JSON
// file that only the user can read (mode 0600 in a 0700 directory).
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace net {

class CredentialStore {
 public:
  enum class Backend { Automatic, Keyring, File };

  // `fallbackFile`: where secrets go without a keyring.
  explicit CredentialStore(std::filesystem::path fallbackFile, Backend backend = Backend::Automatic);

  // The user's store; the file is $XDG_DATA_HOME/orvane/credentials.json. The setting
  // `credentials.backend` ("keyring" or "file") forces one backend.
  static CredentialStore& standard();

  bool save(const std::string& service, const std::string& account, const std::string& secret);
  std::optional<std::string> load(const std::string& service, const std::string& account);
  void remove(const std::string& service, const std::string& account);

  // Whether the keyring is used (decided once, at the first use).
  bool usesKeyring();

 private:
  bool saveToFile(const std::string& key, const std::optional<std::string>& secret);
  std::optional<std::string> loadFromFile(const std::string& key);

  std::filesystem::path file_;
  Backend backend_;
  std::optional<bool> keyring_;
  std::mutex mutex_;
};

}  // namespace net
