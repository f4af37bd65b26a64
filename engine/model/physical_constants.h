// Physical constants and unit factors of the well model, oilfield units (ft,
// in, lb, psi, s). Each is written here once; the model, the solvers and the
// calculators all read these, so a diagnosed and a predicted card rest on the
// same water and the same gravity.
#pragma once

namespace phys {

constexpr double kGravityFtPerS2 = 32.1739;
constexpr double kInvGravityS2PerFt = 0.031081093681524462;  // 1 / 32.1739
// Pressure of a foot of fresh water; times the fluid's specific gravity it
// gives the gradient of the produced fluid.
constexpr double kWaterGradientPsiPerFt = 0.433;
constexpr double kWaterDensityLbPerFt3 = 62.4;
constexpr double kIn2PerFt2 = 144.0;
// 144 in2/ft2 x g: an area in in2 times a density in lb/ft3 over this is a
// mass per foot in slug/ft (kept at the rounding the grid has always used).
constexpr double kSlugFactor = 4633.0416;

}  // namespace phys
