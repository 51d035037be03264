/*
 * Gathers the program's long-lived objects into one AppServices value and binds sync, record reads
 * and sign-in to them. The page factories stay empty here, so a caller has to fill them to get
 * those pages.
 */
#include "ui/shell/AppWiring.h"

#include "handoff/CloudRecords.h"
#include "handoff/EditSync.h"
#include "ui/shell/SignInDialog.h"

namespace orvane::ui {

AppServices applicationServices(prefs::PreferencesStore& store, EditManager& editManager,
                                PipelineStateManager& pipelineState, const std::filesystem::path& libraryRoot,
                                const std::filesystem::path& container) {
  AppServices services{store, editManager, pipelineState, libraryRoot, container, {}, {}, nullptr, {}, {}, {}};
  services.startSync = [] { sharedEditSyncClient().SyncOfflineQueueAndUpdateEditFeedBasedOnCloud(); };
  services.editSync = &sharedEditSyncClient();
  // The callbacks below keep this pointer, so the store must outlive each copy of the services.
  prefs::PreferencesStore* user = &store;
  services.fetchRecords = [user](const std::string& type)
      -> std::optional<std::vector<std::map<std::string, std::string>>> {
    const auto records = FetchCloudRecords(type, *user);
    // A failed read stays nullopt, distinct from an empty list of records.
    if (!records) return std::nullopt;
    std::vector<std::map<std::string, std::string>> fields;
    for (const CloudRecord& record : *records) fields.push_back(record.fields);
    return fields;
  };
  services.runSignIn = [user](QWidget* parent) {
    SignInDialog dialog(*user, parent);
    return dialog.exec() == QDialog::Accepted;
  };
  return services;
}

}  // namespace orvane::ui
