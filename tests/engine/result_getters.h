// Every getter of what one analysis computes, through the exported interface,
// each called with output arrays far larger than any count and all left
// unwritten, so that a test can tell whether the getter handed anything out:
// for the sides 0 measured, 1 upscaled, 2 predicted and 3 pump friction, the
// pump card (and the surface card of the two sides whose surface card is a
// result), colours, velocity and chamber pressure and their 0..100 maps, rod
// loading, side loads, cards at depth and time slices, and the predicted
// drag. The surface cards of the measured and upscaled analyses are the
// runs' inputs and are not among them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vorn.h"

namespace resultgetters {

constexpr double kUnwritten = -7.25e77;
constexpr size_t kRoom = 200000;  // more than any count

// Five output arrays, each far larger than any count, all unwritten.
struct Outputs {
  std::vector<double> v[5];
  Outputs() {
    for (auto& a : v) a.assign(kRoom, kUnwritten);
  }
  double* operator[](int i) { return v[i].data(); }
  bool untouched() const {
    for (const auto& a : v)
      if (std::count(a.begin(), a.end(), kUnwritten) != static_cast<long>(kRoom)) return false;
    return true;
  }
};

struct Getter {
  std::string name;
  std::function<int(vorn_opaque*, Outputs&)> call;
};

inline std::vector<Getter> resultGetters(int s) {
  using Pair = int (*)(vorn_opaque*, double*, double*);
  using One = int (*)(vorn_opaque*, double*);
  using Colors = int (*)(vorn_opaque*, int32_t*);
  using Loading = int (*)(vorn_opaque*, double*, double*, double*, double*, double*);
  using Sides = int (*)(vorn_opaque*, double*, double*, double*);
  const Pair dyno[] = {nullptr, nullptr, GetPredDyno, GetPfricDyno};
  const Pair pump[] = {GetMeasuredPump, GetUpscaledPump, GetPredPump, GetPfricPump};
  const Colors colors[] = {GetMeasuredPumpColors, GetUpscaledPumpColors, GetPredPumpColors, GetPfricPumpColors};
  const One ones[4][4] = {
      {GetMeasuredPumpVelocity, GetMeasuredPumpVelocityNormalized, GetMeasuredPumpChamberPressure,
       GetMeasuredPumpChamberPressureNormalized},
      {GetUpscaledPumpVelocity, GetUpscaledPumpVelocityNormalized, GetUpscaledPumpChamberPressure,
       GetUpscaledPumpChamberPressureNormalized},
      {GetPredPumpVelocity, GetPredPumpVelocityNormalized, GetPredPumpChamberPressure,
       GetPredPumpChamberPressureNormalized},
      {GetPfricPumpVelocity, GetPfricPumpVelocityNormalized, GetPfricPumpChamberPressure,
       GetPfricPumpChamberPressureNormalized}};
  const Loading loading[] = {GetMeasuredRodLoading, GetUpscaledRodLoading, GetPredRodLoading, GetPfricRodLoading};
  const Sides sides[] = {GetMeasuredSideLoad, GetUpscaledSideLoad, GetPredSideLoad, GetPfricSideLoad};

  std::vector<Getter> g;
  if (dyno[s]) g.push_back({"surface card", [f = dyno[s]](vorn_opaque* h, Outputs& o) { return f(h, o[0], o[1]); }});
  g.push_back({"pump card", [f = pump[s]](vorn_opaque* h, Outputs& o) { return f(h, o[0], o[1]); }});
  g.push_back({"colours", [f = colors[s]](vorn_opaque* h, Outputs& o) {
                 return f(h, reinterpret_cast<int32_t*>(o[0]));
               }});
  for (int k = 0; k < 4; ++k)
    g.push_back({"velocity or pressure " + std::to_string(k),
                 [f = ones[s][k]](vorn_opaque* h, Outputs& o) { return f(h, o[0]); }});
  g.push_back({"rod loading",
               [f = loading[s]](vorn_opaque* h, Outputs& o) { return f(h, o[0], o[1], o[2], o[3], o[4]); }});
  g.push_back({"side loads", [f = sides[s]](vorn_opaque* h, Outputs& o) { return f(h, o[0], o[1], o[2]); }});
  for (int row : {0, 1, 5})
    g.push_back({"card at row " + std::to_string(row), [row, s](vorn_opaque* h, Outputs& o) {
                   return GetIntermediateCard(h, row, s + 1, o[0], o[1]);
                 }});
  g.push_back({"time slice", [s](vorn_opaque* h, Outputs& o) {
                 return GetIntermediateTimeSlice(h, 0, s + 1, o[0], o[1]);
               }});
  if (s == 2) {
    g.push_back({"pump drag", [](vorn_opaque* h, Outputs& o) { return GetPredPumpDragForce(h, o[0]); }});
    g.push_back({"rod drag", [](vorn_opaque* h, Outputs& o) { return GetPredRodDragForce(h, o[0]); }});
    g.push_back({"drag profile", [](vorn_opaque* h, Outputs& o) { return GetPredDragProfile(h, o[0], o[1]); }});
  }
  return g;
}

}  // namespace resultgetters
