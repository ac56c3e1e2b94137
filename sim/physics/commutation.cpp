#include "physics/commutation.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace kelvane::sim {

double commutationAngle(double phaseRegister, double ix70, double ix71) {
  if (ix71 == 0) return 0.0;
  const double cycles = ix70 * phaseRegister / ix71;
  return 2.0 * std::numbers::pi * (cycles - std::floor(cycles));
}

PhaseOutputs commutate(double torque, double magnetizing, double angleRad, double ix72) {
  // The current vector in the controller's frame: torque along the angle, magnetizing a quarter cycle behind.
  const std::complex<double> vector = std::polar(1.0, angleRad) * std::complex<double>(torque, -magnetizing);
  const double shift = 2.0 * std::numbers::pi * ix72 / 256.0;
  return {vector.real(), (vector * std::polar(1.0, shift)).real()};
}

}  // namespace kelvane::sim
