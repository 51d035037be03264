/*
 * Turns an incoming URL into stored hand-off fields and, where possible, an open editor.
 * handleHandOffURL parses the query, clears the previous hand-off, checks the names and only then
 * writes new fields, so a refused URL stores nothing of its own. Navigation comes last, and the
 * editor opens only when a non-empty Apple id is stored.
 */
#include "handoff/HandOffReceiver.h"

#include "catalog/UserDefaultsManager.h"
#include "handoff/QueryString.h"
#include "handoff/HandOffNames.h"
#include "platform/diag/Log.h"
#include "platform/dispatch/NotificationCenter.h"
#include "platform/foundation/Config.h"

namespace orvane {
namespace {

// A missing key and an empty value look the same to the caller: both give an empty string.
std::string valueOf(const std::map<std::string, std::string>& query, const std::string& key) {
  const auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

}  // namespace

HandOffOutcome handleHandOffURL(const std::string& url, HandOffContext c) {
  EditManager& edit = c.editManager;
  const auto query = parseQueryString(queryOfUrl(url));
  if (valueOf(query, "photosextension") != "yes") {
    edit.clearHandOffFields();
    return HandOffOutcome::Cleared;
  }

  edit.clearHandOffFields();
  const std::string tempFileName = valueOf(query, "tempFileName");
  const std::string fileExtension = valueOf(query, "fileExtension");
  std::string reason;
  // Only the check matters here; the joined name is dropped, and sharedFileOf builds it again from
  // the stored fields.
  if (!sharedFileName(tempFileName, fileExtension, &reason)) {
    diag::log("hand-off refused: " + reason);
    return HandOffOutcome::Refused;
  }

  edit.extensionFilename = valueOf(query, "filename");
  edit.fileExtension = fileExtension;
  edit.tempFileName = tempFileName;
  edit.createdDateString = valueOf(query, "createdDate");
  edit.isVideo = valueOf(query, "isVideo");
  c.pipelineState.isVideo = edit.isVideo == "yes";

  c.navigator.replaceRootWithHomeScreen();
  const auto appleId = UserDefaultsManager::GetAppleId(c.store);
  if (!appleId || appleId->empty()) return HandOffOutcome::StoredForLater;

  // Below 17.0 a posted message announces the hand-off, from 17.0 on a flag in the pipeline state
  // does; either happens before the segue.
  if (!foundation::systemVersionAtLeast("17.0"))
    dispatch::NotificationCenter::defaultCenter().post(kPhotoSharingMessage);
  else
    c.pipelineState.prepareEditorAfterSharing = true;
  c.navigator.dismissPresentedScreens();
  c.navigator.performSegue("editorScreenSegue");
  return HandOffOutcome::EditorOpened;
}

}  // namespace orvane
