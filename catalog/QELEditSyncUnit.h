#pragma once
// One change of the edit list as sent to the sync server, and the upload body / offline
// queue that carries several.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/JsonRecord.h"
#include "catalog/QELEdit.h"

namespace orvane {

enum EditSyncAction : std::int32_t {
  kEditCreated = 0,
  kEditUpdated = 1,
  kEditDeleted = 2,
  kEditsReordered = 3,
};

struct QELEditSyncUnit {
  std::vector<QELEdit> qelEdits;
  std::int32_t editAction = 0;
  std::int64_t changeEpochDate = 0;
  std::int64_t pushEpochDate = 0;
  std::optional<std::string> appleId;  // left out when nobody is signed in

  static constexpr auto fields() {
    using json::field;
    return std::tuple{field("qelEdits", &QELEditSyncUnit::qelEdits), field("editAction", &QELEditSyncUnit::editAction),
                      field("changeEpochDate", &QELEditSyncUnit::changeEpochDate),
                      field("pushEpochDate", &QELEditSyncUnit::pushEpochDate),
                      field("appleId", &QELEditSyncUnit::appleId)};
  }
};

struct EditSyncUnitsWrapper {
  std::vector<QELEditSyncUnit> editSyncUnits;

  static constexpr auto fields() {
    return std::tuple{json::field("editSyncUnits", &EditSyncUnitsWrapper::editSyncUnits)};
  }
};

}  // namespace orvane
