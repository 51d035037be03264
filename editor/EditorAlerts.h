#pragma once
// The editor's alerts and their answers. Every alert is answered through one dispatch on
// the pipeline state's `feedbackMode`; index 0 is the cancel button, 1 the other one.
#include <string>

namespace orvane {

struct EditorAlert {
  std::string title, message;
  std::string cancel;  // index 0
  std::string other;   // index 1; empty for a single-button alert
};

namespace EditorAlerts {
extern const EditorAlert kEnjoying;        // mode 0
extern const EditorAlert kRating;          // mode 1
extern const EditorAlert kFeedback;        // mode 2
extern const EditorAlert kLibraryOffline;  // mode 4
extern const EditorAlert kUseLastEdits;    // mode 5
extern const EditorAlert kDiscardEdits;    // mode 6
extern const EditorAlert kDeleteEdit;      // mode 7
extern const EditorAlert kUpdateEdit;      // mode 8
extern const EditorAlert kEmptyEdit;       // no mode: saving an all-default look
inline constexpr const char* kFeedbackMailSubject = "Your app could be better";
}  // namespace EditorAlerts

// What the screen does after an answer.
enum class AlertAction {
  Nothing,
  AskForFeedback,      // show kFeedback
  AskForRating,        // show kRating
  OpenStorePage,
  ComposeSupportMail,
  CloseEditor,         // closing that also ends the hand-off
  UseLastEdits,
  DiscardAndNavigate,  // discard the previewed edit, then run the pending button
  KeepEditBeingDeleted,
  DeleteEdit,
  KeepEditBeingUpdated,
  UpdateEdit,
};

// Applies the answer `buttonIndex` to `feedbackMode` and says what follows. An answer
// while the mode is none of the alerts' changes nothing.
AlertAction answerAlert(int& feedbackMode, int buttonIndex);

// The alert the mode shows, when it shows one of the screen's own.
const EditorAlert* alertForMode(int feedbackMode);

}  // namespace orvane
