#pragma once
// Accounts and access tokens. Passwords are kept only as Argon2id hashes; a token is 256
// random bits handed to the client once and kept only as its hash, with an expiry.
// Failed sign-ins are counted per client address and per account; past the limit the
// sign-in is refused before the password is even checked.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "server/Storage.h"

namespace orvane::server {

enum class PasswordCost { Minimal, Interactive, Moderate };
std::optional<PasswordCost> passwordCostFromText(const std::string& text);

struct AccountSettings {
  bool registrationOpen = true;
  std::int64_t tokenLifetimeSeconds = 90LL * 24 * 3600;
  PasswordCost passwordCost = PasswordCost::Interactive;
  int failedSignInLimit = 10;                 // per window, per address and per account
  std::int64_t failedSignInWindowSeconds = 900;
};

// The counts live in the storage, so every server process sharing a database sees the
// same limit.
class FailureCounter {
 public:
  FailureCounter(Storage& storage, int limit, std::int64_t windowSeconds)
      : storage_(storage), limit_(limit), window_(windowSeconds) {}
  bool blocked(const std::string& key, std::int64_t now) { return storage_.signInFailures(key, now, window_) >= limit_; }
  void fail(const std::string& key, std::int64_t now) { storage_.addSignInFailure(key, now, window_); }
  void clear(const std::string& key) { storage_.clearSignInFailures(key); }

 private:
  Storage& storage_;
  int limit_;
  std::int64_t window_;
};

struct Credentials {
  std::string appleId;
  std::string token;
};

enum class AuthError { None, Malformed, EmailTaken, RegistrationClosed, WrongCredentials, RateLimited };

class Accounts {
 public:
  Accounts(Storage& storage, AccountSettings settings);

  AuthError registerAccount(const std::string& email, const std::string& password, Credentials& out);
  AuthError signIn(const std::string& email, const std::string& password, const std::string& clientAddress,
                   Credentials& out);
  // The token's user, when the token is known and has not expired.
  std::optional<std::string> userForToken(const std::string& token);
  void revoke(const std::string& token);

  static std::string tokenHash(const std::string& token);
  static std::int64_t now();

 private:
  Credentials issueToken(const std::string& appleId);
  std::string hashPassword(const std::string& password) const;

  Storage& storage_;
  AccountSettings settings_;
  FailureCounter failures_;
  std::string dummyHash_;  // checked for unknown e-mails, so they take as long as known ones
};

// Trimmed and lower-cased; nothing when it does not look like an address.
std::optional<std::string> normaliseEmail(const std::string& email);

}  // namespace orvane::server
