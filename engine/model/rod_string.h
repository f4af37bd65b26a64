// The rod string: sections from the surface down, each built from the host's
// input record with its defaults applied and its derived material values, and
// the sums over the whole string (weights, stretch, spring constant, travel
// times). Also the API taper table and the building of a string from it.
// The grid builder fills each section's element count and length; nothing here
// knows about the grid or the solvers.
#pragma once

#include <cstdint>

#include "vorn.h"

// One rod-string section. Sections with length <= 0 keep their place in the
// string but take no part in any sum, start depth or "valid" lookup.
struct TaperItem {
  TaperItem();
  explicit TaperItem(const TaperBase_t& base);

  // Weight in air (lb/ft) of a standard steel rod of this diameter (in),
  // couplings included; 0 for a diameter not in the list.
  static double GetRodWeight(double diameter);
  // The weight a section takes when the host gives none: the standard rod's
  // for a listed diameter, else a plain bar of its density and area.
  static double WeightWithoutInput(double diameter, double densityLbPerFt3);
  // The input record as held: every field the setters take, defaults applied.
  TaperBase_t ToBase() const;

  char name[32];
  double length;           // ft
  double diameter;         // in
  double weight;           // lb/ft in air
  double tensileStrength;  // psi
  double modulus;          // psi
  double density;          // lb/ft3
  double rodLength;        // ft
  double kFactor;
  double mFactor;
  double buoyantWeight;    // lb/ft in fluid
  double startDepth;       // ft, top of the section
  double area;             // in2
  double specificGravity;  // density / 62.4
  double axialStiffness;   // area x modulus, lb
  double waveVelocity;     // ft/s
  double stretchPerFoot;   // 12 / (area x modulus), in/ft per lb
  int32_t elementCount;    // grid elements, set by the grid builder
  double elementLength;    // ft, set by the grid builder
};

class TaperObj {
 public:
  // Builds `count` sections from `bases` (count >= 0). The sums are zero until
  // finalizeTapers runs.
  TaperObj(const TaperBase_t* bases, int count);
  ~TaperObj();
  TaperObj(const TaperObj&) = delete;
  TaperObj& operator=(const TaperObj&) = delete;

  // Start depths, buoyant weights and every sum for a fluid of specific
  // gravity sg.
  void finalizeTapers(double sg);
  // Index of the valid section that holds a depth: the first one above a
  // negative depth, the last one below the bottom; -1 (logged) when the string
  // has no valid section.
  int GetRodSectionIndex(double depth) const;
  // Spring constant (lb/in) of the string from the surface down to a depth;
  // 0 when nothing lies above it, or so little that its reciprocal is not
  // finite. A query: the stored kr is left as it is.
  double CalculateKrToDepth(double depth) const;
  double GetSlowestWaveVelocity() const;   // ft/s; largest double without valid sections
  double GetFastestWaveVelocity() const;   // ft/s over all sections; DBL_MIN without any
  double GetShortestTaperLength() const;   // ft over all sections; largest double without any
  TaperItem* GetFirstValidTaper() const;
  TaperItem* GetLastValidTaper() const;
  TaperItem* GetNthValidTaper(int n) const;  // n counts from 1
  // Weight in fluid (lb) of the string below a depth.
  double GetRwfBelowDepth(double depth) const;
  void GetStaticLoadsArray(int n, double dx, double* out) const;
  void GetDiametersArray(int n, double* out) const;
  void GetSectionWaveVelocityArray(int n, double* out) const;
  double GetOneWayTravelTime() const { return oneWayTravelTime; }
  double GetRoundTripTime() const { return roundTripTime; }
  void DumpTaperInfo() const;

  TaperItem* items;
  int32_t count;
  int32_t validCount;
  double rwf;               // lb, weight in fluid
  double weightInAir;       // lb
  double totalLength;       // ft
  double stretchSum;        // in/lb
  double kr;                // lb/in, whole string
  double avgWaveVelocity;   // ft/s, length-weighted
  double oneWayTravelTime;  // s
  double roundTripTime;     // s
  double piOverTwoLength;   // 1/ft
};

// One row of the API taper table: the share of the string length in each of
// the rod sizes 1.125, 1.0, 0.875, 0.75 and 0.625 in.
struct ApiTaperData_t {
  int32_t apiNumber;
  double plungerDiameter;  // in
  double fractions[5];
};

// The rod sizes of the table's fraction columns, largest first.
extern const double kApiTaperSizes[5];
extern const ApiTaperData_t kApiTaperTable[];
extern const int kApiTaperRowCount;

// The row of an API number and plunger diameter; on a miss logs both and
// returns a row numbered -1 holding 1.125-in rods only.
ApiTaperData_t GetApiTaperByNumber(int apiNumber, double plungerDia);
// Fills out[0..4] with one section per size of positive fraction, largest
// first, lengths in whole 25-ft rods with the rounding taken up by the top
// section so they add up to totalLength. Returns the number of sections, 0
// (logged) when the top section would be left with a negative length.
int BuildApiTaper(TaperBase_t* out, const ApiTaperData_t& row, double totalLength);
