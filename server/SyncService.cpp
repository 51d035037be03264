/*
 * Turns HTTP requests into calls on the account and storage objects and writes the answers. A
 * protected route runs its checks in order: the access key where the endpoint has one, then the
 * bearer token, then an `appleId` in the query. A check that fails has already written the
 * refusal, so the handler just returns; past the checks, the work uses the user id that the token
 * gave. Around the routes, install() sets hooks that time a request, give a body to errors without
 * one, turn exceptions into a 500 and log the outcome.
 */
#include "server/SyncService.h"

#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "server/FeedMerge.h"

namespace orvane::server {
namespace {

using Clock = std::chrono::steady_clock;
// Set by the pre-routing hook and read by the logger, which run on the same worker thread for one
// request; thread_local keeps parallel requests apart. The zero time point means that no start was
// noted.
thread_local Clock::time_point requestStart{};

void answer(httplib::Response& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& reason) {
  answer(res, status, nlohmann::json{{"error", reason}});
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both
// sides. Its running time does not depend on where the contents differ, so the timing does not
// tell how much of a guess was right.
bool sameSecret(const std::string& given, const std::string& expected) {
  return given.size() == expected.size() && sodium_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// The request's bearer token, or "" when there is none.
std::string bearerToken(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view prefix = "Bearer ";
  // A header of "Bearer " with nothing after it counts as no token; "Bearer abc" gives "abc".
  if (header.size() <= prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return "";
  return header.substr(prefix.size());
}

}  // namespace

// The handlers capture `this`, so the object must stay at one address for as long as the server
// can call them. SyncService therefore owns it through a pointer.
class SyncService::Routes {
 public:
  Routes(Storage& storage, Accounts& accounts, const ServiceKeys& keys)
      : storage_(storage), accounts_(accounts), keys_(keys) {}

  void install(httplib::Server& http) {
    // Touches neither storage nor accounts, so it tells that the process answers, not that the
    // database does.
    http.Get("/healthz", [](const httplib::Request&, httplib::Response& res) {
      answer(res, 200, nlohmann::json{{"status", "ok"}});
    });
    http.Post("/api/auth/register", [this](const httplib::Request& req, httplib::Response& res) {
      authenticate(req, res, true);
    });
    http.Post("/api/auth/token", [this](const httplib::Request& req, httplib::Response& res) {
      authenticate(req, res, false);
    });
    http.Delete("/api/auth/token", [this](const httplib::Request& req, httplib::Response& res) {
      // The token must still be valid to be revoked; an expired or unknown one gets the 401 from
      // user().
      if (!user(req, res)) return;
      accounts_.revoke(bearerToken(req));
      res.status = 200;
    });
    http.Post("/api/EditSyncFunctionOrvane", [this](const httplib::Request& req, httplib::Response& res) {
      if (!keyMatches(req, res, keys_.editSync)) return;
      if (const auto appleId = user(req, res)) upload(*appleId, req, res);
    });
    http.Get("/api/EditSyncFunctionOrvane", [this](const httplib::Request& req, httplib::Response& res) {
      if (!keyMatches(req, res, keys_.editSync)) return;
      const auto appleId = user(req, res);
      if (!appleId || !queryIsOwn(*appleId, req, res)) return;
      if (req.has_param("timestamp") && !isWholeNumber(req.get_param_value("timestamp")))
        return refuse(res, 400, "timestamp must be whole seconds");
      // The complete list every time: whether anything changed since `timestamp` could
      // only be judged against the clocks of the devices that made the changes, which
      // the server does not know, and a list of edits is small.
      res.status = 200;
      res.set_content(feedBody(storage_.liveEdits(*appleId)), "application/json");
    });
    http.Delete("/api/UserAccountDeletionFunction", [this](const httplib::Request& req, httplib::Response& res) {
      if (!keyMatches(req, res, keys_.accountDeletion)) return;
      const auto appleId = user(req, res);
      if (!appleId || !queryIsOwn(*appleId, req, res)) return;
      storage_.deleteAccount(*appleId);
      res.status = 200;  // an empty body: the client reads it as "deleted"
    });
    // The outer parentheses belong to the raw string, so matches[1] is the record type. [^/]+
    // stops at a slash, which keeps a path with type and name for the route below.
    http.Get(R"(/api/records/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto appleId = user(req, res);
      if (!appleId) return;
      // Starts as an array so that a user without records gets [] and not null.
      nlohmann::json list = nlohmann::json::array();
      for (const Record& record : storage_.records(*appleId, req.matches[1])) list.push_back(toJson(record));
      answer(res, 200, nlohmann::json{{"records", list}});
    });
    http.Get(R"(/api/records/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto appleId = user(req, res);
      if (!appleId) return;
      const auto record = storage_.record(*appleId, req.matches[1], req.matches[2]);
      if (!record) return refuse(res, 404, "no such record");
      answer(res, 200, toJson(*record));
    });
    http.Put(R"(/api/records/([^/]+)/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
      const auto appleId = user(req, res);
      if (!appleId) return;
      // With exceptions turned off, a syntax error gives a discarded value, which is not an object
      // and so ends in the 400 below. contains() must come before body["fields"], because indexing
      // a const object with a missing key is undefined.
      const auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (!body.is_object() || !body.contains("fields") || !body["fields"].is_object())
        return refuse(res, 400, "expected {\"fields\": {name: text}}");
      // The record is built in full before putRecord, so one field that is not text refuses the
      // request with nothing stored.
      Record record{req.matches[1], req.matches[2], {}};
      for (const auto& [name, value] : body["fields"].items()) {
        if (!value.is_string()) return refuse(res, 400, "field " + name + " is not text");
        record.fields.emplace(name, value.get<std::string>());
      }
      storage_.putRecord(*appleId, record);
      answer(res, 200, toJson(record));
    });
  }

 private:
  static bool isWholeNumber(const std::string& text) {
    // At most 19 characters, the length of the largest 64-bit signed number. "-5" passes; "-"
    // alone fails because no digit follows the sign.
    if (text.empty() || text.size() > 19) return false;
    const std::size_t start = text[0] == '-' ? 1 : 0;
    return start < text.size() && text.find_first_not_of("0123456789", start) == std::string::npos;
  }

  static nlohmann::json toJson(const Record& record) {
    return {{"recordType", record.recordType}, {"recordName", record.recordName}, {"fields", record.fields}};
  }

  // An empty configured key switches the check off. A missing header reads as "", which cannot
  // match a key that is set.
  bool keyMatches(const httplib::Request& req, httplib::Response& res, const std::string& key) {
    if (key.empty() || sameSecret(req.get_header_value("x-functions-key"), key)) return true;
    refuse(res, 401, "missing or wrong x-functions-key");
    return false;
  }

  // On an empty result the 401 is already written, and the caller must return without touching the
  // response.
  std::optional<std::string> user(const httplib::Request& req, httplib::Response& res) {
    auto appleId = accounts_.userForToken(bearerToken(req));
    if (!appleId) {
      res.set_header("WWW-Authenticate", "Bearer");
      refuse(res, 401, "missing, unknown or expired access token");
    }
    return appleId;
  }

  // Compares the query with the token's user; the id in the query never selects whose data is
  // used. False means the 400 or 403 is already written.
  bool queryIsOwn(const std::string& appleId, const httplib::Request& req, httplib::Response& res) {
    if (!req.has_param("appleId")) {
      refuse(res, 400, "appleId is required");
      return false;
    }
    if (req.get_param_value("appleId") != appleId) {
      refuse(res, 403, "appleId is not the signed-in user");
      return false;
    }
    return true;
  }

  void upload(const std::string& appleId, const httplib::Request& req, httplib::Response& res) {
    std::string error;
    auto units = parseUpload(req.body, error);
    if (!units) return refuse(res, 400, error);
    std::vector<std::string> keys;
    // Ownership of the units is checked before storage is called, so a foreign unit at the end of
    // the list also refuses the units before it.
    for (const IncomingUnit& unit : *units) {
      if (unit.appleId != appleId) return refuse(res, 403, "a unit belongs to another user");
      keys.push_back(unit.key);
    }
    // The merge runs inside the user's transaction, where `applied` tells which keys an earlier
    // upload already brought; a client can thus repeat an upload whose answer it lost. If storage
    // throws, the 200 below is not reached and the exception hook answers.
    storage_.updateFeed(appleId, keys, [&](FeedState& state, const std::set<std::string>& applied) {
      mergeUnits(state, applied, std::move(*units));
    });
    res.status = 200;
  }

  // Serves both registration and sign-in, which take the same body and give the same answer apart
  // from 201 or 200. The client address goes to signIn alone.
  void authenticate(const httplib::Request& req, httplib::Response& res, bool registering) {
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("email") || !body["email"].is_string() || !body.contains("password") ||
        !body["password"].is_string())
      return refuse(res, 400, "expected {\"email\": text, \"password\": text}");
    const std::string email = body["email"].get<std::string>();
    const std::string password = body["password"].get<std::string>();
    Credentials credentials;
    const AuthError result = registering ? accounts_.registerAccount(email, password, credentials)
                                         : accounts_.signIn(email, password, req.remote_addr, credentials);
    switch (result) {
      case AuthError::None:
        return answer(res, registering ? 201 : 200,
                      nlohmann::json{{"appleId", credentials.appleId}, {"token", credentials.token}});
      case AuthError::Malformed:
        return refuse(res, 400, "a valid e-mail address and a password of at most 1024 bytes are needed");
      case AuthError::EmailTaken:
        return refuse(res, 409, "this e-mail address has an account");
      case AuthError::RegistrationClosed:
        return refuse(res, 403, "registration is closed");
      case AuthError::WrongCredentials:
        return refuse(res, 401, "wrong e-mail address or password");
      case AuthError::RateLimited:
        // Retry-After counts in seconds, so 900 asks for a wait of 15 minutes.
        res.set_header("Retry-After", "900");
        return refuse(res, 429, "too many failed sign-ins; try again later");
    }
  }

  Storage& storage_;
  Accounts& accounts_;
  ServiceKeys keys_;
};

SyncService::SyncService(Storage& storage, Accounts& accounts, ServiceKeys keys, AccessLog& log)
    : routes_(std::make_unique<Routes>(storage, accounts, keys)), log_(log) {}

// Defined here, where Routes is a complete type, as the unique_ptr needs that to delete it.
SyncService::~SyncService() = default;

void SyncService::install(httplib::Server& http) {
  // The hooks capture the log itself through this reference, not the service.
  AccessLog& log = log_;
  routes_->install(http);
  http.set_payload_max_length(kMaxBodyBytes);
  http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = Clock::now();
    // Unhandled lets the server go on to the routes.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // Answers written by refuse() keep their own text: a missing record stays "no such record",
    // while a 404 for an unknown path arrives here empty and gets "no such endpoint".
    if (!res.body.empty()) return;
    const char* reason = res.status == 413   ? "the body is too large (JSON bodies up to 1 MiB)"
                         : res.status == 404 ? "no such endpoint"
                         : res.status == 400 ? "malformed request"
                                             : "the request could not be served";
    refuse(res, res.status, reason);
  });
  http.set_exception_handler([&log](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
    std::string what = "unknown error";
    try {
      // An exception_ptr can be inspected only by throwing it again. The details go to the log and
      // the client gets a fixed text; something thrown that is not a std::exception is logged as
      // "unknown error".
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log.event("error", req.method + " " + req.path + ": " + what);
    refuse(res, 500, "internal error");
  });
  http.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
    // The -1 stays when the request failed before the pre-routing hook ran, for example on an
    // unreadable request line.
    AccessEntry entry{req.remote_addr, req.method, req.path, res.status, res.body.size(), -1};
    if (requestStart != Clock::time_point{})
      entry.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - requestStart).count();
    // Cleared so that the next request on this thread cannot be timed from this one's start.
    requestStart = {};
    log.write(entry);
  });
}

}  // namespace orvane::server
