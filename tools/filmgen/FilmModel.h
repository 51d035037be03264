#pragma once
// The film model: a film's parameters to the output colour of any input colour, built
// from characteristic curves (toe, straight line, shoulder), a print or viewing stage,
// dye impurities, grey balance, tints and ageing. Everything is smooth and per-channel
// monotone, in double precision, so the tables made from it carry no bands or folds.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace filmgen {

using Triple = std::array<double, 3>;
using Matrix = std::array<Triple, 3>;  // rows: measured R, G, B; columns: dyes C, M, Y

enum class Kind { Negative, Reversal, BlackAndWhite };

struct FilmParameters {
  Kind kind = Kind::Negative;
  double a = 1.4, h = 0.6, xk = 0.3, iiWidth = 0.5, ev = 0;
  Triple wb{1, 1, 1};
  double flare = 0.002, satIn = 1, ii = 0;
  Triple speed{0, 0, 0};
  double R = 2.4;
  Triple gamma{0.6, 0.6, 0.6};
  double xt = -1.2, st = 0.25, ss = 0.4, silver = 0;
  double pg = 2.4, pmax = 2.3, pst = 0.12, pss = 0.3;
  std::optional<Matrix> U;
  double fv = 0.003, ymid = 0.18, neutralize = 1, sat = 1;
  std::optional<std::array<Triple, 3>> tint;  // at L* 20, 50, 85
  Triple white{1, 1, 1}, fade{0, 0, 0}, stain{0, 0, 0};
  Triple bw{0.2126, 0.7152, 0.0722}, filt{1, 1, 1};
};

// A film ready to evaluate: printer lights / offsets solved and the grey-balance tables built.
class FilmModel {
 public:
  explicit FilmModel(const FilmParameters& p);
  // sRGB-encoded input in [0, 1] to sRGB-encoded output in [0, 1] (not yet rounded).
  Triple apply(const Triple& srgb) const;
  // Linear output before grey balance, for grey inputs of linear value `lin`.
  Triple responseToLinearGrey(double lin) const;

 private:
  Triple stagesToBalance(const Triple& linear) const;  // 1.4.1 to 1.4.5
  Triple finish(Triple out) const;                      // 1.4.6 to 1.4.9
  double balance(int channel, double y) const;

  FilmParameters p_;
  Triple printerLight_{0, 0, 0}, offset_{0, 0, 0};
  std::optional<Matrix> normalisedU_;
  std::array<std::vector<double>, 3> greyResponse_;  // r_c(v) at v = i/1024
  std::vector<double> greyLuminance_;                 // N(v)
};

// The helpers of the characteristic curve.
double softplus(double u, double s);
double softmin(double d, double R, double s);
double rise(double x, double gamma, double xt, double st, double ss, double R);

double srgbDecode(double v);
double srgbEncode(double l);

}  // namespace filmgen
