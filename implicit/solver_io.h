// The implicit solver's one entry and its two flat records: what the engine
// hands over (well, rods, survey, unit, settings, surface motion) and what
// comes back (the recorded cycle's cards and series, the profiles along the
// string and the intermediate cards). The bridge in the engine fills the
// input and reads the output; the entry turns one into the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One rod taper.
struct MxcTaperInput {
  std::string grade;  // grade key, e.g. "api-d"
  double length = 0.0;           // ft
  double diameter = 0.0;         // in
  double weight = 0.0;           // lb/ft
  double modulus = 0.0;          // psi
  double density = 0.0;          // lb/ft3
  double tensileStrength = 0.0;  // psi, not read by the solver
};

// One survey station.
struct MxcSurveyInput {
  double measuredDepth = 0.0;  // ft
  double inclination = 0.0;    // degrees
  double azimuth = 0.0;        // degrees
};

struct MxcInputs {
  double pumpDepth = 0.0;       // ft
  double plungerDia = 0.0;      // in
  double plungerLen = 48.0;     // in
  double sgFluid = 1.0;
  double fluidLevel = 0.0;      // ft
  double pressureTubing = 0.0;  // psi
  double pressureCasing = 0.0;  // psi
  double anchorDepth = 0.0;     // ft, < 0 without an anchor
  double spm = 0.0;             // <= 0: the solver chooses
  double dampUp = 0.1;
  double dampDn = 0.1;
  double fillagePercent = 100.0;
  int32_t fillageMode = 1;      // 1 full pump, 3 fillagePercent applies
  double tubingInnerDiameter = 0.0;  // in
  double tubingOuterDiameter = 0.0;  // in
  double A = 0.0, C = 0.0, I = 0.0, K = 0.0, P = 0.0, R = 0.0;  // in, unit linkage
  double S = 0.0;
  double structure = 0.0;
  double torque = 0.0;          // in-lb
  int32_t rotate = 1;
  char type = 'C';              // unit letter
  int32_t crankHoleIndex = 1;
  std::vector<MxcTaperInput> tapers;
  std::vector<MxcSurveyInput> survey;
  bool saveIntermediateCards = false;
  int32_t fluidInertiaFlag = 0;    // 0 off, -1 on
  double fluidCompressibility = 0.0;  // 1/psi
  bool hydrostaticLoadsFlag = false;
  double frictionCoef = -1.0;
  double frictionCoefStatic = -1.0;
  double fo = 0.0;              // lb
  double gasExponent = 1.27;
  bool useMeasuredSurfaceMotion = false;
  std::vector<double> fourierA;  // in, the position series
  std::vector<double> fourierB;
  // Track units ('X'): the carriage's sprocket radius and the straight
  // between the sprocket centres, in.
  double trackLength = 0.0;
  double sprocketRadius = 0.0;
};

struct MxcOutputs {
  bool ok = false;
  int32_t iostat = 0;
  int32_t pointCount = 0;
  double resultMax = 0.0;  // lb, polished rod
  double resultMin = 0.0;
  std::vector<double> surfacePosition;  // in
  std::vector<double> surfaceLoad;      // lb
  std::vector<double> pumpPosition;     // in
  std::vector<double> pumpLoad;         // lb
  std::vector<double> pumpVelocity;     // ft/s
  std::vector<double> auxSeries;        // the motion's abscissa per point
  std::vector<double> depthLoadMax;     // lb per mesh node
  std::vector<double> depthLoadMin;
  std::vector<double> profileDepth;     // ft
  std::vector<double> profileVerticalDepth;  // ft
  std::vector<double> dragProfile;      // lb
  std::vector<double> sideLoad;         // lb
  std::vector<double> pumpChamberPressure;  // psi gauge
  std::vector<int32_t> pumpStates;      // 1, 2, 3 or 6 per point
  std::vector<double> pumpDragForce;    // lb
  std::vector<double> rodDragForce;     // lb
  int32_t cardCount = 0;
  int32_t cardPointCount = 0;
  std::vector<double> cardPositions;    // point-major: point p, depth c at p cardCount + c
  std::vector<double> cardLoads;
  // Why the set-up refused the run (mxc::SetupStatus); 0 when it did not.
  int32_t setupStatus = 0;
  double spm = 0.0;  // the speed the run used (chosen when none was given)
  // The recorded stroke repeated the one before it; false when the run
  // stopped at its cycle cap still changing from cycle to cycle: its
  // largest polished-rod load change from the cycle before, and the change
  // allowed (lb).
  bool settled = false;
  double cycleChange = 0.0;
  double cycleChangeAllowed = 0.0;
  int32_t cyclesRun = 0;
  int32_t elementCount = 0;  // the mesh the run used
  double timeStep = 0.0;     // s, its time step
  // Why a run the set-up accepted stopped (iostat not 0), in words for the
  // caller's log: where it stopped and what did not agree; empty otherwise.
  std::string failure;
};

// Runs the implicit solver; out.ok. Allocation failure passes through as
// std::bad_alloc.
bool mxc_run_experimental(const MxcInputs& in, MxcOutputs& out);
