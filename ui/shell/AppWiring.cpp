#include "ui/shell/AppWiring.h"

namespace orvane::ui {

AppServices applicationServices(prefs::PreferencesStore& store, EditManager& editManager,
                                PipelineStateManager& pipelineState, const std::filesystem::path& libraryRoot,
                                const std::filesystem::path& container) {
  AppServices services{store, editManager, pipelineState, libraryRoot, container, {}, {}, nullptr, {}, {}, {}};
  return services;
}

}  // namespace orvane::ui
