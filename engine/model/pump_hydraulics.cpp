// Closed-form pump hydraulics of the engine object: the fluid load on the
// plunger (Fo) and the net lift it implies, pump intake and discharge
// pressures, plunger slippage, pump displacement and a per-step chamber
// pressure model. The pure formulas take every value as an argument; the
// engine-bound ones read one configuration's well (PRED for Fo and the two
// pressures, MEAS for what follows from a given Fo). Nothing here marks runs
// or keeps state; the parameter setter stores what it needs.
//
// Units: ft, psi, in, lb.
#include <algorithm>
#include <cmath>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/model/physical_constants.h"

namespace {

using phys::kWaterGradientPsiPerFt;
constexpr double kPi = 3.141592653589793;
constexpr double kCubicInchesPerGallon = 231.0;

double plungerArea(double d) { return kPi / 4.0 * d * d; }  // in2

}  // namespace

double vorn::CalculateFo(double pumpDepth, double fluidLevel, double sg, double pTubing, double pCasing,
                         double plungerDia) {
  // The load is the discharge less the intake pressure on the plunger. A
  // fluid level at or below the pump leaves no liquid over the intake, only
  // the casing pressure, so the lift is the whole column and no more: the
  // same reading CalculatePumpIntakePressure makes of it.
  const double netLift = std::min(pumpDepth, fluidLevel);
  return (netLift * kWaterGradientPsiPerFt * sg + pTubing - pCasing) * plungerArea(plungerDia);
}

double vorn::CalculateNetLiftFromFo(double fo, double pumpDepth, double sg, double pTubing, double pCasing,
                                    double plungerDia) {
  if (!(sg > 0.0) || !(plungerDia > 0.0)) return 0.0;
  double netLift = (pCasing + fo / plungerArea(plungerDia) - pTubing) / (kWaterGradientPsiPerFt * sg);
  // Held within the well: never above the surface, never below the pump (a
  // NaN from a NaN input counts as no lift).
  if (!(netLift > 0.0)) netLift = 0.0;
  if (netLift > pumpDepth) netLift = pumpDepth;
  return netLift;
}

double vorn::CalculatePumpIntakePressure(double pumpDepth, double fluidLevel, double sg, double pCasing) {
  return (pumpDepth - std::min(pumpDepth, fluidLevel)) * kWaterGradientPsiPerFt * sg + pCasing;
}

double vorn::CalculatePumpDischargePressure(double pumpDepth, double sg, double pTubing) {
  return sg * kWaterGradientPsiPerFt * pumpDepth + pTubing;
}

double vorn::CalcSlippage(double spm, double plungerDia, double clearance, double plungerLen, double viscosity,
                          double dPressure) {
  if (plungerLen <= 0.0 || viscosity <= 0.0) {
    Logme("CalcSlippage: Invalid pl=%lf or lv=%lf", plungerLen, viscosity);
    return 0.0;
  }
  const double q = (0.14 * spm + 1.0) * 453.0 * plungerDia * dPressure * std::pow(clearance, 1.52) / plungerLen /
                   viscosity;
  if (std::isnan(q)) {
    Logme("Invalid Slippage value spm:%lf, pdia:%lf, pc:%lf, pl:%lf, lv:%lf, dpsi:%lf", spm, plungerDia, clearance,
          plungerLen, viscosity, dPressure);
    return 0.0;
  }
  return q;
}

double vorn::CalcSlippageForTimeStep(double dt, double travel, double plungerDia, double clearance,
                                     double plungerLen, double viscosity, double dPressure) {
  if (travel <= 0.0 || plungerLen <= 0.0 || viscosity <= 0.0 || dt <= 0.0) return 0.0;
  // Pressure-driven leak (cubic in the clearance) plus the film the moving
  // plunger drags along.
  const double rate = 9403.865625 * plungerDia * dPressure * clearance * clearance * clearance /
                          (plungerLen * viscosity) +
                      (travel / dt) * 4.711758333333333 * plungerDia * clearance;
  if (std::isnan(rate) || rate < 0.0) {
    Logme(
        "Invalid Slippage rate in CalcSlippageForTimeStep dt:%lf, plungertravel:%lf, pdia:%lf, pc:%lf, pl:%lf, "
        "lv:%lf, dpsi:%lf",
        dt, travel, plungerDia, clearance, plungerLen, viscosity, dPressure);
    return 0.0;
  }
  return rate * dt;
}

double vorn::CalcDailyProduction(double spm, double plungerDia, double pumpStroke) {
  // pi/4 d2 S in3 per stroke x spm x 1440 min/day / 9702 in3/bbl.
  return 0.1166 * pumpStroke * spm * plungerDia * plungerDia;
}

double vorn::CalcGallonsPerStroke(double, double plungerDia, double pumpStroke) {
  // The plunger's swept volume, the same volume CalcDailyProduction counts.
  return plungerArea(plungerDia) * pumpStroke / kCubicInchesPerGallon;
}

double vorn::CalculatePumpChamberPressure(double u, double uPrev, double plungerAreaFt2, double plungerDia,
                                          double plungerLen, double clearance, double viscosity, double fillage,
                                          double exponent, double pip, double pdp, double spm, PumpStates state) {
  const double dS = -12.0 * (u - uPrev);  // in, upwards positive
  const double dP = std::max(0.0, pdp - pip);
  double volume = dS * plungerAreaFt2 * phys::kIn2PerFt2;  // in3
  double pressure = pip;
  bool lifting = false;
  if (clearance > 0.0 && plungerLen > 0.0 && viscosity > 0.0 && dP > 0.0) {
    const double q = CalcSlippage(spm, plungerDia, clearance, plungerLen, viscosity, dP);
    if (state == Lifting) {
      pressure = q > 0.0 ? pdp * std::max(0.9, 1.0 - 0.001 * q) : pdp;
      lifting = true;
    } else {
      volume = std::max(0.0, volume - q * (60.0 / spm) / 60.0);
    }
  } else {
    volume = std::max(0.0, volume);
    if (state == Lifting) {
      pressure = pdp;
      lifting = true;
    }
  }
  if (!lifting) {
    const double b = plungerAreaFt2 * phys::kIn2PerFt2 * 12.0;
    const bool compressible = fillage < 1.0 && exponent > 0.0;
    if (state == Loading && dS > 0.0) {
      const double r = b > 0.0 ? std::fmax(1.0, 1.0 + volume / ((1.0 - fillage) * b)) : 1.0;
      pressure = compressible ? pip * std::pow(r, exponent) : pip + std::min(1.0, dS / 12.0) * dP;
    } else if (state == Unloading && dS < 0.0) {
      const double r = b > 0.0 ? std::fmax(0.1, 1.0 - std::fabs(volume) / (b * fillage)) : 1.0;
      pressure = compressible ? pdp * std::pow(r, exponent) : pdp - std::min(1.0, std::fabs(dS) / 12.0) * dP;
    } else if (state == Unloading) {
      pressure = pdp;
    } else {
      pressure = pip;
    }
  }
  return std::min(1.5 * pdp, std::max(pip, std::max(0.0, pressure)));
}

// Pump depth and fluid level are depths along the hole; a column of liquid
// weighs by its height.
double vorn::CalculateFo() const {
  const WaveConfig& c = predConfig;
  return CalculateFo(TrueVerticalDepth(c.GetPumpDepth()), TrueVerticalDepth(c.fluidLevel), c.sgFluid,
                     c.pressureTubing, c.pressureCasing, c.plungerDia);
}

double vorn::FluidLoadOf(const WaveParams_t& p) const {
  return CalculateFo(TrueVerticalDepth(p.predPumpDepth), TrueVerticalDepth(p.predFluidLevel), p.predSgFluid,
                     p.predPressureTubing, p.predPressureCasing, p.predPlungerDia);
}

double vorn::CalculatePumpIntakePressure() const {
  const WaveConfig& c = predConfig;
  return CalculatePumpIntakePressure(TrueVerticalDepth(c.GetPumpDepth()), TrueVerticalDepth(c.fluidLevel), c.sgFluid,
                                     c.pressureCasing);
}

double vorn::CalculatePumpDischargePressure() const {
  const WaveConfig& c = predConfig;
  return CalculatePumpDischargePressure(TrueVerticalDepth(c.GetPumpDepth()), c.sgFluid, c.pressureTubing);
}

// The net lift a pressure implies is a height: it is held within the pump's
// vertical depth, and the fluid over the pump and the intake pressure follow
// from the same height.
double vorn::CalculateNetLiftFromFo(double fo) const {
  const WaveConfig& c = measConfig;
  return CalculateNetLiftFromFo(fo, TrueVerticalDepth(c.GetPumpDepth()), c.sgFluid, c.pressureTubing,
                                c.pressureCasing, c.plungerDia);
}

double vorn::CalculateFOPFromFo(double fo) const {
  return TrueVerticalDepth(measConfig.GetPumpDepth()) - CalculateNetLiftFromFo(fo);
}

double vorn::CalculatePIPFromFo(double fo) const {
  const WaveConfig& c = measConfig;
  return CalculatePumpIntakePressure(TrueVerticalDepth(c.GetPumpDepth()), CalculateNetLiftFromFo(fo), c.sgFluid,
                                     c.pressureCasing);
}

double vorn::FullColumnFo(const WaveConfig& c) const {
  const double pump = TrueVerticalDepth(c.GetPumpDepth());
  return CalculateFo(pump, pump, c.sgFluid, c.pressureTubing, c.pressureCasing, c.plungerDia);
}

double vorn::PumpLiftPressure(const WaveConfig& c) const {
  const double pump = TrueVerticalDepth(c.GetPumpDepth());
  return CalculatePumpDischargePressure(pump, c.sgFluid, c.pressureTubing) -
         CalculatePumpIntakePressure(pump, TrueVerticalDepth(c.fluidLevel), c.sgFluid, c.pressureCasing);
}

void vorn::UpdateStoredHydraulics() {
  foCalculated = CalculateFo();
  pip = CalculatePumpIntakePressure();
  pdp = CalculatePumpDischargePressure();
}
