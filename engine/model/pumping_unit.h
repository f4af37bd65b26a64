// The surface pumping unit of an engine object: geometry and ratings, the
// polished-rod motion over a stroke, the torque factor, the counterbalance
// moment and torque, the stroke length and the permissible-load envelope.
// Beam units ('C', 'R', 'M', 'A') run through four-bar kinematics; the
// long-stroke belt unit ('X') and the hydraulic unit ('H') have motions of
// their own. Angles are radians unless a name says degrees; lengths inches,
// loads lb, torques in-lb. The engine's setters and the exports live in the
// engine object; the catalogue of commercial units is a separate concern.
#pragma once

#include <cstddef>

#include "vorn.h"

// The type letter held in PuApi_t::type.
enum PuType : char {
  TypeC = 'C',  // conventional beam unit (the default)
  TypeR = 'R',  // reverse-geometry beam unit with phased cranks
  TypeM = 'M',  // Mark-style beam unit (pivot at the rear)
  TypeA = 'A',  // air-balanced beam unit
  TypeH = 'H',  // hydraulic unit
  TypeX = 'X',  // long-stroke belt unit
};

// Beam angle psi between the pivot-to-crank line and the beam's pitman arm,
// and J, the distance from the beam pivot to the crank pin.
struct PuPositionParams {
  double psi;
  double J;
};

// One crank angle's linkage angles and torque factor TF (in of polished-rod
// travel per radian of crank; TF = d(position)/d(theta) for rotate +1).
struct PuTorqueParams {
  double alpha;
  double beta;
  double psi;
  double J;
  double TF;
  double thetaRadians;
};

// A belt unit's carriage at one point of the belt's travel.
struct RotaflexPoint {
  double position;      // in above the bottom of the stroke
  double arm;           // in, lever of the chain on the drive sprocket
  double acceleration;  // in/s^2
};

class PuObj : public PuApi_t {
 public:
  PuObj();
  ~PuObj() = default;

  // Zeroes everything after strokeLength: the derived values and the belt
  // and hydraulic inputs.
  void ResetDefaults();
  // Derives the crank offset, cached squares, beam angles at both ends of the
  // stroke, the torque factor at 90 degrees, the counterbalance moment and
  // the stroke from the head. Always 1.
  int RecalcParams();

  PuPositionParams CalcPositionParms(double theta) const;
  // Polished-rod position (in above the bottom) at point i of a stroke of n
  // points with time step dt (s); the last two arguments are not used.
  double CalculateSurfacePositionFromTimeStep(int i, int n, double dt, double, double) const;
  PuTorqueParams CalcTorqueParams(double degrees) const;
  // The counterbalance moment (in-lb). Air-balanced units first derive cbe
  // and B from the cylinder values.
  double CalcCbeM();
  // The counterbalance effect and structural unbalance (lb) a head leads
  // to: an air-balanced unit's from its cylinder values, any other unit's as
  // given.
  static void Balance(const PuApi_t& api, double& cbe, double& unbalance);
  double CalcCbeTorque(double theta) const;
  double CalcStrokeLength() const;

  // Fills the permissible-load envelope; never writes past count entries.
  // Beam units fill at most 72 points and set the rest to NaN; the
  // envelope's own points are the first EnvelopePointCount(count).
  int GetPermissibleLoads(double spm, double* position, double* load, size_t count) const;
  size_t EnvelopePointCount(size_t count) const;
  int CalcPermissibleLoadBeam(double* position, double* load, size_t count) const;
  int CalcPermissibleLoadHydraulic(double* position, double* load, size_t count) const;
  int CalcPermissibleLoadRotaflex(double spm, double* position, double* load, size_t count) const;
  // The belt unit's carriage at belt angle a (radians of sprocket travel,
  // 0..beltCycleAngle) for a speed of spm strokes/min.
  RotaflexPoint CalcRotaflexPosition(double a, double spm) const;

  // Held for the design files; the kinematics never read them.
  char unitId[32];
  int32_t crankHoleIndex;
  char inputMode;

  double strokeLength;  // in

  // Belt-unit geometry (in) and load-envelope terms (lb).
  double sprocketRadius;
  double sprocketDistance;
  double beltLoadOffset1;
  double beltLoadOffset2;
  double beltLoadTaper;
  // Hydraulic stroke timing, s; all zero lets the stroke split evenly into
  // an up and a down half of the cycle.
  double hydUpTime;
  double hydDownTime;
  double hydHoldEndTime;
  double hydDownEndTime;

  // Derived by RecalcParams.
  double crankOffsetAngle;  // phi
  double cSquared;
  double kSquared;
  double pSquared;
  double rSquared;
  double twoCK;
  double psiBottom;
  double psiTop;
  double tauRadians;
  double cbMoment;        // in-lb
  double torqueFactor90;  // in
  double beltLength;      // in
  double beltCycleAngle;  // radians of sprocket travel per stroke cycle
  double beltStroke;      // in

  bool isBeam() const;        // 'C', 'R', 'M', 'A': four-bar kinematics
  bool isClassThree() const;  // 'M' and 'A': pivot at the rear

 private:
  double beamPosition(double theta) const;
  double hydraulicPosition(double t, double cycle) const;
};

// Turns every load above maxLoad or below minLoad into quiet NaN when both
// bounds are finite; otherwise leaves the loads alone.
void maskLoadsOutside(double* load, int count, double minLoad, double maxLoad);
