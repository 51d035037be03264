#pragma once
// The services of the real application: the user's store and folders, and the sign-in,
// sync and record operations of the product.
#include "ui/shell/AppServices.h"

namespace orvane::ui {

AppServices applicationServices(prefs::PreferencesStore& store, EditManager& editManager,
                                PipelineStateManager& pipelineState, const std::filesystem::path& libraryRoot,
                                const std::filesystem::path& container);

}  // namespace orvane::ui
