/*
 * Blends rows of premultiplied RGBA floats in plain scalar code. Each public function passes its
 * colour formula to one shared loop, which applies it to the three colour channels, then writes
 * the alpha and overwrites the background row.
 */
#include "platform/image/filters/BlendKernels.h"

#include <algorithm>

namespace img::filters {
namespace {

// Every mode shares the alpha rule αo = αs + αb·(1 − αs).
template <class Colour>
void blend(float* b, const float* s, std::size_t n, Colour colour) {
  for (std::size_t i = 0; i < n; ++i, b += 4, s += 4) {
    const float as = s[3], ab = b[3];
    for (int c = 0; c < 3; ++c) b[c] = colour(s[c], b[c], as, ab);
    b[3] = as + ab * (1 - as);
  }
}

}  // namespace

void sourceOverRowScalar(float* b, const float* s, std::size_t n) {
  blend(b, s, n, [](float cs, float cb, float as, float) { return cs + cb * (1 - as); });
}

void multiplyRowScalar(float* b, const float* s, std::size_t n) {
  blend(b, s, n, [](float cs, float cb, float as, float ab) { return cs * cb + cs * (1 - ab) + cb * (1 - as); });
}

void screenRowScalar(float* b, const float* s, std::size_t n) {
  // The general form's terms in as and ab cancel out, which is why neither alpha is needed.
  blend(b, s, n, [](float cs, float cb, float, float) { return cs + cb - cs * cb; });
}

void darkenRowScalar(float* b, const float* s, std::size_t n) {
  blend(b, s, n, [](float cs, float cb, float as, float ab) {
    // Cross-multiplying puts both colours on the scale as·ab before comparing. With cs 0.4, as
    // 0.5, cb 0.6, ab 1: min(0.4, 0.3) + 0 + 0.3 = 0.6.
    return std::min(cs * ab, cb * as) + cs * (1 - ab) + cb * (1 - as);
  });
}

// Overlay multiplies or screens according to the background.
void overlayRowScalar(float* b, const float* s, std::size_t n) {
  blend(b, s, n, [](float cs, float cb, float as, float ab) {
    // Both branches give cs·ab where 2·cb equals ab, so the switch leaves no step.
    const float mixed = 2 * cb <= ab ? 2 * cs * cb : as * ab - 2 * (ab - cb) * (as - cs);
    return cs * (1 - ab) + cb * (1 - as) + mixed;
  });
}

}  // namespace img::filters
