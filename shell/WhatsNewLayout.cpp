#include "shell/WhatsNewLayout.h"

#include <algorithm>

namespace orvane {

WhatsNewCardGeometry WhatsNewLayout::card(double windowWidth, double windowHeight, int count, double referenceHeight) {
  WhatsNewCardGeometry card;
  // As wide as the window up to 375.
  card.width = std::min(kMaxCardWidth, windowWidth);
  card.targetHeight = windowWidth > kMaxCardWidth ? kWideTargetHeight : float(windowWidth) / kWidthToHeight;
  if (windowHeight < card.targetHeight) {
    card.heightFixed = true;
    card.targetHeight = float(0.9 * windowHeight);
    card.height = 0.9 * windowHeight;
  } else {
    card.height = card.width / double(kWidthToHeight);
  }
  card.freeSpace = card.targetHeight - float(count * (referenceHeight + kSpacing) + kHeader + kGotItHeight);
  return card;
}

WhatsNewContentLayout WhatsNewLayout::content(const WhatsNewCardGeometry& card,
                                              const std::vector<WhatsNewImageSize>& features) {
  WhatsNewContentLayout layout;
  layout.titleTop = kTopGap;
  // The stack: members one below the other, `kSpacing` apart, except the custom gaps
  // after the spacer and the title, and the free space after the last feature.
  const double stretch = card.freeSpace > 0 ? double(card.freeSpace) : kSpacing;
  double y = kHeader;
  for (const WhatsNewImageSize& image : features) {
    layout.featureTops.push_back(y);
    y += image.height + kSpacing;
  }
  layout.gotItTop = features.empty() ? kTopGap + kTitleHeight + (card.freeSpace > 0 ? stretch : kTitleGap)
                                     : y - kSpacing + stretch;

  layout.contentWidth = features.empty() ? 0 : int(features.back().width);
  int height = int(kHeader);
  for (const WhatsNewImageSize& image : features) height = int(height + image.height + kSpacing);
  if (card.freeSpace > 0) height += int(card.freeSpace);
  layout.contentHeight = int(height + kGotItHeight);
  return layout;
}

}  // namespace orvane
