#pragma once
// An edit-sync reporter that keeps what it is told, for tests of the edit list's changes.
#include <vector>

#include "catalog/EditDocument.h"

namespace catalog_fixtures {

class RecordingSync : public orvane::EditSyncReporter {
 public:
  struct Report {
    orvane::EditSyncAction action;
    std::vector<orvane::QELEdit> edits;
  };
  std::vector<Report> reports;
  void SubmitEditSyncUnit(orvane::EditSyncAction action, const std::vector<orvane::QELEdit>& edits) override {
    reports.push_back({action, edits});
  }
};

}  // namespace catalog_fixtures
