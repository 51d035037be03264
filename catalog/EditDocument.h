#pragma once
// The user's edit document ("MY EDITS"): loading it, and the operations on its first
// category. Every operation writes the whole document through the settings store at
// once and reports the change to the sync client with its action number.
#include <optional>
#include <string>
#include <vector>

#include "catalog/QELEdit.h"
#include "catalog/QELEditSyncUnit.h"
#include "platform/foundation/Bundle.h"
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

// Implemented by the edit-sync client.
class EditSyncReporter {
 public:
  virtual ~EditSyncReporter() = default;
  virtual void SubmitEditSyncUnit(EditSyncAction action, const std::vector<QELEdit>& edits) = 0;
};

struct EditDocumentContext {
  prefs::PreferencesStore& store;
  EditSyncReporter& sync;
};

// The stored document, else the shipped "Edits"; then the RAW highlight repair. A stored
// text that is rejected leaves no document (the shipped one is not used instead).
std::optional<QELEditCategoryContainer> deserialiseEdits(
    prefs::PreferencesStore& store = prefs::PreferencesStore::standard(),
    const foundation::Bundle& bundle = foundation::Bundle::main());

// The shipped "Edits" document, or nothing when it is missing or rejected.
std::optional<QELEditCategoryContainer> shippedEdits(const foundation::Bundle& bundle = foundation::Bundle::main());

// `look` is the applied look in ordinary units. Each returns false (and writes and
// reports nothing) when the document has no first category or no edit has that uuid.
std::optional<QELEdit> CreateEdit(QELEditCategoryContainer& document, const std::string& editName,
                                  const QELPreset& look, const std::string& dustTextureName,
                                  const EditDocumentContext& context);
bool RenameEdit(QELEditCategoryContainer& document, const std::string& uuid, const std::string& editName,
                const EditDocumentContext& context);
bool OverwriteEdit(QELEditCategoryContainer& document, const std::string& uuid, const QELPreset& look,
                   const EditDocumentContext& context);
bool DeleteEdit(QELEditCategoryContainer& document, const std::string& uuid, const EditDocumentContext& context);
// The list becomes the new-edit entry, then the edits in `uuidsInNewOrder`. An edit the
// order leaves out keeps its relative place after them rather than being dropped, and
// unknown identifiers are ignored, so a stale order from the screen never loses an edit.
bool ReorderEdits(QELEditCategoryContainer& document, const std::vector<std::string>& uuidsInNewOrder,
                  const EditDocumentContext& context);
// Complete edits from elsewhere (an edit file), each with an identifier the list does not
// hold yet, appended in their order and numbered after the others: the document is
// written once and every edit is reported as created.
bool AppendEdits(QELEditCategoryContainer& document, const std::vector<QELEdit>& added,
                 const EditDocumentContext& context);

// A non-empty feed from the server is the user's complete list: it replaces the stored
// document, appended to a fresh copy of the shipped one. Returns whether it was stored.
bool MergeEditFeed(const QELEditsWrapper& feed, prefs::PreferencesStore& store = prefs::PreferencesStore::standard(),
                   const foundation::Bundle& bundle = foundation::Bundle::main());

}  // namespace orvane
