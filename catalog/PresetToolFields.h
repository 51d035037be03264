#pragma once
// Which preset fields belong to which tool. Capture, apply and the RAW conversions all
// walk this one table, so a tool is never handled by one of them and forgotten by
// another.
#include <array>
#include <string_view>

#include "catalog/QELPreset.h"

namespace orvane {

// A tool whose preset value is one float with one non-default flag.
struct PlainToolField {
  std::string_view toolName;
  float QELPreset::*value;
  bool QELPreset::*flag;
};

// "RAW EXPOSURE" is the brightness tool of the RAW strip and shares its field.
inline constexpr std::array<PlainToolField, 15> kPlainToolFields{{
    {"BRIGHTNESS", &QELPreset::brightness, &QELPreset::isBrightnessNonDefault},
    {"RAW EXPOSURE", &QELPreset::brightness, &QELPreset::isBrightnessNonDefault},
    {"CONTRAST", &QELPreset::contrast, &QELPreset::isContrastNonDefault},
    {"STRENGTH", &QELPreset::strength, &QELPreset::isStrengthNonDefault},
    {"CLARITY", &QELPreset::clarity, &QELPreset::isClarityNonDefault},
    {"SHADOWS", &QELPreset::shadows, &QELPreset::isShadowsNonDefault},
    {"HIGHLIGHTS", &QELPreset::highlights, &QELPreset::isHighlightsNonDefault},
    {"PRE-WARMTH", &QELPreset::prewarmth, &QELPreset::isPreWarmthNonDefault},
    {"POST-WARMTH", &QELPreset::postwarmth, &QELPreset::isPostWarmthNonDefault},
    {"PRE-TINT", &QELPreset::pretint, &QELPreset::isPreTintNonDefault},
    {"POST-TINT", &QELPreset::posttint, &QELPreset::isPostTintNonDefault},
    {"SATURATION", &QELPreset::saturation, &QELPreset::isSaturationNonDefault},
    {"VIGNETTE", &QELPreset::vignette, &QELPreset::isVignetteNonDefault},
    {"FADE", &QELPreset::fade, &QELPreset::isFadeNonDefault},
    {"VINTAGE LENS", &QELPreset::vintageLens, &QELPreset::isVintageLensNonDefault},
}};

inline const PlainToolField* plainToolField(std::string_view toolName) {
  for (const PlainToolField& f : kPlainToolFields)
    if (f.toolName == toolName) return &f;
  return nullptr;
}

}  // namespace orvane
