#pragma once
// The editor's date-stamp switch (in the tool strip and in the Export Options panel):
// the DATE STAMP tool on (1) or off (0) in both units, the choice kept in the settings
// store and in the session, the look recorded as the applied edit and the stamp remade.
// The screen then asks for a render (a photo's, or a video's current frame).
#include "platform/prefs/PreferencesStore.h"

namespace orvane {

class EditorSession;

// Without a store (the command line, some tests) the choice is not kept.
void timestampSwitchChanged(EditorSession& session, prefs::PreferencesStore* store, bool on);

}  // namespace orvane
