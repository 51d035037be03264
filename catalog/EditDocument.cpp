/*
 * Loads the edit document and changes the edit list in its first category. The mutating functions
 * that take an EditDocumentContext share one path: find the list, change it in memory, write the
 * whole document, then report the affected edits to the sync client. Failed lookups return before
 * anything is changed. MergeEditFeed stands apart: it rebuilds the stored document from the
 * shipped one and touches neither a document already in memory nor the sync client.
 */
#include "catalog/EditDocument.h"

#include <algorithm>

#include "catalog/CatalogDocuments.h"
#include "catalog/PresetConversionManager.h"
#include "catalog/UserDefaultsManager.h"
#include "platform/foundation/Uuid.h"

namespace orvane {
namespace {

std::vector<QELEdit>* userEdits(QELEditCategoryContainer& document) {
  if (document.qelEditCategories.empty()) return nullptr;
  return &document.qelEditCategories.front().qelEdits;
}

// The new-edit entry is never matched, so no uuid can rename, overwrite or delete it. The returned
// pointer refers into the vector and goes stale once elements are added or erased.
QELEdit* editWithUuid(std::vector<QELEdit>& edits, const std::string& uuid) {
  const auto it =
      std::find_if(edits.begin(), edits.end(), [&](const QELEdit& e) { return !e.isPlusButton && e.uuid == uuid; });
  return it == edits.end() ? nullptr : &*it;
}

// Numbers follow list position from 1, and the new-edit entry keeps its own value. After B is
// removed from A(1), B(2), C(3), C becomes 2.
void renumber(std::vector<QELEdit>& edits) {
  std::int64_t order = 1;
  for (QELEdit& edit : edits)
    if (!edit.isPlusButton) edit.editOrder = order++;
}

void save(const QELEditCategoryContainer& document, const EditDocumentContext& context) {
  UserDefaultsManager::SaveMyEdits(json::encode(document), context.store);
}

}  // namespace

std::optional<QELEditCategoryContainer> shippedEdits(const foundation::Bundle& bundle) {
  std::optional<QELEditCategoryContainer> document;
  loadDocument(bundle, "Edits", document);
  return document;
}

std::optional<QELEditCategoryContainer> deserialiseEdits(prefs::PreferencesStore& store,
                                                         const foundation::Bundle& bundle) {
  std::optional<QELEditCategoryContainer> document;
  if (const auto stored = UserDefaultsManager::GetMyEdits(store))
    document = json::decode<QELEditCategoryContainer>(*stored);
  else
    document = shippedEdits(bundle);
  // The repair changes only the returned document; nothing is written back to the store here.
  PresetConversionManager().CorrectRawHighlights(document);
  return document;
}

std::optional<QELEdit> CreateEdit(QELEditCategoryContainer& document, const std::string& editName,
                                  const QELPreset& look, const std::string& dustTextureName,
                                  const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  if (!edits) return std::nullopt;
  QELEdit edit;
  edit.uuid = foundation::makeUuid();
  edit.isPlusButton = false;
  edit.editName = editName;
  edit.qelPreset = look;
  // Must follow the assignment of the whole look, which would otherwise bring back the look's own
  // texture name.
  edit.qelPreset.dustTextureName = dustTextureName;
  edit.editVersion = "2";
  // The size before the append counts the new-edit entry, so with that entry and two edits the new
  // one gets 3, the number renumber would give it.
  edit.editOrder = static_cast<std::int64_t>(edits->size());
  edits->push_back(edit);
  save(document, context);
  context.sync.SubmitEditSyncUnit(kEditCreated, {edit});
  return edit;
}

bool RenameEdit(QELEditCategoryContainer& document, const std::string& uuid, const std::string& editName,
                const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  QELEdit* edit = edits ? editWithUuid(*edits, uuid) : nullptr;
  if (!edit) return false;
  edit->editName = editName;
  save(document, context);
  context.sync.SubmitEditSyncUnit(kEditUpdated, {*edit});
  return true;
}

bool OverwriteEdit(QELEditCategoryContainer& document, const std::string& uuid, const QELPreset& look,
                   const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  QELEdit* edit = edits ? editWithUuid(*edits, uuid) : nullptr;
  if (!edit) return false;
  // Only the look is replaced; uuid, name and order stay, so the edit keeps its identity and
  // place.
  edit->qelPreset = look;
  edit->qelPreset.processVersion = "2";
  save(document, context);
  context.sync.SubmitEditSyncUnit(kEditUpdated, {*edit});
  return true;
}

bool DeleteEdit(QELEditCategoryContainer& document, const std::string& uuid, const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  QELEdit* edit = edits ? editWithUuid(*edits, uuid) : nullptr;
  if (!edit) return false;
  // Copied before the erase, after which the pointer no longer refers to this edit. The report
  // therefore carries the edit with its old order number.
  const QELEdit deleted = *edit;
  edits->erase(edits->begin() + (edit - edits->data()));
  renumber(*edits);
  save(document, context);
  context.sync.SubmitEditSyncUnit(kEditDeleted, {deleted});
  return true;
}

bool ReorderEdits(QELEditCategoryContainer& document, const std::vector<std::string>& uuidsInNewOrder,
                  const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  if (!edits) return false;
  std::vector<QELEdit> remaining = *edits;
  std::vector<QELEdit> reordered;
  reordered.reserve(remaining.size());
  // Moves the first match out of the remaining edits. Because it is also erased there, a uuid
  // listed twice finds nothing the second time and cannot duplicate an edit.
  const auto take = [&](auto predicate) {
    const auto it = std::find_if(remaining.begin(), remaining.end(), predicate);
    if (it == remaining.end()) return;
    reordered.push_back(std::move(*it));
    remaining.erase(it);
  };
  take([](const QELEdit& e) { return e.isPlusButton; });
  for (const std::string& uuid : uuidsInNewOrder)
    take([&](const QELEdit& e) { return !e.isPlusButton && e.uuid == uuid; });
  // With the new-edit entry, A, B and C stored, the order C, X, A gives the entry, C, A, B,
  // numbered 1 to 3 after the entry.
  for (QELEdit& left : remaining) reordered.push_back(std::move(left));
  renumber(reordered);
  *edits = std::move(reordered);
  save(document, context);

  std::vector<QELEdit> renumbered;
  std::copy_if(edits->begin(), edits->end(), std::back_inserter(renumbered),
               [](const QELEdit& e) { return !e.isPlusButton; });
  context.sync.SubmitEditSyncUnit(kEditsReordered, renumbered);
  return true;
}

bool AppendEdits(QELEditCategoryContainer& document, const std::vector<QELEdit>& added,
                 const EditDocumentContext& context) {
  std::vector<QELEdit>* edits = userEdits(document);
  if (!edits || added.empty()) return false;
  for (QELEdit edit : added) {
    edit.isPlusButton = false;
    // The size grows with each append, so two edits added to the entry and two others get 3 and 4.
    edit.editOrder = static_cast<std::int64_t>(edits->size());
    edits->push_back(std::move(edit));
  }
  save(document, context);
  // The added edits are the last ones in the list. The iterator is taken after the appends, since
  // growth may reallocate the vector.
  for (auto it = edits->end() - static_cast<std::ptrdiff_t>(added.size()); it != edits->end(); ++it)
    context.sync.SubmitEditSyncUnit(kEditCreated, {*it});
  return true;
}

bool MergeEditFeed(const QELEditsWrapper& feed, prefs::PreferencesStore& store, const foundation::Bundle& bundle) {
  if (feed.qelEdits.empty()) return false;
  std::optional<QELEditCategoryContainer> document = shippedEdits(bundle);
  // Without the shipped document there is nothing to build on; the stored list is kept.
  if (!document || document->qelEditCategories.empty()) return false;
  std::vector<QELEdit>& edits = document->qelEditCategories.front().qelEdits;
  // Feed edits follow the shipped entries and keep the order numbers they came with.
  edits.insert(edits.end(), feed.qelEdits.begin(), feed.qelEdits.end());
  UserDefaultsManager::SaveMyEdits(json::encode(*document), store);
  return true;
}

}  // namespace orvane
