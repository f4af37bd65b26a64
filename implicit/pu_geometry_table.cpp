// The solver's built-in table of ten beam-unit geometries keyed by unit code,
// and the lookup that copies a row into a unit. The table is built once on
// first use (a function-local static, so the initialisation is thread-safe)
// and only read afterwards. Lengths in inches, torque in in-lb.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "implicit/pumping_unit_kinematics.h"

namespace mxc {

namespace {

struct PURecord {
  int32_t type;
  double A, C, I, K, P;
  double R1, R2, R3, R4, R5;  // crank radii of the holes, 0 for none
  double unbalance;
  double torque;
  double structure;
  int32_t count;  // carried with the row, not read by the lookup
  double phaseAngle;
};

const std::map<std::string, PURecord>& pu_geometry_table() {
  static const std::map<std::string, PURecord> table = {
      {"CL18", {1, 180.0, 120.079, 120.0, 191.31, 144.5, 47.0, 41.0, 35.0, 0, 0, -520.0, 640000.0, -520.0, 4, 0}},
      {"CL38", {1, 155.0, 111.091, 111.0, 177.1, 133.5, 42.0, 36.0, 30.0, 0, 0, -120.0, 640000.0, -120.0, 4, 0}},
      {"CL51", {1, 129.0, 111.09, 111.0, 175.55, 132.0, 42.0, 36.0, 30.0, 0, 0, 550.0, 456000.0, 550.0, 4, 0}},
      {"CL2", {1, 210.0, 120.026, 120.0, 212.191, 172.5, 53.0, 47.0, 41.0, 0, 0, -1800.0, 1280000.0, -1800.0, 4, 0}},
      {"CL14", {1, 180.0, 120.026, 120.0, 192.88, 148.5, 47.0, 41.0, 35.0, 0, 0, -650.0, 912000.0, -650.0, 4, 0}},
      {"CL56", {1, 129.0, 96.08, 96.0, 151.34, 113.0, 37.0, 32.0, 27.0, 0, 0, 0.0, 228000.0, 0.0, 4, 0}},
      {"CAA41", {1, 132.0, 122.63, 132.0, 197.57, 147.0, 53.0, 46.0, 39.0, 0, 0, 0.0, 640000.0, 660.0, 3, 0}},
      {"CAA42", {1, 132.0, 122.63, 132.0, 197.57, 147.0, 53.0, 43.0, 33.0, 0, 0, 0.0, 640000.0, 660.0, 3, 0}},
      {"CAP17", {1, 132.0, 122.0, 132.0, 205.117, 159.0, 53.0, 46.0, 39.0, 0, 0, 0.0, 640000.0, 660.0, 3, 0}},
      {"CO24", {1, 94.25, 94.25, 100.8125, 143.28, 103.0, 36.0, 30.5, 25.0, 0, 0, 601.0, 160000.0, 601.0, 3, 0}},
  };
  return table;
}

}  // namespace

bool lookup_pu_geometry(const std::string& code, PumpingUnitData& unit) {
  const auto& table = pu_geometry_table();
  auto it = table.find(code);
  if (it == table.end()) {
    std::string upper = code;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    it = table.find(upper);
    if (it == table.end()) return false;
  }
  const PURecord& r = it->second;
  unit.type = r.type;
  unit.A = r.A;
  unit.C = r.C;
  unit.I = r.I;
  unit.K = r.K;
  unit.P = r.P;
  unit.unbalance = r.unbalance;
  unit.torque = r.torque;
  unit.structure = r.structure;
  unit.phaseAngle = r.phaseAngle;
  unit.crankRadii.clear();
  for (double radius : {r.R1, r.R2, r.R3, r.R4, r.R5}) {
    if (radius > 0.0) unit.crankRadii.push_back(radius);
  }
  const int holes = static_cast<int>(unit.crankRadii.size());
  if (unit.crankHoleIndex >= 1 && unit.crankHoleIndex <= holes) {
    unit.R = unit.crankRadii[unit.crankHoleIndex - 1];
  } else if (holes > 0) {
    unit.R = unit.crankRadii[0];
  }
  return true;
}

}  // namespace mxc
