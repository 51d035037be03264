#include "catalog/EditManager.h"

#include "catalog/PresetConversionManager.h"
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
  PresetConversionManager conversion;
  if (conversion.IsRawPreset(*appliedEdit_)) {
    QELPreset converted = *appliedEdit_;
    conversion.ConvertPresetFromRawToNonRaw(converted, tools, presets_.preWarmthRawDefault, presets_.preTintRawDefault);
    setAppliedEdit(converted);
  }
  return appliedEdit_;
}

void EditManager::confirmPreviewEdit(const std::string& currentDustTextureName) {
  if (!previewEdit) return;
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
  static EditManager manager(sharedPresetManager(), foundation::systemVersionAtLeast("17.0"));
  return manager;
}

}  // namespace orvane
