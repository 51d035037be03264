#pragma once
// Puts the settings page and the what's-new banner into the window's services.
#include "ui/settings/SettingsServices.h"
#include "ui/shell/AppServices.h"

namespace orvane::ui {

// Fills `makeSettingsPage` and `whatsNewBanner` (kept alive by the services' copies).
void installSettingsScreens(AppServices& services, SettingsServices settings);

}  // namespace orvane::ui
