/*
 * Registers accounts, checks sign-ins and issues, resolves and revokes access tokens on top of the
 * storage. E-mails are normalised first, and that form is used for the lookup and the failure
 * count alike. Registration and sign-in both end in issueToken, which returns the clear token and
 * stores its hash; later calls hash the presented token again to find it. The constructor must
 * initialise libsodium before anything here hashes or draws random bytes.
 */
#include "server/Accounts.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

namespace orvane::server {
namespace {

constexpr std::size_t kMaxPasswordBytes = 1024;  // Argon2 of a huge password would be a free load

std::string base64Url(const unsigned char* bytes, std::size_t size) {
  // The encoded length counts the terminating zero, which the resize below drops. The 32 bytes of
  // a token become 43 characters.
  std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
  sodium_bin2base64(out.data(), out.size(), bytes, size, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

std::string hexOf(const unsigned char* bytes, std::size_t size) {
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

}  // namespace

std::optional<PasswordCost> passwordCostFromText(const std::string& text) {
  if (text == "minimal") return PasswordCost::Minimal;
  if (text == "interactive") return PasswordCost::Interactive;
  if (text == "moderate") return PasswordCost::Moderate;
  return std::nullopt;
}

std::optional<std::string> normaliseEmail(const std::string& email) {
  std::string text = email;
  const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
  text.erase(text.begin(), std::find_if(text.begin(), text.end(), notSpace));
  // base() of the reverse iterator points just past the last character that is not a space, so the
  // erase takes the trailing spaces and nothing else.
  text.erase(std::find_if(text.rbegin(), text.rend(), notSpace).base(), text.end());
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto at = text.find('@');
  if (text.size() > 254 || at == std::string::npos || at == 0 || at + 1 == text.size() ||
      text.find('@', at + 1) != std::string::npos)
    return std::nullopt;
  if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) || std::iscntrl(c); }))
    return std::nullopt;
  return text;
}

Accounts::Accounts(Storage& storage, AccountSettings settings)
    : storage_(storage),
      settings_(settings),
      failures_(storage, settings.failedSignInLimit, settings.failedSignInWindowSeconds) {
  // A repeated sodium_init returns 1, which is fine; a negative result means failure.
  if (sodium_init() < 0) throw StorageError("libsodium could not be initialised");
  // Made with the configured cost, so checking it takes about as long as checking a hash made
  // under the same settings.
  dummyHash_ = hashPassword("an account that does not exist");
}

std::int64_t Accounts::now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string Accounts::hashPassword(const std::string& password) const {
  unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
  std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
  if (settings_.passwordCost == PasswordCost::Minimal) {
    ops = crypto_pwhash_OPSLIMIT_MIN;
    mem = crypto_pwhash_MEMLIMIT_MIN;
  } else if (settings_.passwordCost == PasswordCost::Moderate) {
    ops = crypto_pwhash_OPSLIMIT_MODERATE;
    mem = crypto_pwhash_MEMLIMIT_MODERATE;
  }
  char hash[crypto_pwhash_STRBYTES];
  // The resulting string carries its own salt and cost, so hashes made under an earlier cost
  // setting still verify after the setting changes.
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    throw StorageError("out of memory while hashing a password");
  return hash;
}

// Unkeyed and without salt, so the same token gives the same 64 hex digits each time and can be
// looked up by them.
std::string Accounts::tokenHash(const std::string& token) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  return hexOf(digest, sizeof digest);
}

Credentials Accounts::issueToken(const std::string& appleId) {
  unsigned char random[32];
  randombytes_buf(random, sizeof random);
  Credentials credentials{appleId, base64Url(random, sizeof random)};
  const std::int64_t issued = now();
  // With the default lifetime the expiry lies 7,776,000 seconds after issue. The issue time goes
  // along as the storage's current time.
  storage_.addToken(tokenHash(credentials.token), appleId, issued + settings_.tokenLifetimeSeconds, issued);
  return credentials;
}

AuthError Accounts::registerAccount(const std::string& email, const std::string& password, Credentials& out) {
  const auto normalised = normaliseEmail(email);
  if (!normalised || password.empty() || password.size() > kMaxPasswordBytes) return AuthError::Malformed;
  if (!settings_.registrationOpen) return AuthError::RegistrationClosed;
  unsigned char random[16];
  randombytes_buf(random, sizeof random);
  const Account account{hexOf(random, sizeof random), *normalised, hashPassword(password)};
  // The storage decides whether the e-mail is taken, with no lookup beforehand that a simultaneous
  // registration could outdate. out is filled only once the account exists.
  if (!storage_.createAccount(account)) return AuthError::EmailTaken;
  out = issueToken(account.appleId);
  return AuthError::None;
}

AuthError Accounts::signIn(const std::string& email, const std::string& password, const std::string& clientAddress,
                           Credentials& out) {
  const auto normalised = normaliseEmail(email);
  if (!normalised || password.empty() || password.size() > kMaxPasswordBytes) return AuthError::Malformed;
  const std::int64_t at = now();
  const std::string addressKey = "address " + clientAddress;
  const std::string accountKey = "account " + *normalised;
  // Either counter alone is enough to refuse. With a limit of 10, the tenth failure in a window
  // still reports wrong credentials and the next attempt is rate limited.
  if (failures_.blocked(addressKey, at) || failures_.blocked(accountKey, at)) return AuthError::RateLimited;

  const auto account = storage_.accountByEmail(*normalised);
  const std::string& hash = account ? account->passwordHash : dummyHash_;
  const bool matches = crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
  if (!account || !matches) {
    // An unknown e-mail is counted just like a wrong password, and gets the same answer.
    failures_.fail(addressKey, at);
    failures_.fail(accountKey, at);
    return AuthError::WrongCredentials;
  }
  // Only the account's count is reset. The address keeps its failures, so signing in to one
  // account does not wipe out failed attempts on others.
  failures_.clear(accountKey);
  out = issueToken(account->appleId);
  return AuthError::None;
}

std::optional<std::string> Accounts::userForToken(const std::string& token) {
  // Issued tokens have 43 characters, so anything over 256 is turned away before hashing and the
  // database query.
  if (token.empty() || token.size() > 256) return std::nullopt;
  return storage_.userForToken(tokenHash(token), now());
}

void Accounts::revoke(const std::string& token) { storage_.removeToken(tokenHash(token)); }

}  // namespace orvane::server
