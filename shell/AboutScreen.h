#pragma once
// The about screen's rules: its text, its footer and the text insets of the two layouts.
#include <string>

#include "shell/WindowLayout.h"

namespace orvane {

struct TextInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const TextInsets&) const = default;
};

struct AboutScreen {
  static constexpr const char* kFooterText = "ABOUT";
  static constexpr double kRevealSeconds = 0.3;

  static const std::string& aboutText();
  // The phone layout keeps its text clear of the close button; the tablet layout holds
  // it in the left half of a wide window.
  static TextInsets textInsets(LayoutKind layout, double viewWidth);
};

}  // namespace orvane
