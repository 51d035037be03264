#pragma once
// Premultiplied alpha: colour filters work on unpremultiplied values and premultiply
// their result again; a pixel with alpha 0 stays (0, 0, 0, 0).
namespace img::filters {

// Unpremultiplies p[0..2] in place; returns alpha.
inline float unpremultiply(float* p) {
  const float a = p[3];
  if (a > 0) {
    const float inv = 1.0f / a;
    p[0] *= inv;
    p[1] *= inv;
    p[2] *= inv;
  } else {
    p[0] = p[1] = p[2] = 0;
  }
  return a;
}

inline void premultiply(float* p, float a) {
  p[0] *= a;
  p[1] *= a;
  p[2] *= a;
  p[3] = a;
}

}  // namespace img::filters
