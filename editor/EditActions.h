#pragma once
// The looks the user keeps ("MY EDITS") and what can be done with them in the editor:
// trying an edit and applying or discarding it, saving the current look as a new edit,
// updating, renaming, deleting and reordering edits, and taking edits to and from files.
// Every change of the list is written to the settings store at once and reported to edit
// synchronisation (0 created, 1 updated or renamed, 2 deleted, 3 reordered).
//
// This is the Qt-free half of the edits panel: the screen forwards the strip's taps, the
// menu's choices, the name dialog's and the organiser's results and the alerts' answers,
// and shows what it is told through View. Everything runs on the main thread.
//
// A deletion that renumbers the edits after it reports the new order too (3), so that
// the server numbers the list as this computer does.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "catalog/EditDocument.h"
#include "catalog/EditManager.h"
#include "catalog/QELEdit.h"
#include "editor/EditStripSelection.h"
#include "editor/EditorAlerts.h"
#include "editor/EditorSession.h"

namespace orvane {

class EditActions {
 public:
  struct View {
    virtual ~View() = default;
    // The strip shows `entries` (the new-edit entry first) with the highlighted entry of
    // the selection, and scrolls as `scroll` says.
    virtual void editStripRebuilt(const std::vector<QELEdit>& entries, const EditStripSelection& selection,
                                  StripScroll scroll) = 0;
    // Only the highlight changed (`scrollToEnd`: the strip scrolls to its end when wider).
    virtual void editSelectionChanged(const EditStripSelection& selection, bool scrollToEnd) = 0;
    // The apply / discard controls (and with them the dimmed, inactive tabs).
    virtual void showEditConfirmationControls(bool shown) = 0;
    // The name of the edit being tried, shown briefly over the picture.
    virtual void flashEditName(const std::string& name) = 0;
    virtual void openNameDialog(const std::string& text, bool renaming) = 0;
    virtual void closeNameDialog() = 0;
    // The hint of the edits panel, for a list without edits.
    virtual void showHelperMessage(bool shown) = 0;
    // An alert of the screen's: `feedbackMode` 7 (delete) or 8 (update), answered through
    // the screen's alert dispatch; or a message with one button.
    virtual void askAboutEdit(int feedbackMode) = 0;
    virtual void showMessage(const EditorAlert& alert) = 0;
    virtual void openOrganiser(const std::vector<QELEdit>& edits) = 0;
    virtual void closeOrganiser() = 0;
    // The look changed: a render is due.
    virtual void lookChanged() = 0;
  };

  // `session` is open; its edit document is taken over for the session.
  EditActions(EditorSession& session, EditManager& edits, EditDocumentContext context, View& view);

  // The first category's entries (the new-edit entry first); empty without a document.
  const std::vector<QELEdit>& entries() const;
  // The saved edits, without the new-edit entry.
  std::vector<QELEdit> savedEdits() const;
  bool hasDocument() const { return document_.has_value(); }
  const EditStripSelection& selection() const { return selection_; }
  bool isPreviewing() const { return edits_.previewEdit.has_value(); }
  bool isRenamingEdit() const { return isRenamingEdit_; }
  // The first highlighted entry's name and uuid, nothing when none is highlighted.
  std::optional<std::string> GetHighlightedName() const;
  std::optional<std::string> GetHighlightedNameUuid() const;

  // Shows the strip as the list stands.
  void showStrip();

  // The strip: a tap on an entry (the new-edit entry asks for a name).
  void editClicked(const QELEdit& entry);
  void ApplyEdit();
  void DiscardEdit();
  // After a change of film or tool by hand: the strip's selection is dropped.
  void DiscardEditNoProcessing();

  // The name dialog. Confirm answers false (and keeps the dialog open) for a name of
  // nothing but white space.
  bool NewEditConfirm(const std::string& name);
  void NewEditClose();

  // The long-press menu.
  void menuItemChosen(EditMenuItem item, const QELEdit& entry);
  void updateEdit(const QELEdit& edit);  // asks first (mode 8)
  void renameEdit(const QELEdit& edit);
  void deleteEdit(const QELEdit& edit);  // asks first (mode 7)
  void organiseEdits();
  // The answers "Update" and "Delete" (the cancels only clear the state's edit).
  void UpdateEdit();
  void DeleteEdit();

  // The organiser: its confirm, with the edits' uuids in their new order, and its close.
  void editsArrayRearranged(const std::vector<std::string>& uuidsInNewOrder);
  void editsTableClose();

  // Files. Export answers "" or what went wrong; import says what it added.
  std::string exportEdits(const std::vector<std::string>& uuids, const std::filesystem::path& file) const;
  struct ImportResult {
    std::size_t added = 0, alreadyThere = 0;
    std::string error;  // "" when the file was read; the list is unchanged otherwise
  };
  ImportResult importEdits(const std::filesystem::path& file);

 private:
  const QELEdit* findEdit(const std::string& uuid) const;
  void restore(const QELPreset& look, const RestoreOptions& options);
  void SaveAndUpdateUI(const std::string& uuid, StripScroll scroll);
  void showHelperMessage();
  void finishNameDialog();
  void reportRenumbering(const std::vector<QELEdit>& before);

  EditorSession& session_;
  EditManager& edits_;
  EditDocumentContext context_;
  View& view_;
  std::optional<QELEditCategoryContainer> document_;
  EditStripSelection selection_;
  bool isRenamingEdit_ = false;
};

}  // namespace orvane
