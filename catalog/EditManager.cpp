/*
 * Holds the applied look and moves a tried edit into its place or drops it. Every change of the
 * applied look goes through setAppliedEdit, which also refreshes the sharing copy in the preset
 * manager when that is switched on. The preset manager is held by reference and must outlive this
 * object.
 */
#include "catalog/EditManager.h"

#include "catalog/PresetConversionManager.h"
#include "catalog/PresetModes.h"
#include "platform/foundation/Config.h"

namespace orvane {

EditManager::EditManager(PresetManager& presets, bool keepSharingCopy)
    : presets_(presets), keepSharingCopy_(keepSharingCopy) {}

void EditManager::setAppliedEdit(const QELPreset& look) {
  appliedEdit_ = look;
  if (keepSharingCopy_) presets_.prePhotoSharingPreset = look;
}

std::optional<QELPreset> EditManager::appliedLookForSaving(const QELToolContainer* tools) {
  if (!appliedEdit_) return std::nullopt;
  // Storing the converted look through the setter brings the sharing copy to ordinary units as
  // well.
  if (PresetConversionManager().IsRawPreset(*appliedEdit_))
    setAppliedEdit(lookInOrdinaryUnits(*appliedEdit_, tools, presets_));
  return appliedEdit_;
}

void EditManager::clearHandOffFields() {
  extensionFilename.reset();
  fileExtension.clear();
  tempFileName.clear();
  createdDateString.clear();
  isVideo.clear();
  wasPHAssetFoundForExtension = false;
}

void EditManager::confirmPreviewEdit(const std::string& currentDustTextureName) {
  if (!previewEdit) return;
  // Copied before the reset below, which destroys the tried edit.
  QELPreset confirmed = *previewEdit;
  confirmed.dustTextureName = currentDustTextureName;
  previewEdit.reset();
  setAppliedEdit(confirmed);
}

std::optional<QELPreset> EditManager::discardPreviewEdit() {
  previewEdit.reset();
  return appliedEdit_;
}

EditManager& sharedEditManager() {
  // Built on the first call, so the system version is checked once for the whole run.
  static EditManager manager(sharedPresetManager(), foundation::systemVersionAtLeast("17.0"));
  return manager;
}

}  // namespace orvane
