/*
 * Builds the coefficients of the three-recursion Gaussian for one sigma. The rounded radius and
 * three cosine frequencies fix p, r and rho, and a 3x3 system solved by Cramer's rule gives each
 * recursion's weight beta. Each recursion's n2 and d1 follow from beta, together with their
 * expansion over four outputs for the blur across a row. For sigma 1.5 the radius is round(5.174)
 * = 5, so the frequencies are pi/10, 3pi/10 and pi/2.
 */
#include "metric/recursive_gaussian.h"

#include <array>
#include <cmath>

namespace pixmorph {
namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Each unknown is the determinant of `a` with that unknown's column replaced by `b`, divided by
// the determinant of `a` itself.
std::array<double, 3> solve(const Matrix3& a, const std::array<double, 3>& b) {
  // Cramer's rule: three unknowns, a well-conditioned system.
  const auto det = [](const Matrix3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double whole = det(a);
  std::array<double, 3> x{};
  for (int column = 0; column < 3; ++column) {
    Matrix3 replaced = a;
    for (int row = 0; row < 3; ++row) replaced[row][column] = b[row];
    x[column] = det(replaced) / whole;
  }
  return x;
}

}  // namespace

RecursiveGaussian RecursiveGaussian::withSigma(double sigma) {
  constexpr double kPi = 3.141592653589793238;
  // The paper's equation numbers in brackets.
  const double radius = std::round(3.2795 * sigma + 0.2546);  // (57)
  const double base = kPi / (2.0 * radius);
  const double omega[3] = {base, 3.0 * base, 5.0 * base};
  const double p[3] = {1.0 / std::tan(0.5 * omega[0]), -1.0 / std::tan(0.5 * omega[1]),
                       1.0 / std::tan(0.5 * omega[2])};  // (37)
  const double r[3] = {p[0] * p[0] / std::sin(omega[0]), -p[1] * p[1] / std::sin(omega[1]),
                       p[2] * p[2] / std::sin(omega[2])};  // (44)
  double rho[3];
  for (int k = 0; k < 3; ++k)
    rho[k] = std::exp(-0.5 * sigma * sigma * omega[k] * omega[k]) / radius;  // (50)
  const double d13 = p[0] * r[1] - r[0] * p[1];
  const double d35 = p[1] * r[2] - r[1] * p[2];
  const double d51 = p[2] * r[0] - r[2] * p[0];
  const double zeta15 = d35 / d13;  // (52)
  const double zeta35 = d51 / d13;
  const Matrix3 a = {{{p[0], p[1], p[2]}, {r[0], r[1], r[2]}, {zeta15, zeta35, 1.0}}};  // (56)
  // Read against the rows of `a`, the p-weighted betas sum to 1, the r-weighted betas sum to
  // radius² minus sigma², and the third row ties the betas to the rho values through zeta15 and
  // zeta35.
  const std::array<double, 3> gamma = {1.0, radius * radius - sigma * sigma,
                                       zeta15 * rho[0] + zeta35 * rho[1] + rho[2]};  // (55)
  const std::array<double, 3> beta = solve(a, gamma);                            // (53)

  RecursiveGaussian made;
  made.radius = static_cast<int>(radius);
  for (int k = 0; k < 3; ++k) {
    // With radius 5 and k = 2, omega is pi/2, so the cosine is taken at 6 * pi/2 = 3pi and equals
    // -1, which makes n2 equal to beta[2].
    const double n2 = -beta[k] * std::cos(omega[k] * (radius + 1.0));  // (33)
    const double d1 = -2.0 * std::cos(omega[k]);
    made.n2[k] = static_cast<float>(n2);
    made.d1[k] = static_cast<float>(d1);
    // y[l] = n2 * in[l] - d1 * y[l - 1] - y[l - 2], expanded for l = 0..3.
    const double d2 = d1 * d1;
    const double inputs[4] = {n2, -d1 * n2, d2 * n2 - n2, -d2 * d1 * n2 + 2.0 * d1 * n2};
    const double previous[4] = {-d1, d2 - 1.0, -d2 * d1 + 2.0 * d1, d2 * d2 - 3.0 * d2 + 1.0};
    const double beforePrevious[4] = {-1.0, d1, -d2 + 1.0, d2 * d1 - 2.0 * d1};
    for (int l = 0; l < 4; ++l) {
      made.inputs[k][l] = static_cast<float>(inputs[l]);
      made.previous[k][l] = static_cast<float>(previous[l]);
      made.beforePrevious[k][l] = static_cast<float>(beforePrevious[l]);
    }
  }
  return made;
}

}  // namespace pixmorph
