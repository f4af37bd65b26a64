// Rod grades of the implicit solver: the integer grade code of a grade key,
// what kind of rod a code stands for, and the material values by code (density,
// modulus, tensile strength) and by code and diameter (weight per foot, axial
// stiffness). Pure functions over built-in constants; which taper gets which
// value is the set-up's business.
#pragma once

#include <string>

namespace mxc {

// The code of a grade key (exact, case-sensitive); 0 for a key not known.
int grade_string_to_code(const std::string& key);

bool is_steel(int code);          // 4097..4200
bool is_sinker_bar(int code);     // 8193..8310
bool is_fiberglass(int code);     // 16385..16391 and 16398
bool is_vectorrod(int code);      // 16389 (also fiberglass)
bool is_megalex(int code);        // 16393, a composite rod of its own density
bool is_carbon_fiber(int code);   // 28672..28673

double rod_density_from_grade(int code);                   // lb/ft3
double lookup_modulus(int code);                           // psi
double lookup_rod_weight(double diameterIn, int code);     // lb/ft
// Fiberglass: the modulus (psi); every other rod: modulus x area, lb.
double lookup_elasticity(double diameterIn, int code);
double lookup_tensile_strength(int code);                  // psi

}  // namespace mxc
