// Material fallbacks of a taper: a taper without its own modulus or density
// takes its grade's, so that no wave speed or stiffness is built from zero.
#include "implicit/rod_taper.h"

#include <cmath>

#include "implicit/rod_grades.h"

namespace mxc {

double taper_modulus(const RodTaper& t) {
  return std::isfinite(t.modulus) && t.modulus > 0.0 ? t.modulus : lookup_modulus(t.gradeCode);
}

double taper_density(const RodTaper& t) {
  return std::isfinite(t.density) && t.density > 0.0 ? t.density : rod_density_from_grade(t.gradeCode);
}

}  // namespace mxc
