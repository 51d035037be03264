#pragma once
// The export option codes: photo "80", "95", "100" (JPEG), "200" (TIFF), "250" (PNG);
// video "350", "400" (H.264), "280", "300" (HEVC), "500" (ProRes).
#include "catalog/UserDefaultsManager.h"

namespace orvane {

class PipelineStateManager;

namespace HelperManager {
// The saved codes into the state, "95" and "300" (and saved) when none was chosen; an A9
// device gets "400" at every start, whatever was saved.
void InitDefaultExportOptions(PipelineStateManager& state,
                              UserDefaultsManager::Store& store = UserDefaultsManager::Store::standard());
}  // namespace HelperManager

}  // namespace orvane
