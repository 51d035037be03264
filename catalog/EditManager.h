#pragma once
// The editor's two preset slots: the look currently applied, and an edit being tried
// before the user confirms or discards it.
#include <optional>
#include <string>

#include "catalog/PresetManager.h"
#include "catalog/QELPreset.h"
#include "catalog/QELTool.h"

namespace orvane {

class EditManager {
 public:
  // `keepSharingCopy`: systems of version 17.0 or later also keep a copy of every
  // applied look for the share hand-off.
  explicit EditManager(PresetManager& presets, bool keepSharingCopy);

  const std::optional<QELPreset>& appliedEdit() const { return appliedEdit_; }
  void setAppliedEdit(const QELPreset& look);

  std::optional<QELPreset> previewEdit;

  // The last media handed over by "Open with", from its URL until the editor closes.
  // While `extensionFilename` is present the editor treats its media as handed off.
  std::optional<std::string> extensionFilename;
  std::string fileExtension;
  std::string tempFileName;
  std::string createdDateString;  // percent-decoded
  std::string isVideo;            // "yes" or "no"
  bool wasPHAssetFoundForExtension = false;
  void clearHandOffFields();

  // The applied look as it is saved into an edit: a RAW look is converted to ordinary
  // units with the photo's white-balance defaults, and stays converted as the applied
  // look. Nothing when no look is applied.
  std::optional<QELPreset> appliedLookForSaving(const QELToolContainer* tools);

  // The tried edit becomes the applied one, with the current dust texture name.
  void confirmPreviewEdit(const std::string& currentDustTextureName);
  // Ends the try; returns the applied look, which the editor applies again.
  std::optional<QELPreset> discardPreviewEdit();

 private:
  PresetManager& presets_;
  bool keepSharingCopy_;
  std::optional<QELPreset> appliedEdit_;
};

EditManager& sharedEditManager();

}  // namespace orvane
