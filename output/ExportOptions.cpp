/*
 * Settles the photo and video codes in the state and writes chosen defaults back, so store and
 * state agree afterwards. The photo code comes first because the A9 branch returns early, after
 * overwriting the saved video code with "400".
 */
#include "output/ExportOptions.h"

#include "output/DeviceCapabilities.h"
#include "pipeline/PipelineStateManager.h"

namespace orvane::HelperManager {

void InitDefaultExportOptions(PipelineStateManager& state, UserDefaultsManager::Store& store) {
  state.photoExportOption = UserDefaultsManager::GetPhotoExportOption(store);
  if (state.photoExportOption.empty()) {
    state.photoExportOption = "95";
    UserDefaultsManager::SavePhotoExportOption("95", store);
  }
  if (isA9Chip()) {
    state.videoExportOption = "400";
    UserDefaultsManager::SaveVideoExportOption("400", store);
    return;
  }
  state.videoExportOption = UserDefaultsManager::GetVideoExportOption(store);
  if (state.videoExportOption.empty()) {
    state.videoExportOption = "300";
    UserDefaultsManager::SaveVideoExportOption("300", store);
  }
}

}  // namespace orvane::HelperManager
