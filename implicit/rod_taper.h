// One rod taper as the implicit solver holds it: the input values of the
// section, its grade code, its running bottom depth and the damping and
// friction coefficients the set-up gives it. The mesh builder and the element
// properties read it; the set-up fills it.
#pragma once

#include <cstdint>
#include <string>

namespace mxc {

struct RodTaper {
  int32_t gradeCode = 0;   // from the grade key, 0 when unknown
  std::string gradeName;
  double bottomDepth = 0.0;  // ft, sum of the lengths down to this taper's end
  double length = 0.0;       // ft
  double diameter = 0.0;     // in
  double area = 0.0;         // in2
  double modulus = 0.0;      // psi; <= 0 takes the grade's
  double density = 0.0;      // lb/ft3; <= 0 takes the grade's
  double weight = 0.0;       // lb/ft in air
  double dampUp = 0.0;       // dimensionless damping factors
  double dampDown = 0.0;
  double frictionCoef = 0.0;        // sliding, >= 0
  double frictionCoefStatic = 0.0;  // static, >= 0
};

// The taper's modulus and density, or its grade's where the taper gives
// none (zero, negative or not a number).
double taper_modulus(const RodTaper& t);
double taper_density(const RodTaper& t);

}  // namespace mxc
