// One wave-equation analysis: its inputs (speed, damping, fluid, pump,
// pressures, rod string, tubing), its finite-difference grid, the per-point
// results of one pump stroke, the profiles along the string and the optional
// intermediate cards. The engine object holds four of them. This file gives
// the record, its simple setters and queries and its array management; the
// grid builder and the solvers fill the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/model/grid_node.h"
#include "engine/model/intermediate_cards.h"
#include "engine/model/rod_string.h"
#include "engine/model/tubing.h"
#include "vorn.h"

class WaveConfig {
 public:
  WaveConfig(const char* name, bool isDiagnostic);
  ~WaveConfig();
  WaveConfig(const WaveConfig&) = delete;
  WaveConfig& operator=(const WaveConfig&) = delete;

  // Takes a finite spm > 0 with its period 60/spm, marks the time step and
  // grid stale and returns 1; any other value is refused (logged, 0) and the
  // held speed and period stay.
  int SetSpm(double spm);
  // The speed (strokes/min) and period (s) of the run the results hold: the
  // implicit solver's own choice when it ran without a speed given, else
  // the speed set.
  double RunSpm() const { return implicitSpm > 0.0 ? implicitSpm : spm; }
  double RunPeriod() const { return implicitSpm > 0.0 ? 60.0 / implicitSpm : period; }
  int SetDampingFactors(double up, double dn);
  // Stores the point count and marks the time step and grid stale; the
  // arrays are left alone (ClearAndReallocArrays resizes them).
  int SetPointCount(int n);

  double GetPressureAtDepth(double depth) const;                   // psi
  double GetBuoyancyForceAtDepth(double depth, double area) const;  // lb for area in in2
  // What the fluid's pressure takes off the axial load at grid point `point`
  // (1..feaNodeCount, the lower end of node point-1's element), lb: the
  // pressure at that point's vertical depth on the area of `strained`, the
  // element whose strain gives the load there. 0 at the surface, where the
  // polished rod stands in the wellhead, and off the grid.
  double GetHydrostaticLoadAtPoint(int point, const FiniteElementNode& strained) const;

  bool HasValidArrays() const;
  bool HasValidFeaNodes() const;
  bool HasValidTaper() const;
  bool HasValidTubing() const;
  bool HasAllFieldsSet() const;
  bool HasValidRodLoadingArrays() const;

  FiniteElementNode* GetFeaNodePump() const;  // the last node, null without a grid
  TaperObj* GetTaperObj() const;              // null (with a warning) without a rod string
  TubingObj* GetTubingObj() const;            // warns when the tubing has no sections
  TaperItem* GetTaperArray() const;
  TubingItem* GetTubingArray() const;
  double GetRwf() const;  // lb, rod weight in fluid

  // Pump depth (ft): the tubing's, else the bottom of the rod string, else 0.
  double GetPumpDepth() const;
  // Anchor depth (ft): the tubing's, else -1.
  double GetAnchorDepth() const;
  // Store into the tubing (logged and ignored without one, or for a
  // non-finite or negative pump depth); the caller refinalises the tubing.
  void SetPumpDepth(double depth);
  void SetAnchorDepth(double depth);

  // Replaces the rod string; on a bad argument the configuration is left
  // without one. Memory running out throws std::bad_alloc and leaves the
  // string held before.
  void SetTaper(const TaperBase_t* bases, int count, double sg);
  // Replaces the tubing, keeping the pump and anchor depths in force before;
  // the same on a bad argument or memory running out.
  void SetTubing(const TubingBase_t* bases, int count);
  // The two steps of those, for a caller that replaces the strings of two
  // configurations together: build both (this may throw, nothing changed
  // yet), then adopt both. A tubing is built with this configuration's pump
  // and anchor depths. Arguments are the caller's to check.
  std::unique_ptr<TaperObj> NewTaper(const TaperBase_t* bases, int count, double sg) const;
  void AdoptTaper(std::unique_ptr<TaperObj> taper) noexcept;
  std::unique_ptr<TubingObj> NewTubing(const TubingBase_t* bases, int count) const;
  void AdoptTubing(std::unique_ptr<TubingObj> tubing) noexcept;

  // Frees the seven per-point arrays; they hold no results any more.
  void FreeArrays();
  // Frees the seven per-point arrays and allocates them anew, zero-filled,
  // with pointCount entries; they hold no results until a run fills them.
  // 0 ("MALLOC ERROR", no arrays) when that fails.
  int ClearAndReallocArrays();
  // Resets the rod-load envelope (feaNodeCount + 1 entries) before a run.
  void ClearRodLoading();
  // Empties the profiles, drag arrays and implicit-solver cards and zeroes the
  // chamber pressure: a solver that does not write them must not leave
  // another algorithm's results to be read as its own.
  void ClearForeignResults();
  // Back to a configuration that has never run: no grid, rod-load envelope,
  // time step, profiles or recorded cards, and its point results gone. With
  // keepCard its arrays stay, the card they hold being the analysis's input
  // (its pump results zeroed); without, it has no points and no arrays. The
  // next run builds its grid afresh. For an analysis that a design can no
  // longer run, for one whose run failed (wherever it stopped, so that a
  // failure leaves what the same failure on a new object leaves), and for
  // one whose card was loaded, resized or redrawn, so that nothing of an
  // earlier design, an earlier card or a partial run is read as results.
  // Clears resultsHeld.
  void ReleaseResults(bool keepCard);
  // Logs the configuration's inputs, grid size, rod string and tubing.
  void DumpConfig() const;
  // Exchanges every member with another configuration; nothing is allocated
  // (engine/state_swap.cpp).
  void SwapWith(WaveConfig& other) noexcept;

  // Grid limits: nodes per configuration, and points per predicted stroke.
  static constexpr int32_t kMaxFeaNodes = 100000;
  static constexpr int32_t kMaxPredPointCount = 1000000;

  // Brings the time step, point count, damping and grid up to date with the
  // inputs when either dirty flag is raised. 1 when the configuration is ready
  // (or nothing was stale); 0, logged, when it was left without a grid so that
  // its run fails.
  int UpdateCalcdConfig();
  // Time step, (predictive) point count and damping coefficients. 0, logged,
  // when the inputs give none: no rod string, no card points, a time step or
  // point count out of range, or the arrays cannot be allocated.
  int UpdateCDTs();
  // The predictive time step (s): the largest that keeps every section at a
  // Courant number of at most 1 with at least two elements.
  double FindOptimalPredDT();
  // Divides every section into elements and fills one node per element.
  // On failure (logged) the configuration has no grid.
  void BuildFeaNodes();
  // Places the grid on the hole: node j's `verticalDepth` becomes vertical[j]
  // and its buoyancy the fluid pressure there on its section's area. Nothing
  // changes unless there is one depth per node.
  void SetNodeVerticalDepths(const std::vector<double>& vertical);
  // Releases the grid and the rod-load envelope; feaNodeCount becomes 0.
  void FreeFeaNodes();
  // Logs one line per node; a debugging aid.
  void PrintFeaNodes() const;

  FiniteElementNode* feaNodes;  // feaNodeCount nodes, surface first
  double* rodLoadMax;           // feaNodeCount + 1 entries, lb
  double* rodLoadMin;
  std::vector<double> profileDepth;  // ft
  std::vector<double> depthLoadMax;  // lb
  std::vector<double> depthLoadMin;
  int32_t depthLoadCount;
  // The implicit solver's mesh (elements), time step (s) and pumping speed
  // (strokes/min: its own choice when the host gave none) of its last
  // successful run on this configuration; 0 otherwise.
  int32_t implicitElementCount;
  std::vector<double> dragProfile;  // lb
  std::vector<double> sideLoad;     // lb
  double frictionCoef;
  double frictionCoefStatic;
  double fluidCompressibility;
  double implicitDt;
  double implicitSpm;
  std::vector<double> pumpDragForce;  // lb per output point
  std::vector<double> rodDragForce;
  std::vector<double> cardPositions;  // cardCount x cardPointCount
  std::vector<double> cardLoads;
  int32_t cardCount;
  int32_t cardPointCount;
  double* surfacePosition;      // in
  double* surfaceLoad;          // lb
  double* pumpPosition;         // in
  double* pumpLoad;             // lb
  int32_t* pumpColors;          // ARGB
  double* pumpVelocity;
  double* pumpChamberPressure;  // psi
  double sgFluid;
  double viscFluid;
  double plungerDia;      // in
  double plungerLen;      // in
  double plungerFit;      // in
  double pressureTubing;  // psi
  double pressureCasing;  // psi
  double fluidLevel;      // ft
  IntermediateCards cards;
  double maxElementLength;     // ft
  int32_t nodesPerSection;
  int32_t fixedNodeCount;
  double targetElementLength;  // ft
  int32_t pumpState;
  char name[16];
  bool isDiagnostic;
  // pumpChamberPressure holds what the last run computed; only a solver
  // that models the chamber (the implicit one) sets it, every run clears it.
  bool chamberPressureComputed;
  // The result arrays, grid, envelope and profiles hold what the last run of
  // this analysis worked out: set by the run driver after a successful run,
  // cleared by ReleaseResults (a failed run, the card the results belong to
  // loaded, resized or redrawn) and whenever the arrays are freed or
  // reallocated. A setter that changes another input (speed, rod string,
  // fluid, pump, unit) only marks the analysis out of date and leaves it
  // set: until the next run the results are those of the inputs the last
  // run had, not of the inputs held now. While it is clear, the getters hand
  // out none of the results (a surface card that is the run's input
  // excepted): zeros that no run computed would read as a card.
  bool resultsHeld;
  std::unique_ptr<TaperObj> taperObj;
  std::unique_ptr<TubingObj> tubingObj;
  double spm;  // strokes/min
  double dampUp;
  double dampDn;
  int32_t pointCount;
  double period;  // s
  double dt;      // s
  double dampCoefUp, dampCoefDn;      // 1/s
  double dampCoefUpDt, dampCoefDnDt;  // times dt
  int32_t feaNodeCount;
  double minElementLength;  // ft
  // Anything the time step or the grid is derived from changed: both are
  // worked out again before the next run.
  void markModelChanged() { configDirty = gridDirty = true; }
  bool configDirty;
  bool gridDirty;
  bool fixedGrid;  // the older predictive solver's grid of kFixedGridNodes
};
