#pragma once
// How change units from the clients become a user's list of edits.
//
// Each edit is kept by its uuid with the time of its last content change and of its last
// move in the list. Units are applied in the order of their change times (a batch's own
// order breaks ties), each edit taking the latest change: an older unit that arrives
// late loses against what is stored. A deletion leaves a tombstone with its time, so a
// stale update never brings the edit back; a reorder never brings back a deleted edit at
// all. A unit applied once is recognised by its key (action, change time and edits) and
// changes nothing the second time. All times are the clients' own change times: the
// server's clock takes no part.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/Storage.h"

namespace orvane::server {

struct IncomingUnit {
  std::string key;
  std::int32_t editAction = 0;
  std::int64_t changeEpochDate = 0;
  std::optional<std::string> appleId;
  std::vector<nlohmann::json> edits;  // as received (fields unknown to us are kept)
};

// The units of an upload body, or nothing (with the reason in `error`) when the body is
// not a valid upload: not JSON, a unit or edit missing a field or of the wrong type, an
// unknown action, an edit without uuid.
std::optional<std::vector<IncomingUnit>> parseUpload(const std::string& body, std::string& error);

// The identity of a unit for recognising it when it comes again (its push time and
// sender are not part of it).
std::string unitKey(std::int32_t editAction, std::int64_t changeEpochDate, const nlohmann::json& edits);

void mergeUnits(FeedState& state, const std::set<std::string>& alreadyApplied, std::vector<IncomingUnit> units);

// {"qelEdits": [...]} of the stored bodies, in the given order.
std::string feedBody(const std::vector<StoredEdit>& edits);

}  // namespace orvane::server
