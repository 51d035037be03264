#pragma once
// The geometry of the what's-new banner: the card's size in a window, the free space that
// pushes the got-it button to the card's bottom, the positions of the scrolling content
// and its size. Points throughout; the widths and heights the rules compute in single
// precision are computed so here too.
#include <vector>

namespace orvane {

struct WhatsNewImageSize {
  double width = 0, height = 0;
};

struct WhatsNewCardGeometry {
  double width = 0, height = 0;  // the card
  float targetHeight = 0;        // H: the card's height, whether fixed or following the ratio
  bool heightFixed = false;      // the window was lower than the target: 0.9 of its height
  float freeSpace = 0;           // F
};

struct WhatsNewContentLayout {
  std::vector<double> featureTops;  // top of each feature button in the scrolling content
  double titleTop = 0;
  double gotItTop = 0;
  int contentWidth = 0, contentHeight = 0;  // the scrolling content's size
};

struct WhatsNewLayout {
  static constexpr double kMaxCardWidth = 375;
  static constexpr float kWidthToHeight = 0.5074424743652344f;
  static constexpr float kWideTargetHeight = 739;
  static constexpr double kCornerRadius = 25;
  static constexpr double kTopGap = 60;       // after the 0-high spacer
  static constexpr double kTitleHeight = 22;
  static constexpr double kTitleGap = 30;
  static constexpr double kHeader = 112;      // spacer, gap, title and gap together
  static constexpr double kSpacing = 6;       // the inner stack's spacing
  static constexpr double kGotItHeight = 190;
  static constexpr double kBackdropAlpha = 0.5;

  // The card in a window of this size, for `count` features whose pictures are
  // `referenceHeight` high (the rules use one reference height for every feature).
  static WhatsNewCardGeometry card(double windowWidth, double windowHeight, int count, double referenceHeight);
  // Where the stack puts its members, and the content size the scrolling view is given.
  static WhatsNewContentLayout content(const WhatsNewCardGeometry& card, const std::vector<WhatsNewImageSize>& features);
};

}  // namespace orvane
