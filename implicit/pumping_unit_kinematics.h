// The implicit solver's own pumping-unit model: the geometry record, the
// built-in table of unit geometries, the linkage constants for a speed, the
// stroke, and the polished-rod position, velocity, acceleration and torque
// factor at any crank angle (or track phase) for four-bar beam units, the
// slider-crank unit and long-stroke track units. Positions are inches above
// the bottom of the stroke for every kind of unit. Independent of the
// engine's pumping-unit object; the set-up decides which angles to sample.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mxc {

// Unit type codes.
enum UnitType : int32_t {
  kUnitBeam = 1,         // four-bar beam unit ('C', 'A' and any unlisted letter)
  kUnitBeamM = 5,        // four-bar beam unit, 'M' crank mapping
  kUnitBeamR = 6,        // four-bar beam unit, 'R' crank mapping
  kUnitLongStroke = 7,   // long-stroke track unit ('X')
  kUnitSliderCrank = 9,  // slider-crank unit
  kUnitTrackH = 10,      // track unit ('H')
  kUnitTrack = 12,       // track unit
};

bool is_track_unit(int type);      // 7, 10, 12
bool is_four_bar_unit(int type);   // every type but the track units and 9

// Lengths in inches.
struct PumpingUnitData {
  int32_t type = kUnitBeam;
  double A = 0.0;  // beam arm, bearing to polished rod
  double C = 0.0;  // beam arm, bearing to pitman
  double I = 0.0;  // horizontal distance crank shaft to bearing
  double K = 0.0;  // straight distance crank shaft to bearing
  double P = 0.0;  // pitman length (track units: link length, < 1 for none)
  double R = 0.0;  // crank radius in use
  double S = 0.0;  // carried, not used by the kinematics
  double unbalance = 0.0;
  double reserved1 = 0.0;
  double structure = 0.0;
  double strokeLength = 0.0;  // <= 0: the linkage's own stroke
  double torque = 0.0;        // in-lb rating
  int32_t rotation = 1;       // +1 or -1
  int32_t crankHoleIndex = 1; // 1-based, into crankRadii
  double phaseAngle = 0.0;    // degrees
  double trackLength = 0.0;   // track units: straight between sprocket centres
  double sprocketRadius = 0.0;
  double reserved2 = 0.0;
  std::vector<double> crankRadii;
};

// Linkage constants for one unit and speed.
struct KinematicState {
  double psi;          // rad, asin(I/K)
  double chi1;         // rad, beam angle at one end of the stroke
  double chi2;         // rad, at the other end
  double chiRange;
  double torqueScale;  // A R / C, in
  double slideStroke;  // ft, slider-crank only
  double kSquared, rSquared, cSquared, pSquared;
  double kr, twoP, twoC, twoK, twoCK, twoKR;
  double omega;          // rad/s (track units: phase per second)
  double straightAngle;  // track units: trackLength / sprocketRadius
  double cycleLength;    // track units: phase of one cycle
  double segment1, segment2, segment3, segment4;  // track phase limits
  double linkAngle;
  double topRef;
  double bottomRef;
  double topLimit;
  double reserved;
};

struct KinematicPoint {
  double position;      // in above the bottom of the stroke
  double velocity;      // ft/s, upward positive
  double acceleration;  // ft/s2 (four-bar units; 0 for the others)
  double torqueFactor;  // in of polished-rod travel per radian
};

// Copies the geometry of a built-in unit (the code also matched in upper
// case) and picks the crank radius of crankHoleIndex (the first hole when the
// index is out of range). false, unit unchanged, for an unknown code.
bool lookup_pu_geometry(const std::string& code, PumpingUnitData& unit);

// Whether the geometry gives a defined motion: positive finite linkage lengths
// with the crank shorter than the crank-to-bearing distance (four-bar and
// slider-crank), a positive sprocket radius and a track length >= 0 (track
// units). Kinematics of a unit that fails are all zero.
bool unit_geometry_valid(const PumpingUnitData& unit);

KinematicState compute_kinematic_constants(const PumpingUnitData& unit, double spm);
// The linkage's own stroke, in: track 2 sprocketRadius + trackLength,
// slider-crank 2 R, four-bar A x chiRange.
double compute_kinematic_stroke(const PumpingUnitData& unit, const KinematicState& ks);
// The polished rod at a crank angle (rad; track units: phase in
// [0, cycleLength]).
KinematicPoint compute_kinematics(double angle, const PumpingUnitData& unit, const KinematicState& ks, double spm);

}  // namespace mxc
