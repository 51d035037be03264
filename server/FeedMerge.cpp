/*
 * Parses uploaded change units and merges them into a user's stored edits. parseUpload checks the
 * body and gives each unit its key; mergeUnits then sorts the units, skips known keys and sends
 * each edit to the content, deletion or order rule. Those rules share the FeedState and keep two
 * clocks per edit, one for content and one for position, so a move and a content change can arrive
 * in either order. Touched edits are marked changed, which tells the storage what to write back.
 */
#include "server/FeedMerge.h"

#include <sodium.h>

#include <algorithm>

#include "catalog/JsonRecord.h"
#include "catalog/QELEditSyncUnit.h"

namespace orvane::server {
namespace {

std::string hex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Writes the order into the body as well, so the text sent to clients agrees with the separately
// stored editOrder.
std::string bodyWithOrder(nlohmann::json edit, std::int64_t order) {
  edit["editOrder"] = order;
  return edit.dump();
}

StoredEdit& fresh(FeedState& state, const std::string& uuid) {
  StoredEdit& edit = state.edits[uuid];
  edit.uuid = uuid;
  return edit;
}

void applyContent(FeedState& state, const IncomingUnit& unit, const nlohmann::json& incoming, bool setsOrder) {
  const std::string uuid = incoming["uuid"].get<std::string>();
  const std::int64_t order = incoming["editOrder"].get<std::int64_t>();
  const std::int64_t at = unit.changeEpochDate;
  const auto found = state.edits.find(uuid);
  // An update for an unknown edit creates it too, taking position and content from the incoming
  // data.
  if (found == state.edits.end()) {
    StoredEdit& edit = fresh(state, uuid);
    edit.body = bodyWithOrder(incoming, order);
    edit.editOrder = order;
    edit.contentAt = edit.orderAt = at;
    edit.changed = true;
    return;
  }
  StoredEdit& edit = found->second;
  // A deletion wins a tie: of two changes in the same second, the edit stays deleted.
  const bool newer = edit.deleted ? at > edit.contentAt : at >= edit.contentAt;
  // For a tombstone of time 100, a change at 100 is dropped and one at 101 brings the edit back. A
  // live edit accepts a change at its own time.
  if (!newer) return;
  if (setsOrder && at >= edit.orderAt) {
    edit.editOrder = order;
    edit.orderAt = at;
  }
  // Uses the stored order, not the incoming one: an update carrying 7 for an edit stored at 3 is
  // saved with 3.
  edit.body = bodyWithOrder(incoming, edit.editOrder);
  edit.contentAt = at;
  edit.deleted = false;
  edit.changed = true;
}

void applyDeletion(FeedState& state, const IncomingUnit& unit, const nlohmann::json& incoming) {
  const std::string uuid = incoming["uuid"].get<std::string>();
  const auto found = state.edits.find(uuid);
  // A strictly newer content change survives the deletion; at equal times the deletion wins.
  if (found != state.edits.end() && found->second.contentAt > unit.changeEpochDate) return;
  StoredEdit& edit = found != state.edits.end() ? found->second : fresh(state, uuid);
  // Holds for an edit not known before. Its tombstone is kept so that an older create or update
  // arriving later still loses.
  if (edit.body.empty()) edit.body = incoming.dump();
  edit.contentAt = unit.changeEpochDate;
  edit.deleted = true;
  edit.changed = true;
}

void applyOrder(FeedState& state, const IncomingUnit& unit, const nlohmann::json& incoming) {
  const std::string uuid = incoming["uuid"].get<std::string>();
  const auto found = state.edits.find(uuid);
  // An edit the server has not heard of yet is taken as it is; a deleted one stays deleted.
  if (found == state.edits.end()) return applyContent(state, unit, incoming, true);
  StoredEdit& edit = found->second;
  // Position has its own time: an equal time is accepted, so the later unit in a batch wins a tie.
  if (edit.deleted || unit.changeEpochDate < edit.orderAt) return;
  edit.editOrder = incoming["editOrder"].get<std::int64_t>();
  edit.orderAt = unit.changeEpochDate;
  // The reorder carries each edit as the client had it then; it is newer content only
  // when it is strictly later than what is stored.
  nlohmann::json body = unit.changeEpochDate > edit.contentAt ? incoming : nlohmann::json::parse(edit.body);
  if (unit.changeEpochDate > edit.contentAt) edit.contentAt = unit.changeEpochDate;
  edit.body = bodyWithOrder(std::move(body), edit.editOrder);
  edit.changed = true;
}

}  // namespace

std::string unitKey(std::int32_t editAction, std::int64_t changeEpochDate, const nlohmann::json& edits) {
  // The line breaks keep the two numbers apart, so action 1 with time 23 differs from action 12
  // with time 3. dump sorts object keys, so field order in the upload does not matter, but the
  // order of the edits does.
  const std::string text = std::to_string(editAction) + "\n" + std::to_string(changeEpochDate) + "\n" + edits.dump();
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr,
                     0);
  return hex(digest, sizeof digest);
}

std::optional<std::vector<IncomingUnit>> parseUpload(const std::string& body, std::string& error) {
  // The false argument turns exceptions off, so broken JSON shows up as a discarded value.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    error = "the body is not valid JSON";
    return std::nullopt;
  }
  // The strict record mapping checks every field of every unit and edit.
  try {
    (void)json::fromJson<EditSyncUnitsWrapper>(json);
  } catch (const json::MappingError& e) {
    error = e.what();
    return std::nullopt;
  }
  std::vector<IncomingUnit> units;
  // Reading a missing key from a const JSON object is undefined, so these lookups rely on the
  // mapping above having passed.
  for (const nlohmann::json& entry : json["editSyncUnits"]) {
    IncomingUnit unit;
    unit.editAction = entry["editAction"].get<std::int32_t>();
    unit.changeEpochDate = entry["changeEpochDate"].get<std::int64_t>();
    if (entry.contains("appleId") && entry["appleId"].is_string()) unit.appleId = entry["appleId"].get<std::string>();
    if (unit.editAction < kEditCreated || unit.editAction > kEditsReordered) {
      error = "unknown editAction " + std::to_string(unit.editAction);
      // One bad unit rejects the whole upload; units already collected are thrown away with it.
      return std::nullopt;
    }
    for (const nlohmann::json& edit : entry["qelEdits"]) {
      if (edit["uuid"].get<std::string>().empty()) {
        error = "an edit without uuid";
        return std::nullopt;
      }
      unit.edits.push_back(edit);
    }
    unit.key = unitKey(unit.editAction, unit.changeEpochDate, entry["qelEdits"]);
    units.push_back(std::move(unit));
  }
  return units;
}

void mergeUnits(FeedState& state, const std::set<std::string>& alreadyApplied, std::vector<IncomingUnit> units) {
  // Stable, so units with equal times keep their upload order, on which the tie rules depend.
  std::stable_sort(units.begin(), units.end(), [](const IncomingUnit& a, const IncomingUnit& b) {
    return a.changeEpochDate < b.changeEpochDate;
  });
  std::set<std::string> applied = alreadyApplied;
  for (const IncomingUnit& unit : units) {
    // The insert fails for a key applied earlier and also for a unit repeated within this batch.
    if (!applied.insert(unit.key).second) continue;
    for (const nlohmann::json& edit : unit.edits) {
      switch (unit.editAction) {
        case kEditCreated:
          applyContent(state, unit, edit, true);
          break;
        case kEditUpdated:
          applyContent(state, unit, edit, false);
          break;
        case kEditDeleted:
          applyDeletion(state, unit, edit);
          break;
        case kEditsReordered:
          applyOrder(state, unit, edit);
          break;
      }
    }
  }
}

std::string feedBody(const std::vector<StoredEdit>& edits) {
  std::string body = "{\"qelEdits\":[";
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (i) body += ',';
    // Stored bodies are already JSON text and are joined without parsing. An empty list gives
    // {"qelEdits":[]}.
    body += edits[i].body;
  }
  body += "]}";
  return body;
}

}  // namespace orvane::server
