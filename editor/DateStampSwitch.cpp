/*
 * Runs one flip of the switch in order: tool values and session flags, the settings store, the
 * applied edit, the stamp's remake on the render queue, and last the tool strip.
 */
#include "editor/DateStampSwitch.h"

#include "catalog/CatalogLookups.h"
#include "catalog/UserDefaultsManager.h"
#include "editor/EditorSession.h"
#include "pipeline/DateStamp.h"

namespace orvane {

void timestampSwitchChanged(EditorSession& session, prefs::PreferencesStore* store, bool on) {
  PipelineStateManager& state = session.state();
  // Without a tool container or this tool, only the two values are skipped; the steps below still
  // run.
  if (state.qelToolContainer)
    if (QELTool* stamp = toolNamed(&*state.qelToolContainer, "DATE STAMP")) {
      stamp->currentValue = on ? 1.0f : 0.0f;
      stamp->rawCurrentValue = on ? 1.0f : 0.0f;
    }
  state.timestampSwitchState = on;
  if (on) state.regenerateTimestampForVideo = true;
  if (store) UserDefaultsManager::SaveDateStampState(on ? "YES" : "NO", *store);
  session.ConstructEditAndStoreAsLastAppliedEdit();
  if (on && !state.unprocessedImage.empty()) {
    // The stamp is drawn by the render queue's renders: it is remade there, in turn.
    state.imageProcessingQueue.async([&state] {
      // Metadata and picture size are read when the block runs, not at the flip, so the session's
      // state must outlive the queued block.
      HelperManager::RefreshTimestampImage(state.metadata,
                                           {double(state.unprocessedImage.width()), double(state.unprocessedImage.height())},
                                           true, state);
    });
  }
  session.refreshToolStrip();
}

}  // namespace orvane
