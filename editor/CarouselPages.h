#pragma once
// The page arithmetic of an endless category carousel: n titles on n + 40 pages, page
// 20 showing the first title and the titles repeating in both directions, so that the
// carousel can always turn a page and re-centre afterwards.
namespace orvane::CarouselPages {

inline constexpr int kPadding = 20;

int pageCount(int titles);
// The title page `page` shows ((page + n + n x (20 div n) - 20) mod n); -1 without titles.
int titleIndexOfPage(int page, int titles);
// The value a carousel resting on `page` stands for: (page - 20) mod n, never negative.
int valueOfPage(int page, int titles);
// The page the carousel rests on for `value`.
inline int restingPage(int value) { return value + kPadding; }
// A value the carousel accepts: 0 up to one below the number of titles.
inline bool acceptsValue(int value, int titles) { return value >= 0 && value < titles; }

}  // namespace orvane::CarouselPages
