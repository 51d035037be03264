/*
 * Simulates a film on linear light: exposure, colour separation, density curves, then a paper
 * print or, for reversal film, the positive itself. The constructor first solves the printer light
 * or offset that puts mid grey at ymid, then tabulates the response to greys. apply() decodes
 * sRGB, runs stagesToBalance and passes the result to finish(), which uses those tables to
 * neutralise greys before desaturation, tint, paper white and ageing. Changing a parameter
 * therefore means building a new model.
 */
#include "tools/filmgen/FilmModel.h"

#include <algorithm>
#include <cmath>

namespace filmgen {
namespace {

// The weights sum to 1, so the luminance of a grey equals its channel value.
constexpr Triple kLuma{0.2126, 0.7152, 0.0722};
constexpr int kGreySteps = 1024;

double dot(const Triple& a, const Triple& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Triple times(const Matrix& m, const Triple& v) {
  return {dot(m[0], v), dot(m[1], v), dot(m[2], v)};
}

}  // namespace

// A smooth max(u, 0) with a bend of width s; at u = 0 it gives s ln 2. Both branches are the same
// function, written so that the exponent is never positive and can't overflow.
double softplus(double u, double s) {
  const double z = u / s;
  return z > 0 ? u + s * std::log1p(std::exp(-z)) : s * std::log1p(std::exp(z));
}

// A smooth min(d, R), at most s ln 2 below the true one. Taking m out first makes one exponential
// 1 and the other no larger, so the logarithm stays finite.
double softmin(double d, double R, double s) {
  const double m = std::min(d, R);
  return m - s * std::log(std::exp(-(d - m) / s) + std::exp(-(R - m) / s));
}

// Toe, straight part and shoulder as a fraction from 0 to 1. softmin lies slightly below 0 even at
// zero input; subtracting m0 and dividing by R - m0 brings the ends back to 0 and 1.
double rise(double x, double gamma, double xt, double st, double ss, double R) {
  const double m0 = softmin(0, R, ss);
  return (softmin(gamma * softplus(x - xt, st), R, ss) - m0) / (R - m0);
}

double srgbDecode(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double srgbEncode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1 / 2.4) - 0.055; }

FilmModel::FilmModel(const FilmParameters& p) : p_(p) {
  if (p_.U) {
    Matrix u = *p_.U;
    for (Triple& row : u) {
      const double sum = row[0] + row[1] + row[2];
      // Rows summing to 1 leave equal densities equal, so the matrix doesn't tint greys. This must
      // come before the solving below, which already runs through the matrix.
      for (double& x : row) x /= sum;
    }
    normalisedU_ = u;
  }
  // Mid grey (linear 0.18) must come out at ymid in every channel: first each channel on
  // its own curve by bisection, then all together (with the dye impurities) by fixed point.
  const bool print = p_.kind != Kind::Reversal;
  for (int c = 0; c < 3; ++c) {
    double lo = -10, hi = 10;
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      (print ? printerLight_[c] : offset_[c]) = mid;
      const double out = stagesToBalance({0.18, 0.18, 0.18})[c];
      // More printer light darkens the print; a larger offset lightens the positive.
      const bool tooDark = out < p_.ymid;
      if (print) (tooDark ? hi : lo) = mid;
      else (tooDark ? lo : hi) = mid;
    }
  }
  for (int iteration = 0; iteration < 200; ++iteration) {
    const Triple out = stagesToBalance({0.18, 0.18, 0.18});
    double worst = 0;
    for (int c = 0; c < 3; ++c) {
      const double error = std::log10(out[c] / p_.ymid);
      worst = std::max(worst, std::fabs(error));
      // Divides the density error by the approximate slope of the curve, a damped Newton step.
      // With pg 2, an output of 0.20 against a ymid of 0.18 is 0.046 too light and raises the
      // printer light by 0.025.
      if (print) printerLight_[c] += error / (0.9 * p_.pg);
      else offset_[c] -= error / (0.9 * p_.gamma[c]);
    }
    if (worst < 1e-7) break;
  }
  for (auto& r : greyResponse_) r.resize(kGreySteps + 1);
  greyLuminance_.resize(kGreySteps + 1);
  for (int i = 0; i <= kGreySteps; ++i) {
    // Steps are even in sRGB, not in linear light, which places more samples in the shadows where
    // the curves bend. Filled after the solve, since the responses depend on its result.
    const double lin = srgbDecode(double(i) / kGreySteps);
    const Triple r = stagesToBalance({lin, lin, lin});
    for (int c = 0; c < 3; ++c) greyResponse_[c][i] = r[c];
    greyLuminance_[i] = dot(kLuma, r);
  }
}

Triple FilmModel::stagesToBalance(const Triple& lin) const {
  // 1.4.1 Exposure into "scene" log exposure (the input is an already rendered picture).
  const auto X = [&](double e) {
    const double xd = std::log10(e / 0.18);
    // Mid grey lands at 0. Flare is added before the logarithm, so it must be above 0 for black to
    // stay finite: 0.0018 puts black at -2.
    return xd / p_.a + p_.h * softplus(xd - p_.xk, 0.15);
  };
  const double gain = std::pow(2.0, p_.ev);
  Triple x;
  if (p_.kind == Kind::BlackAndWhite) {
    Triple w;
    double sum = 0;
    // Dividing by the sum of the weights keeps a grey's exposure unchanged by the filter, and all
    // channels then share one exposure.
    for (int c = 0; c < 3; ++c) sum += w[c] = p_.bw[c] * p_.filt[c];
    double e = 0;
    for (int c = 0; c < 3; ++c) e += w[c] / sum * lin[c] * gain;
    x.fill(X(e + p_.flare));
  } else {
    for (int c = 0; c < 3; ++c) x[c] = X(std::max(lin[c] * gain * p_.wb[c], 0.0) + p_.flare) + p_.speed[c];
    // 1.4.2 Colour separation in log exposure, neutral for greys.
    const double xw = dot(kLuma, x);
    for (double& v : x) v = xw + p_.satIn * (v - xw);
    Triple m;
    for (int c = 0; c < 3; ++c) m[c] = 0.5 * (1 + std::tanh(x[c] / p_.iiWidth));
    const double mean = (m[0] + m[1] + m[2]) / 3;
    // Channels above the mean gain and those below lose, with the changes summing to zero; equal
    // channels stay as they are.
    for (int c = 0; c < 3; ++c) x[c] += p_.ii * (m[c] - mean);
  }
  // 1.4.3 Characteristic curves.
  Triple d;
  const bool positive = p_.kind == Kind::Reversal;
  for (int c = 0; c < 3; ++c) {
    // Reversal density falls as exposure grows, while negative density rises and is turned round
    // by the print.
    d[c] = positive ? p_.R * (1 - rise(x[c] + offset_[c], p_.gamma[c], p_.xt, p_.st, p_.ss, p_.R))
                    : p_.R * rise(x[c], p_.gamma[c], p_.xt, p_.st, p_.ss, p_.R);
  }
  if (p_.silver != 0) {
    const double mean = (d[0] + d[1] + d[2]) / 3;
    // Adds the same density to each channel, which deepens the picture and weakens its colours.
    // Three densities of 1 with silver 0.5 become 1.5.
    for (double& v : d) v += p_.silver * mean;
  }
  // 1.4.4 Print on paper, or view the positive directly.
  Triple out;
  if (!positive) {
    const double rp = p_.pmax - 0.08;
    Triple P;
    // A dense negative passes less light, so it prints lighter.
    for (int c = 0; c < 3; ++c) P[c] = rp * rise(printerLight_[c] - d[c], p_.pg, 0, p_.pst, p_.pss, rp);
    if (normalisedU_) P = times(*normalisedU_, P);
    for (int c = 0; c < 3; ++c) out[c] = std::pow(10.0, -P[c]);
  } else {
    if (normalisedU_) d = times(*normalisedU_, d);
    // Viewing flare lifts the blacks to fv / (1 + fv) while zero density still gives 1.
    for (int c = 0; c < 3; ++c) out[c] = (std::pow(10.0, -d[c]) + p_.fv) / (1 + p_.fv);
  }
  return out;
}

// Stops before balance(), so it shows the film's own response to grey, including any colour cast.
Triple FilmModel::responseToLinearGrey(double lin) const { return stagesToBalance({lin, lin, lin}); }

// 1.4.6: a channel value y through the inverse of its grey response, then the grey's luminance.
double FilmModel::balance(int c, double y) const {
  // The lookup relies on a response that rises with the grey level.
  const std::vector<double>& r = greyResponse_[c];
  double t;
  if (y <= r.front()) {
    // Below the darkest entry the value scales straight to zero, so 0 stays 0.
    t = greyLuminance_.front() * y / r.front();
  } else {
    std::size_t i = std::size_t(std::upper_bound(r.begin(), r.end(), y) - r.begin());
    if (i >= r.size()) i = r.size() - 1;  // above the top: extend the last segment
    const double f = (y - r[i - 1]) / (r[i] - r[i - 1]);
    t = greyLuminance_[i - 1] + f * (greyLuminance_[i] - greyLuminance_[i - 1]);
  }
  // At neutralize 1 every channel of a grey input gets the same luminance; at 0 the film's cast
  // remains.
  return p_.neutralize * t + (1 - p_.neutralize) * y;
}

Triple FilmModel::finish(Triple o) const {
  for (int c = 0; c < 3; ++c) o[c] = balance(c, o[c]);
  // 1.4.7 Desaturation only.
  {
    const double Y = std::clamp(dot(kLuma, o), 0.0, 1.0);
    const double s = std::min(p_.sat, 1.0);
    for (double& v : o) v = Y + s * (v - Y);
  }
  // 1.4.8 Tints (only ever removing light) and the paper white.
  if (p_.tint) {
    const double Y = std::max(dot(kLuma, o), 0.0);
    const double L = Y <= 0.008856 ? 903.3 * Y : 116 * std::cbrt(Y) - 16;
    const auto& t = *p_.tint;
    Triple gains;
    for (int c = 0; c < 3; ++c) {
      double v;
      if (L <= 20) v = t[0][c];
      else if (L <= 50) v = t[0][c] + (t[1][c] - t[0][c]) * (L - 20) / 30;
      else if (L <= 85) v = t[1][c] + (t[2][c] - t[1][c]) * (L - 50) / 35;
      else v = t[2][c];
      gains[c] = std::exp(v);
    }
    const double top = std::max({gains[0], gains[1], gains[2]});
    // Dividing by the largest gain makes it 1, so gains of 1.2, 1.0 and 0.9 become 1, 0.83 and
    // 0.75.
    for (int c = 0; c < 3; ++c) o[c] *= gains[c] / top;
  }
  for (int c = 0; c < 3; ++c) o[c] *= p_.white[c];
  // 1.4.9 Ageing: dyes fade, stain builds up.
  for (int c = 0; c < 3; ++c) {
    if (p_.fade[c] == 0 && p_.stain[c] == 0) continue;
    // Works on density, with a floor that keeps the logarithm finite. A value of 0.01 has density
    // 2; fade 0.1 makes it 1.8, or about 0.016.
    const double D = -std::log10(std::max(o[c], 1e-6)) * (1 - p_.fade[c]) + p_.stain[c];
    o[c] = std::pow(10.0, -D);
  }
  return o;
}

Triple FilmModel::apply(const Triple& srgb) const {
  const Triple lin{srgbDecode(srgb[0]), srgbDecode(srgb[1]), srgbDecode(srgb[2])};
  Triple o = finish(stagesToBalance(lin));
  // Values may pass 1 in between, since balance() extends beyond its table, so they are limited
  // only here.
  for (double& v : o) v = srgbEncode(std::clamp(v, 0.0, 1.0));
  return o;
}

}  // namespace filmgen
