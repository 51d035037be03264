// Prints an upload body for the sync server benchmark: `edits N APPLE-ID` creates N edits
// (each a complete edit record, as the application sends them) in one body.
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "catalog/JsonRecord.h"
#include "catalog/QELEditSyncUnit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: orvane-sync-bench-body EDITS APPLE-ID\n";
    return 2;
  }
  const int count = std::atoi(argv[1]);
  orvane::EditSyncUnitsWrapper body;
  for (int i = 0; i < count; ++i) {
    orvane::QELEdit edit;
    edit.uuid = "BE0C0000-0000-4000-8000-" + std::to_string(100000000000 + i);
    edit.editName = "Bench edit " + std::to_string(i + 1);
    edit.editVersion = "1";
    edit.editOrder = i + 1;
    orvane::QELEditSyncUnit unit;
    unit.qelEdits = {edit};
    unit.editAction = orvane::kEditCreated;
    unit.changeEpochDate = unit.pushEpochDate = 1700000000 + i;
    unit.appleId = argv[2];
    body.editSyncUnits.push_back(unit);
  }
  std::cout << orvane::json::encode(body) << "\n";
  return 0;
}
