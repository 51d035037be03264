#pragma once
// The picker's fixed look: colours, fonts and sizes shared by its screens.
#include "shell/ThemeManager.h"

namespace orvane::PickerSettings {

inline constexpr Colour kBackgroundColour{0.07, 0.07, 0.06, 1};  // grids and the navigation bar
inline constexpr Colour kBarTintColour{1, 1, 1, 1};
inline constexpr Colour kLightGrey{0.8, 0.8, 0.8, 1};
inline constexpr bool kBarTranslucent = true;
inline const Font kNavigationTitleFont{"SourceSansPro-Semibold", 16};
inline const Font kBackButtonFont{"SourceSansPro-Regular", 14};
inline const Font kAlbumTitleFont{"SourceSansPro-Regular", 14};

// Cell animations, in seconds.
inline constexpr double kAlbumFadeSeconds = 0.5;
inline constexpr double kBadgeAnimationSpeedSeconds = 0.2;
inline constexpr double kDurationLabelMargin = 5.0;
inline constexpr double kPressedAlpha = 0.5;

// The spinner shown while an asset is handed to the editor.
inline constexpr double kSpinnerFadeSeconds = 0.1;
inline constexpr double kClockMinutesTurnSeconds = 13.2;
inline constexpr double kClockHoursTurnSeconds = 0.8;
inline constexpr double kSpinnerHideAfterHandOffSeconds = 1.0;

}  // namespace orvane::PickerSettings
