#pragma once
// A smooth function on [0, 1] as kCount cubic pieces of equal width. The pieces are few
// enough for a SIMD kernel to hold their coefficients in registers and pick them with
// lane permutes, where a fine table would need a gather from memory for every lane.
#include <array>
#include <functional>

namespace img::filters {

struct CubicPieces {
  static constexpr int kCount = 32;
  // On piece i, at t = u·kCount - i in [0, 1]: c0 + c1·t + c2·t² + c3·t³.
  alignas(64) std::array<float, kCount> c0{}, c1{}, c2{}, c3{};

  // Cubic Hermite pieces through f's values and slopes at the piece ends, so the result
  // is continuous with a continuous slope. The slopes are f's own, by central
  // differences (one-sided at 0 and 1) over a sixteenth of a piece.
  static CubicPieces through(const std::function<double(double)>& f);

  // The value at u, held within [0, 1]; the reference the SIMD kernels match.
  float at(float u) const;
};

}  // namespace img::filters
