#include "editor/EditActions.h"

#include <algorithm>
#include <utility>

#include "catalog/PresetModes.h"
#include "editor/EditFile.h"
#include "editor/EditNameRules.h"
#include "pipeline/GrainStage.h"

namespace orvane {
namespace {

// Trying an edit shows exactly the edit: every tool takes the edit's value, and a fresh
// dust texture is drawn; the film's name is not shown, the edit's is.
constexpr RestoreOptions kPreviewing{true, false, true, false};
// Discarding puts the applied look back as it was, its dust texture included.
constexpr RestoreOptions kDiscarding{true, false, false, true};

}  // namespace

EditActions::EditActions(EditorSession& session, EditManager& edits, EditDocumentContext context, View& view)
    : session_(session), edits_(edits), context_(context), view_(view), document_(session.edits()) {}

const std::vector<QELEdit>& EditActions::entries() const {
  static const std::vector<QELEdit> none;
  if (!document_ || document_->qelEditCategories.empty()) return none;
  return document_->qelEditCategories.front().qelEdits;
}

std::vector<QELEdit> EditActions::savedEdits() const {
  std::vector<QELEdit> saved;
  std::copy_if(entries().begin(), entries().end(), std::back_inserter(saved),
               [](const QELEdit& e) { return !e.isPlusButton; });
  return saved;
}

const QELEdit* EditActions::findEdit(const std::string& uuid) const {
  const auto& list = entries();
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const QELEdit& e) { return !e.isPlusButton && e.uuid == uuid; });
  return it == list.end() ? nullptr : &*it;
}

std::optional<std::string> EditActions::GetHighlightedName() const {
  const QELEdit* edit = findEdit(selection_.highlighted);
  return edit ? std::optional(edit->editName) : std::nullopt;
}

std::optional<std::string> EditActions::GetHighlightedNameUuid() const {
  const QELEdit* edit = findEdit(selection_.highlighted);
  return edit ? std::optional(edit->uuid) : std::nullopt;
}

void EditActions::showStrip() {
  view_.editStripRebuilt(entries(), selection_, StripScroll::Start);
  showHelperMessage();
}

void EditActions::showHelperMessage() {
  // The new-edit entry alone is a list without edits.
  view_.showHelperMessage(entries().size() <= 1);
}

void EditActions::SaveAndUpdateUI(const std::string& uuid, StripScroll scroll) {
  // The document itself was written by the operation that changed it.
  selection_.HightlightByUuid(uuid);
  view_.editStripRebuilt(entries(), selection_, uuid.empty() ? StripScroll::Start : scroll);
}

void EditActions::restore(const QELPreset& look, const RestoreOptions& options) {
  PipelineStateManager& state = session_.state();
  HelperManager::UpdateGrainTextureMonoFlag(look.lookupName, state);
  RestorePreset(look, options, &session_.tools(), state.isRAWMode, &session_.films(), session_);
  view_.lookChanged();
}

// ---------------------------------------------------------------------------------------
// Trying, applying and discarding.

void EditActions::editClicked(const QELEdit& entry) {
  if (entry.isPlusButton) {
    const auto& applied = edits_.appliedEdit();
    if (applied && PresetContainsNonDefaultValues(*applied)) {
      isRenamingEdit_ = false;
      view_.openNameDialog("", false);
    } else {
      view_.showMessage(EditorAlerts::kEmptyEdit);
    }
    return;
  }
  const QELEdit* edit = findEdit(entry.uuid);
  if (!edit) return;
  selection_.HightlightByUuid(edit->uuid);
  view_.editSelectionChanged(selection_, false);
  view_.flashEditName(edit->editName);
  view_.showEditConfirmationControls(true);
  // A stored RAW edit is first brought to ordinary units, then into the session's.
  PipelineStateManager& state = session_.state();
  edits_.previewEdit = presetForPreview(edit->qelPreset, &session_.tools(), state.isRAWMode, session_.presets());
  restore(*edits_.previewEdit, kPreviewing);
}

void EditActions::ApplyEdit() {
  if (!edits_.previewEdit) return;
  view_.showEditConfirmationControls(false);
  edits_.confirmPreviewEdit(session_.state().dustTextureName);
  selection_.MemoriseSelectedEditName();
}

void EditActions::DiscardEdit() {
  selection_.ResetSelection();
  const std::optional<QELPreset> applied = edits_.discardPreviewEdit();
  if (applied) restore(*applied, kDiscarding);
  view_.showEditConfirmationControls(false);
  selection_.HightlightByUuid(selection_.lastConfirmedEditUUID);
  view_.editSelectionChanged(selection_, true);
}

void EditActions::DiscardEditNoProcessing() {
  selection_.ResetSelection();
  selection_.lastConfirmedEditUUID.clear();
  view_.editSelectionChanged(selection_, false);
}

// ---------------------------------------------------------------------------------------
// The name dialog: a new edit, or a new name.

bool EditActions::NewEditConfirm(const std::string& name) {
  if (!isUsableEditName(toUtf16(name))) return false;
  PipelineStateManager& state = session_.state();
  if (isRenamingEdit_) {
    // An edit that left the list meanwhile is not renamed, and nothing is sent.
    if (document_ && state.editBeingRenamed && RenameEdit(*document_, state.editBeingRenamed->uuid, name, context_))
      SaveAndUpdateUI(selection_.highlighted, StripScroll::KeepOffset);
    state.editBeingRenamed.reset();
  } else if (document_) {
    // A RAW look is kept in ordinary units, and stays so as the applied look.
    if (const std::optional<QELPreset> look = edits_.appliedLookForSaving(&session_.tools())) {
      if (const auto created = CreateEdit(*document_, name, *look, state.dustTextureName, context_)) {
        SaveAndUpdateUI(created->uuid, StripScroll::End);
        selection_.MemoriseSelectedEditName();
      }
    }
  }
  finishNameDialog();
  return true;
}

void EditActions::NewEditClose() {
  finishNameDialog();
  session_.state().editBeingRenamed.reset();
}

void EditActions::finishNameDialog() {
  showHelperMessage();
  view_.closeNameDialog();
  isRenamingEdit_ = false;
}

// ---------------------------------------------------------------------------------------
// The long-press menu and the answers of its alerts.

void EditActions::menuItemChosen(EditMenuItem item, const QELEdit& entry) {
  if (entry.isPlusButton) return;  // the new-edit entry has no menu
  switch (item) {
    case EditMenuItem::Update: return updateEdit(entry);
    case EditMenuItem::Rename: return renameEdit(entry);
    case EditMenuItem::Organise: return organiseEdits();
    case EditMenuItem::Delete: return deleteEdit(entry);
  }
}

void EditActions::updateEdit(const QELEdit& entry) {
  const QELEdit* edit = findEdit(entry.uuid);
  if (!edit) return;
  PipelineStateManager& state = session_.state();
  state.editBeingUpdated = *edit;
  state.feedbackMode = 8;
  view_.askAboutEdit(8);
}

void EditActions::UpdateEdit() {
  PipelineStateManager& state = session_.state();
  const std::optional<QELEdit> edit = std::exchange(state.editBeingUpdated, std::nullopt);
  if (!edit || !document_) return;
  const std::optional<QELPreset> look = edits_.appliedLookForSaving(&session_.tools());
  if (look && OverwriteEdit(*document_, edit->uuid, *look, context_)) SaveAndUpdateUI(edit->uuid, StripScroll::KeepOffset);
}

void EditActions::renameEdit(const QELEdit& entry) {
  const QELEdit* edit = findEdit(entry.uuid);
  if (!edit) return;
  session_.state().editBeingRenamed = *edit;
  isRenamingEdit_ = true;
  view_.openNameDialog(edit->editName, true);
}

void EditActions::deleteEdit(const QELEdit& entry) {
  const QELEdit* edit = findEdit(entry.uuid);
  if (!edit) return;
  PipelineStateManager& state = session_.state();
  state.feedbackMode = 7;
  state.editBeingDeleted = *edit;
  view_.askAboutEdit(7);
}

void EditActions::DeleteEdit() {
  PipelineStateManager& state = session_.state();
  const std::optional<QELEdit> edit = std::exchange(state.editBeingDeleted, std::nullopt);
  if (!edit || !document_) return;
  std::string highlight = selection_.highlighted;
  if (selection_.highlighted == edit->uuid) {
    if (selection_.lastConfirmedEditUUID == edit->uuid) {
      // The applied edit goes: its look stays, but nothing is highlighted any more.
      if (isPreviewing()) DiscardEdit();
      selection_.lastConfirmedEditUUID.clear();
      highlight.clear();
    } else {
      // The edit being tried goes: the applied look comes back, with its highlight.
      DiscardEdit();
      highlight = selection_.highlighted;
    }
  }
  // Removes it, renumbers the rest, writes the list and reports the deletion.
  const std::vector<QELEdit> before = savedEdits();
  if (orvane::DeleteEdit(*document_, edit->uuid, context_)) reportRenumbering(before);
  SaveAndUpdateUI(highlight, StripScroll::End);
  showHelperMessage();
}

void EditActions::reportRenumbering(const std::vector<QELEdit>& before) {
  // The deletion alone does not tell the server the new numbers of the edits after the
  // deleted one; without them, an edit created next would be numbered below them there
  // and another computer would show it in another place. The new order goes with it.
  const std::vector<QELEdit> after = savedEdits();
  const bool renumbered = std::any_of(after.begin(), after.end(), [&](const QELEdit& edit) {
    const auto was = std::find_if(before.begin(), before.end(), [&](const QELEdit& b) { return b.uuid == edit.uuid; });
    return was != before.end() && was->editOrder != edit.editOrder;
  });
  if (renumbered) context_.sync.SubmitEditSyncUnit(kEditsReordered, after);
}

// ---------------------------------------------------------------------------------------
// The organiser.

void EditActions::organiseEdits() {
  if (!document_) return;
  view_.openOrganiser(savedEdits());
}

void EditActions::editsArrayRearranged(const std::vector<std::string>& uuidsInNewOrder) {
  if (document_ && ReorderEdits(*document_, uuidsInNewOrder, context_))
    SaveAndUpdateUI(selection_.highlighted, StripScroll::KeepOffset);
  view_.closeOrganiser();
}

void EditActions::editsTableClose() { view_.closeOrganiser(); }

// ---------------------------------------------------------------------------------------
// Files.

std::string EditActions::exportEdits(const std::vector<std::string>& uuids, const std::filesystem::path& file) const {
  std::vector<QELEdit> chosen;
  // In the list's order, whatever order they were chosen in.
  for (const QELEdit& edit : savedEdits())
    if (std::find(uuids.begin(), uuids.end(), edit.uuid) != uuids.end()) chosen.push_back(edit);
  if (chosen.empty()) return "Choose the edits to export first.";
  std::optional<QELEdit> plusEntry;
  const auto& list = entries();
  const auto plus = std::find_if(list.begin(), list.end(), [](const QELEdit& e) { return e.isPlusButton; });
  if (plus != list.end()) plusEntry = *plus;
  return writeEditFile(file, plusEntry, chosen);
}

EditActions::ImportResult EditActions::importEdits(const std::filesystem::path& file) {
  ImportResult result;
  if (!document_) {
    result.error = "Your saved edits cannot be read, so nothing can be added to them.";
    return result;
  }
  const auto fromFile = readEditFile(file, &result.error);
  if (!fromFile) return result;
  const EditImport import = prepareEditImport(*fromFile, entries());
  result.alreadyThere = import.alreadyThere;
  result.added = import.added.size();
  if (import.added.empty()) return result;
  AppendEdits(*document_, import.added, context_);
  SaveAndUpdateUI(selection_.highlighted, StripScroll::End);
  showHelperMessage();
  return result;
}

}  // namespace orvane
