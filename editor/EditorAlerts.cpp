/*
 * Holds the texts of the editor's alerts and the small state machine that answers them. A mode
 * number selects the alert in alertForMode, and answerAlert takes the same number with the pressed
 * button, returns the action and moves the mode on. The two switches must keep the same numbering,
 * or an answer would be applied to a different question than the one shown.
 */
#include "editor/EditorAlerts.h"

namespace orvane {

namespace EditorAlerts {
// The alerts live as long as the program, so the pointers alertForMode returns need no owner and
// do not expire.
const EditorAlert kEnjoying{"", "Enjoying our filters?", "Not really", "Yes!"};
const EditorAlert kRating{"", "Would you mind rating us on the AppStore?", "No, thanks", "Ok, sure!"};
const EditorAlert kFeedback{"", "Would you mind giving us some feedback?", "No, thanks", "Ok, sure!"};
const EditorAlert kLibraryOffline{
    "", "Sorry, we can't connect to iCloud Photo library. Please try again when the Internet connection is available.",
    "OK", ""};
const EditorAlert kUseLastEdits{"Use last edits?", "", "Discard", "Use"};
const EditorAlert kDiscardEdits{"Discard edits?",
                                "Your edits will be discarded if you leave this section without applying them",
                                "Cancel", "Discard"};
const EditorAlert kDeleteEdit{"Delete edit?", "Your edit will be deleted", "Cancel", "Delete"};
const EditorAlert kUpdateEdit{"Update with current settings?", "Existing edit will be replaced", "Cancel", "Update"};
const EditorAlert kEmptyEdit{"", "You cannot save empty edit. Make some changes first", "OK", ""};
}  // namespace EditorAlerts

AlertAction answerAlert(int& mode, int index) {
  // Any index but 1 counts as cancel, including values that match no button.
  const bool other = index == 1;
  switch (mode) {
    case 0:
      // The first question leads to a second: "Yes!" moves to mode 1 and "Not really" to mode 2,
      // so the next answer is read against the rating or feedback alert.
      mode = other ? 1 : 2;
      return other ? AlertAction::AskForRating : AlertAction::AskForFeedback;
    case 1:
      if (!other) mode = -1;  // "Ok, sure!" leaves the mode as it is
      return other ? AlertAction::OpenStorePage : AlertAction::Nothing;
    case 2:
      mode = -1;
      return other ? AlertAction::ComposeSupportMail : AlertAction::Nothing;
    case 4:
      // This alert has a single button, so the index is not looked at.
      return AlertAction::CloseEditor;  // the mode stays 4
    case 5:
      if (!other) mode = -1;  // "Use" leaves the mode as it is
      return other ? AlertAction::UseLastEdits : AlertAction::Nothing;
    case 6:
      mode = -1;
      return other ? AlertAction::DiscardAndNavigate : AlertAction::Nothing;
    case 7:
      mode = -1;
      // Cancelling has an action of its own here and in mode 8, so the caller can tell that an
      // edit it had marked is to be kept.
      return other ? AlertAction::DeleteEdit : AlertAction::KeepEditBeingDeleted;
    case 8:
      mode = -1;
      return other ? AlertAction::UpdateEdit : AlertAction::KeepEditBeingUpdated;
    default:
      return AlertAction::Nothing;
  }
}

const EditorAlert* alertForMode(int mode) {
  switch (mode) {
    case 0: return &EditorAlerts::kEnjoying;
    case 1: return &EditorAlerts::kRating;
    case 2: return &EditorAlerts::kFeedback;
    case 4: return &EditorAlerts::kLibraryOffline;
    case 5: return &EditorAlerts::kUseLastEdits;
    case 6: return &EditorAlerts::kDiscardEdits;
    case 7: return &EditorAlerts::kDeleteEdit;
    case 8: return &EditorAlerts::kUpdateEdit;
    // Modes without an alert, such as 3 or the -1 set after an answer, give null, which the caller
    // must check for.
    default: return nullptr;
  }
}

}  // namespace orvane
