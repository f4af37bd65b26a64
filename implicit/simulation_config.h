// A run of the implicit solver made ready by the set-up: the well it belongs
// to, the mesh with its element properties, the speed, the pump and drag
// values and the surface motion as splines over one cycle. The time stepping
// only reads it.
#pragma once

#include <cstdint>
#include <vector>

#include "implicit/rod_elements.h"
#include "implicit/survey_mesh.h"
#include "implicit/well_data.h"

namespace mxc {

// Why the set-up could not make a run ready.
enum SetupStatus : int32_t {
  kSetupOk = 0,
  kSetupNoRods = 1,           // no taper, or a taper without positive length or cross-section
  kSetupBadSpeed = 2,         // the speed gives no cycle the time step can resolve
  kSetupNoUnitGeometry = 3,   // the unit's kinematics are undefined (track without sprockets, ...)
  kSetupMeshFailed = 4,
  kSetupNoPlunger = 5,        // a plunger diameter that is not positive
};

struct SimulationConfig {
  const WellData* well = nullptr;  // must outlive the configuration
  SurveyMesh mesh;
  RodElementParams rodParams;
  double spm = 0.0;
  int32_t cycleCount = 4;
  double fillage = 1.0;
  double deadVolume = 1.0;   // in3
  double gasExponent = 1.27;
  int32_t inertiaDisabled = -1;  // 0: fluid inertia on
  double prDragForce = 0.0;
  double prDragC0 = 0.0;
  double prDragC1 = 0.0;
  double prDragC2 = 0.0;
  double pumpDragUp = 0.0;
  double pumpDragDown = 0.0;
  double pumpDragUpSqrt = 1.0;
  double pumpDragDownSqrt = 1.0;
  double pumpDragUpLinear = 0.0;
  double pumpDragUpQuadratic = 0.0;
  double pumpDragDownLinear = 0.0;
  double pumpDragDownQuadratic = 0.0;
  double motionPeriod = 0.0;  // spline abscissa of one cycle
  int32_t knotCount = 0;
  // Indexed from 1, knotCount knots.
  std::vector<double> motionAngle;
  std::vector<double> motionPosition;      // in
  std::vector<double> motionTorqueFactor;  // in
  std::vector<double> motionPositionD2;
  std::vector<double> motionTorqueFactorD2;
  bool saveIntermediateCards = false;
  bool useFourierMotion = false;
  std::vector<double> fourierA;  // in, term 0 twice the mean
  std::vector<double> fourierB;
  int32_t setupStatus = kSetupOk;
};

}  // namespace mxc
