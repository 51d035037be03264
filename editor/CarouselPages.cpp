/*
 * Wraps carousel pages onto titles.
 */
#include "editor/CarouselPages.h"

namespace orvane::CarouselPages {

int pageCount(int titles) { return titles > 0 ? titles + 2 * kPadding : 0; }

int titleIndexOfPage(int page, int titles) {
  if (titles <= 0) return -1;
  // With 3 titles, page 0 gives (0 + 3 + 18 - 20) % 3 = 1, the second title.
  const int index = (page + titles + titles * (kPadding / titles) - kPadding) % titles;
  return index < 0 ? index + titles : index;
}

int valueOfPage(int page, int titles) { return titles > 0 ? ((page - kPadding) % titles + titles) % titles : 0; }

}  // namespace orvane::CarouselPages
