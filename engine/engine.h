// The engine object: every piece of state of one design lives here. The host
// holds it behind the opaque handle of the public header. Members are declared
// in construction order; the destructor releases them in reverse.
#pragma once

#include <array>
#include <atomic>
#include <cfloat>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <memory>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/fourier.h"
#include "engine/solvers/pump_state_machine.h"
#include "engine/solvers/pump_states.h"
#include "engine/model/pumping_unit.h"
#include "engine/catalogues/pumping_unit_catalogue.h"
#include "engine/catalogues/rod_catalogue.h"
#include "vorn.h"
#include "engine/model/wave_config.h"
#include "engine/locks.h"
#include "engine/run_lock.h"

namespace pugi {
class xml_document;
}
struct QrodLineItem_t;  // files/qrod_text.h
class awslink;          // cloud/awslink.h
class SharedThread;     // engine/shared_thread.h

// Whether a host's number names one of the predictive solvers.
constexpr bool isPredAlgorithmType(int32_t value) { return value >= STANDARD && value <= STANDARD_LOADING_MODEL; }

class vorn {
 public:
  vorn();
  ~vorn();
  vorn(const vorn&) = delete;
  vorn& operator=(const vorn&) = delete;

  // Design text; each setter copies into its fixed-size field and returns 1.
  int SetDesignTitle(const char* text);
  int SetComment(const char* text);
  // The identifier is written under designIdMutex (a save stores the one the
  // service gave without the run lock), and read by the library through
  // DesignIdCopy.
  int SetDesignID(const char* text);
  std::string DesignIdCopy();
  const char* GetDesignTitle() const { return designTitle; }
  const char* GetComment() const { return comment; }
  const char* GetDesignID() const { return designID; }
  // A design file or a fetched design is read over the design, under the
  // run lock; `replaced`: the read was taken. Meanwhile a save that read
  // the design before sends it under the identifier it had, and an
  // identifier the service gives that save goes to the design only if the
  // read is refused (engine/locks.h, designIdMutex).
  void BeginDesignReplacement();
  void EndDesignReplacement(bool replaced) noexcept;
  // One design read's replacement, ended on every way out of the read: a
  // read that throws (memory running out, say) ends it as refused.
  class DesignReplacement {
   public:
    explicit DesignReplacement(vorn& v) : v_(v) { v_.BeginDesignReplacement(); }
    ~DesignReplacement() { v_.EndDesignReplacement(replaced_); }
    DesignReplacement(const DesignReplacement&) = delete;
    DesignReplacement& operator=(const DesignReplacement&) = delete;
    // Whether the read was taken; the read's result, 1 or 0, passes through.
    int taken(int loaded) {
      replaced_ = loaded != 0;
      return loaded;
    }

   private:
    vorn& v_;
    bool replaced_ = false;
  };

  // Logs the design summary.
  void print();

  // Replaces the whole design, every result and the cloud login by those of
  // a new object. The new state is built first, so a failure (logged, false)
  // leaves the object as it was. Then, holding no lock while it waits, Reset
  // lets the asynchronous submissions asked for before go out (refusing new
  // ones meanwhile); inside a cloud call (after those in flight) it clears
  // the link in place, then joins the link's threads it stopped; under the
  // run lock it exchanges the rest with the new state, which is released
  // afterwards. Refused (logged, false) where it would free what a call in
  // progress on this thread uses, or join this thread (see MayEndHere).
  bool Reset();
  // Exchanges every member with another engine object except the locks, the
  // cloud link and the submission threads, which stay with their objects.
  // The caller holds the run lock. Allocates nothing.
  void SwapState(vorn& other) noexcept;
  // Whether the object (or its design) may be ended on this thread: not on
  // one of its own threads and not from a receiver inside a cloud call of it
  // or a call that holds its run lock. false with a log line naming the
  // operation.
  bool MayEndHere(const char* operation) const;
  // Whether this thread is inside another call on this object (one of its
  // exports, or one that holds its run lock or its cloud calls): a receiver
  // called there is refused the calls that take the run lock and the
  // object's end (engine/locks.h).
  bool InsideCallOnThisThread() const;
  // The first step of DeleteVornObj, holding no lock: closes the object to
  // new threads and joins every thread it has. The caller has asked
  // MayEndHere.
  void End();

  // Switches intermediate-card recording: diag for MEAS and PFRIC, pred for
  // PRED (UPSC keeps its own switch). 1.
  int SetSaveIntermediateCards(bool diag, bool pred);
  // Sets the MEAS point count and marks MEAS dirty; the card loaders
  // reallocate the arrays themselves. No lock.
  int SetMeasuredDynoPointCount(int n);
  // Logs the node count and each node's depth and element length; a
  // debugging aid.
  static void PrintFeaNodes(int count, const FiniteElementNode* nodes);

  // Rod strings. The diagnostic setters give MEAS and UPSC each its own copy
  // of the same sections and take sg as their fluid gravity. A section with a
  // negative or non-finite length or diameter refuses the call (0, logged).
  int SetDiagTapers(const TaperBase_t* tapers, int count, double sg);
  int SetPredTapers(const TaperBase_t* tapers, int count, double sg);
  int GetDiagTaperCount();
  int GetPredTaperCount();
  // Every field the setters take, so that a string read and written back is
  // unchanged. 1.
  int GetDiagTapers(TaperBase_t* out);
  int GetPredTapers(TaperBase_t* out);
  // From the API taper table; 0 and nothing changed for a pair not in it.
  int SetDiagApiTaperByNumber(int apiNumber, double plungerDia, double totalLength);
  int SetPredApiTaperByNumber(int apiNumber, double plungerDia, double totalLength);
  // Spring constant of the MEAS rod string down to a depth; leaves the
  // string's own kr alone.
  double CalculateKrToDepth(double depth);

  // Tubing (MEAS and UPSC alike, or PRED) and casings.
  int SetDiagTubings(const TubingBase_t* tubings, int count);
  int SetPredTubings(const TubingBase_t* tubings, int count);
  int GetDiagTubingCount();
  int GetPredTubingCount();
  int GetDiagTubings(TubingBase_t* out);
  int GetPredTubings(TubingBase_t* out);
  int SetCasings(const CasingBase_t* list, int count);
  int GetCasingCount() const { return static_cast<int>(casings.size()); }
  int GetCasings(CasingBase_t* out) const;

  // Deviation survey: at most VORN_MAX_SURVEY_STATIONS stations, kept in the order given. Each
  // setter marks all four runs out of date.
  int SetDeviationSurvey(int count, const double* md, const double* inc, const double* azi);
  int SetDeviationSurveyWithMIA(int count, const double* mia);
  int SetDeviationSurveyWithVec(const std::vector<std::array<double, 3>>& mia);
  int GetDeviationSurveyCount() const { return static_cast<int>(deviationSurvey.size()); }
  int GetDeviationSurvey(DeviationSurveyPoint_t* out) const;
  std::vector<std::array<double, 3>> GetDeviationSurveyVec() const;
  // Inclination and azimuth (degrees) at a measured depth, linear between
  // stations; the azimuth turns the short way across north.
  void InterpSurveyIncAzi(double md, double& inc, double& azi) const;
  // Dogleg angle (radians) between two hole directions given in degrees.
  static double DoglegBetween(double inc1, double azi1, double inc2, double azi2);
  // Vertical depth (ft) of the point at a measured depth on the hole: minimum
  // curvature between stations, straight along the end stations' directions
  // beyond them. A survey of fewer than two stations is a vertical hole.
  double TrueVerticalDepth(double md) const;
  // The same for many depths with one pass over the survey.
  std::vector<double> TrueVerticalDepths(const std::vector<double>& md) const;
  // The rod weight in fluid (lb) that loads a configuration's grid along the
  // hole, each element's weight times its vertical drop over its length:
  // below[j] below point j + 1 (j = 0..feaNodeCount-1), the whole string's
  // and the first element's. Without a survey of two stations the grid's own
  // weights. Throws std::bad_alloc when memory runs out.
  struct RodWeightAlongHole {
    double whole = 0.0, top = 0.0;
    std::vector<double> below;
  };
  RodWeightAlongHole RodWeightsAlongHole(const WaveConfig& c) const;
  // Brings a configuration's time step and grid up to date
  // (WaveConfig::UpdateCalcdConfig, whose result it returns) and places the
  // grid on the surveyed hole: each node's vertical depth, and the fluid
  // pressure there. Every run calls it before its solver, since the survey
  // may have changed since the grid was built.
  int PrepareGrid(WaveConfig& c) const;

  // Fourier series of the measured card (1..100 terms each) and the upscaled
  // card re-sampled from it. A count set before any card is kept for the
  // first card's fit; a count outside 1..100 is refused and changes nothing.
  // Each returns whether the upscaled card was redrawn, which releases its
  // diagnosis (RecalculateUpscaledPoints).
  bool SetFourierCoeffCountPos(int terms);
  bool SetFourierCoeffCountLoad(int terms);
  bool RecalculateFourierCoeffs();
  bool RecalculateUpscaledPoints();

  // Measured card input: from two arrays (1..VORN_MAX_CARD_POINTS points), from card text or
  // from a card text file. Each takes the run lock while it changes the card,
  // refits the series, redraws the upscaled card and marks every analysis
  // out of date. false, logged, when the card is refused; the card held
  // before then stays.
  bool LoadDyn(double spm, const double* position, const double* load, int count);
  bool LoadDynFromFileContents(const char* text);
  bool LoadDynFromFile(const char* path);

  // Card results, per side: the measured card (MEAS), the upscaled card
  // (UPSC), the prediction (PRED) and the pump-friction pass (PFRIC). The
  // caller sizes every array with the side's point count. Each returns
  // whether it wrote the result; a side that holds no results
  // (WaveConfig::resultsHeld) hands out none of them and counts none (its
  // surface card, when it is the input, excepted), an array that does not
  // exist is 0 with nothing written, and the measured and upscaled surface
  // cards of no points write nothing and succeed. PRED and PFRIC thin their
  // output to waveSettings.maxOutputPoints.
  int GetPredArrayStep() const;
  int GetPfricArrayStep() const;
  int GetEffectivePredCount() const;
  int GetEffectivePfricCount() const;
  int GetMeasuredDynoPointCount() const;
  bool GetMeasuredDyno(double* position, double* load) const;
  bool GetMeasuredPump(double* position, double* load) const;
  bool GetMeasuredPumpColors(int32_t* colors) const;
  bool GetMeasuredPumpVelocity(double* out) const;
  bool GetMeasuredPumpVelocityNormalized(double* out) const;
  bool GetMeasuredPumpChamberPressure(double* out) const;
  bool GetMeasuredPumpChamberPressureNormalized(double* out) const;
  int GetUpscaledDynoPointCount() const;
  bool GetUpscaledDyno(double* position, double* load) const;
  bool GetUpscaledPump(double* position, double* load) const;
  bool GetUpscaledPumpColors(int32_t* colors) const;
  bool GetUpscaledPumpVelocity(double* out) const;
  bool GetUpscaledPumpVelocityNormalized(double* out) const;
  bool GetUpscaledPumpChamberPressure(double* out) const;
  bool GetUpscaledPumpChamberPressureNormalized(double* out) const;
  int GetPredDynoPointCount() const;
  bool GetPredDyno(double* position, double* load) const;
  bool GetPredPump(double* position, double* load) const;
  bool GetPredPumpColors(int32_t* colors) const;
  bool GetPredPumpVelocity(double* out) const;
  bool GetPredPumpVelocityNormalized(double* out) const;
  bool GetPredPumpChamberPressure(double* out) const;
  bool GetPredPumpChamberPressureNormalized(double* out) const;
  int GetPfricDynoPointCount() const;
  bool GetPfricDyno(double* position, double* load) const;
  bool GetPfricPump(double* position, double* load) const;
  bool GetPfricPumpColors(int32_t* colors) const;
  bool GetPfricPumpVelocity(double* out) const;
  bool GetPfricPumpVelocityNormalized(double* out) const;
  bool GetPfricPumpChamberPressure(double* out) const;
  bool GetPfricPumpChamberPressureNormalized(double* out) const;
  // Predicted pump and rod drag per output point (thinned like the card),
  // and the drag profile along the string (whole).
  int GetPredDragForceCount() const;
  bool GetPredPumpDragForce(double* out) const;
  bool GetPredRodDragForce(double* out) const;
  int GetPredDragProfileCount() const;
  bool GetPredDragProfile(double* depth, double* drag) const;
  // Intermediate cards of side `type` (1 MEAS, 2 UPSC, 3 PRED, 4 PFRIC): the
  // card at grid point `row`, or the value of every depth at time point
  // `column`.
  bool GetIntermediateCard(int row, int type, double* position, double* load) const;
  bool GetIntermediateTimeSlice(int column, int type, double* position, double* load) const;
  // Maps the points 0, step, 2 step, ... of values[0..n) onto 0..100: 50 is
  // zero, 100 the largest positive value, 0 the most negative. false for n < 1.
  static bool NormalizePumpArray(const double* values, int n, double* out, int step);
  // The measured surface card as (position, load) pairs; empty without one.
  std::vector<std::pair<double, double>> GetDynoVec() const;
  // Resize the upscaled (redrawn from the series) and predicted cards under
  // the run lock: n in 1..VORN_MAX_CARD_POINTS, 0 (logged) otherwise or when the arrays
  // cannot be allocated, which leaves the side without points.
  int SetUpscaledDynoPointCount(int n);
  int SetPredDynoPointCount(int n);

  // Rod loading along the string (depth ft, maximum and minimum load lb, and
  // both in percent of the modified Goodman allowable stress) and side loads
  // along the well path (depth ft, side load and drag lb), per side. The
  // caller sizes the arrays with the matching count.
  int GetMeasuredRodLoadingCount() const;
  int GetUpscaledRodLoadingCount() const;
  int GetPredRodLoadingCount() const;
  int GetPfricRodLoadingCount() const;
  bool GetMeasuredRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const;
  bool GetUpscaledRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const;
  bool GetPredRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const;
  bool GetPfricRodLoading(double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct) const;
  int GetMeasuredSideLoadCount() const;
  int GetUpscaledSideLoadCount() const;
  int GetPredSideLoadCount() const;
  int GetPfricSideLoadCount() const;
  bool GetMeasuredSideLoad(double* depth, double* sideLoad, double* drag) const;
  bool GetUpscaledSideLoad(double* depth, double* sideLoad, double* drag) const;
  bool GetPredSideLoad(double* depth, double* sideLoad, double* drag) const;
  bool GetPfricSideLoad(double* depth, double* sideLoad, double* drag) const;

  // Design files. The format comes from the path's extension; the file is read
  // whole (a regular file up to kMaxTextFileBytes, without NUL bytes) and
  // handed to the reader of its type; a save replaces the target only once
  // it is written whole. 1 on success, 0 (logged) on failure. The text
  // handed to ParseDesignFileContents is only read.
  int ParseDesignFile(const char* path);
  int ParseDesignFileContents(const char* text, char type);
  int WriteDesignFile(const char* path);
  int WriteDesignFileWithTemplate(const char* path, const char* templatePath);

  // The own design document. BuildDesignJson gives the whole design as one
  // JSON object; the section builders append to an array (or null) and
  // return 1. WriteDesignFileVorn writes it compact; 0 (logged) when the file
  // cannot be written.
  nlohmann::json BuildDesignJson();
  int BuildDesignVornTaperSection(nlohmann::json& out, bool pred);
  int BuildDesignVornTubingSection(nlohmann::json& out, bool pred);
  int BuildDesignVornCasingSection(nlohmann::json& out);
  int WriteDesignFileVorn(const char* path);
  // Loads a design document over the current design. The document is checked
  // whole first: 1 when it was applied, 0 (one log line) when it was refused,
  // and then the engine object is left as it was.
  int ParseDesignFileVorn(const char* text);
  int ParseDesignFileVorn(const nlohmann::json& document);

  // Rodstar and Srod XML design files. The readers parse the caller's text in
  // place (the text is changed), check all they find and only then set it
  // through the setters and mark every analysis out of date: true; false,
  // logged, and the object untouched, for a text that is not XML or holds a
  // part the setters would refuse. The writers fill the given
  // template document with the design and save it to path: false, logged,
  // when the template lacks the format's input element or the file cannot
  // be written.
  bool ParseDesignFileRodstar(char* text);
  bool WriteDesignFileRodstar(const char* path, pugi::xml_document& document);
  bool ParseDesignFileSrod(char* text);
  bool WriteDesignFileSrod(const char* path, pugi::xml_document& document);

  // Pumping unit. The setters replace the unit's head, recompute it and mark
  // the prediction out of date; a head holding a number that is not finite
  // is refused whole. The envelope is 0 (logged, nothing written) where the
  // unit's dimensions or rotation sign give it no finite point.
  PuInfo_t GetPuInfo();
  int SetPuInfo(PuInfo_t info);
  int SetPuApi(PuApi_t api);
  int SetPuByName(const char* name);
  int GetPermissibleLoads(double* position, double* load, int count);

  // Parameter and settings blocks. The setters compare each value with the
  // one held (a NaN always differs) and mark only the runs that read it.
  WaveParams_t GetWaveParams() const;
  int SetWaveParams(const WaveParams_t& p);
  WaveSettings_t GetWaveSettings() const { return waveSettings; }
  int SetWaveSettings(const WaveSettings_t& s);
  // The predictive solver is chosen in one place, the settings block; the
  // prediction's grid follows the choice (the older solver has its own).
  PredAlgorithmType predAlgorithm() const { return static_cast<PredAlgorithmType>(waveSettings.predAlgorithmType); }
  void SetPredAlgorithm(PredAlgorithmType type);
  // Whether the prediction moves the polished rod with the pumping unit's
  // kinematics: asked for (usePumpingUnitForPosition), or the implicit
  // solver (type 2) without a measured card's position series to follow,
  // which then takes the unit's motion. Otherwise the measured card's
  // position series moves it (the other solvers have no motion without
  // one). The implicit solver's bridge and the run summary both read it.
  bool PredictionFollowsUnit() const {
    const bool measuredMotion = measConfig.pointCount > 0 && fourier && fourier->posCoeffs.count > 0;
    return usePumpingUnitForPosition || (predAlgorithm() == EXPERIMENTAL && !measuredMotion);
  }
  WaveParamsReadOnly_t GetWaveParamsReadOnly() const;
  void SetPredFrictionCoefOverride(double frictionCoef);
  // Empties the pump-friction configuration and clears pfricDirty.
  void ReleasePfric();

  // Pump hydraulics, oilfield units (ft, psi, in, lb). Pure formulas:
  // Fo (lb) on a plunger of diameter d from net lift FL and head pressures.
  static double CalculateFo(double pumpDepth, double fluidLevel, double sg, double pTubing, double pCasing,
                            double plungerDia);
  // Net lift (ft) for a fluid load, held within 0..pumpDepth; 0 for sg or d <= 0.
  static double CalculateNetLiftFromFo(double fo, double pumpDepth, double sg, double pTubing, double pCasing,
                                       double plungerDia);
  static double CalculatePumpIntakePressure(double pumpDepth, double fluidLevel, double sg, double pCasing);
  static double CalculatePumpDischargePressure(double pumpDepth, double sg, double pTubing);
  // Leak past the plunger, bbl/day; 0 (logged) for a bad length, viscosity or
  // result.
  static double CalcSlippage(double spm, double plungerDia, double clearance, double plungerLen, double viscosity,
                             double dPressure);
  // Volume leaked during one time step dt (s) with the plunger moving s in.
  static double CalcSlippageForTimeStep(double dt, double travel, double plungerDia, double clearance,
                                        double plungerLen, double viscosity, double dPressure);
  // Pump displacement, bbl/day, for a pump stroke in inches.
  static double CalcDailyProduction(double spm, double plungerDia, double pumpStroke);
  // Plunger swept volume per stroke, US gallons; the first argument is unused.
  static double CalcGallonsPerStroke(double spm, double plungerDia, double pumpStroke);
  // Chamber pressure (psi) for one time step of the pump-chamber model, held
  // within PIP .. 1.5 PDP. u and uPrev: pump displacement, ft, downwards.
  static double CalculatePumpChamberPressure(double u, double uPrev, double plungerAreaFt2, double plungerDia,
                                             double plungerLen, double clearance, double viscosity, double fillage,
                                             double exponent, double pip, double pdp, double spm, PumpStates state);
  // The same formulas over the well of one side: PRED for Fo and the two
  // pressures, MEAS for the net lift and what follows from it. Pump depth and
  // fluid level are measured along the hole; every head is taken over their
  // vertical depths on the survey, and the net lift is vertical.
  double CalculateFo() const;
  // The same Fo for the prediction's well as the parameter record p would
  // leave it (pump depth, fluid level, SG, pressures, plunger of p) over the
  // survey held: what CalculateFo gives once SetWaveParams(p) has taken it.
  // The design readers of formats that carry no fluid load set it so.
  double FluidLoadOf(const WaveParams_t& p) const;
  double CalculatePumpIntakePressure() const;
  double CalculatePumpDischargePressure() const;
  double CalculateNetLiftFromFo(double fo) const;
  double CalculateFOPFromFo(double fo) const;
  double CalculatePIPFromFo(double fo) const;
  // Of one side's well: Fo with the whole column over the pump (lb), and
  // the pressure the pump lifts through, discharge less intake (psi).
  double FullColumnFo(const WaveConfig& c) const;
  double PumpLiftPressure(const WaveConfig& c) const;
  // Stores foCalculated, pip and pdp of the prediction's well as it stands.
  void UpdateStoredHydraulics();

  // Checks the design and the outcome of the last run and writes the issues
  // found, in their fixed order, into out[max]; returns how many were
  // written (never more than max, none for max <= 0). Reads only.
  int ValidateDesign(ValidationIssue_t* out, int max) const;

  // Run driver: brings every out-of-date, not skipped analysis up to date
  // under the run lock (measured, upscaled, predicted, pump friction, in this
  // order) and records each one's failure. Always 1.
  int RunDesign();
  // An analysis that holds nothing a run worked out for its card (slot:
  // plausibility::Slot, MEAS, UPSC, PRED, PFRIC): its results released as
  // after a failed run of it (WaveConfig::ReleaseResults; the measured and
  // upscaled surface cards, the runs' inputs, stay) and its card extremes
  // emptied, so that no getter, count, summary value or export hands out
  // any of it until it runs again. Every path that leaves an analysis so
  // calls it: a failed run, an analysis the design gives nothing to run on,
  // a measured card loaded or cleared (all four), a card resized (that side,
  // and the pump-friction pass with the prediction it diagnosed), the
  // upscaled card redrawn from the series (RecalculateUpscaledPoints: a term
  // count set), the pass switched off. A setter that only changes an input
  // releases nothing: the last results stay readable until the next run.
  // The failed flag is the caller's.
  void ReleaseAnalysis(int slot);
  // ReleaseAnalysis of all four: a measured card loaded or cleared leaves
  // nothing that any run worked out.
  void ReleaseAllAnalyses();
  // An analysis the design gives nothing to run on: released, its failure
  // and the reason for it cleared.
  void DropAnalysis(int slot);
  // Node updates of one analysis (grid nodes x points per stroke x strokes),
  // the measure of VORN_MAX_NODE_UPDATES.
  static double NodeUpdates(int nodes, int points, int strokes);
  // False, logged, for an analysis over that budget with its grid as built.
  static bool WithinRunBudget(const WaveConfig& c, int strokes);
  // The run summary; values no run has computed read 0.
  WaveResults_t GetWaveResults();
  // Rod-string values of one side of the summary and nOverNo for a speed;
  // nothing with either pointer null.
  static void GetWaveResultFromTaper(WaveResult_t* out, const TaperObj* taper, double spm);

  // Diagnostic solver: the surface card of a diagnostic configuration down to
  // its pump card, rod-load envelope, intermediate cards and side loads.
  // false (logged, outputs untouched) when the configuration cannot be run.
  // The caller brings its grid up to date first and holds the run lock.
  bool CalcWaveDiag(WaveConfig* config);
  // Side load and drag per grid point along the well path from the rod-load
  // envelope of the configuration's last run; empty profiles without a
  // survey of two stations, an envelope or a rod string.
  void ComputeDiagSideLoad(WaveConfig* config);
  // Card extremes: each (maximum, minimum) pair reset to (-DBL_MAX, DBL_MAX)
  // and widened over the configuration's points.
  void UpdateMeasDynoMaxMin();
  void UpdatePredDynoMaxMin();

  // Predictive solvers by algorithm type and the pump-friction pass; each
  // true on success.
  // The explicit one (types 0 and 3) over PRED's grid (brought up to date by
  // the caller): the march from the surface motion, with the pump-chamber
  // state machine as the lower boundary, over strokesSimulated strokes,
  // recording the last strokesRecorded ones. false, logged, when the
  // configuration is incomplete, the grid too small, the motion not finite,
  // a displacement beyond 100 ft or a recorded value out of range.
  bool CalcWavePredNew(WaveConfig* config, Fourier* fourierFit);
  // The older solver (type 1) over PRED's fixed grid of nodeCount = M + 1
  // nodes, point M the pump: one step after another over strokesSimulated
  // strokes, its own pump boundary below. The engine's own series drives it
  // when the pumping unit does not. false, logged, when the configuration is
  // incomplete, there is no surface motion or a step fails.
  bool CalcWavePredOld(WaveConfig* config, Fourier* fourierFit);
  // One time step of the older solver: surface, interior points, pump, loads,
  // recording; then uPrev <- uCur <- uNew. The static loads come from weight,
  // the rods' weight along the hole worked out once per run. false, logged,
  // when the rod string or the grid cannot carry the step or the pump
  // position is not finite.
  bool CalcOldPredPoint(WaveConfig* config, int step, double* uNew, double* uCur, double* uPrev, int nodeCount,
                        const RodWeightAlongHole& weight);
  // The implicit solver (type 2, implicit/) on its own mesh, moved as
  // PredictionFollowsUnit says by the pumping unit or by the engine's own
  // series of the measured card.
  bool CalcWavePredExperimental(WaveConfig* config, Fourier* fourierFit);
  // The pump-friction pass: the last predicted stroke averaged into at most
  // 300 points on PFRIC, a copy of UPSC's well at PRED's speed, and diagnosed
  // there. Clears pfricDirty once the diagnostic solver has run; false,
  // logged, when there is no predicted stroke to average or the solver fails.
  bool FeedPredSurfaceToPfric();
  // Copies the well model of UPSC (rod string, tubing, depths, fluid, pump,
  // damping, grid sizing) and PRED's speed into PFRIC.
  void SyncPfricDiagConfig();

  // Qrod design text (files/qrod_text.cpp). The reader applies the keys it
  // knows to MEAS, UPSC and PRED through the parameter setter, sets the
  // prediction's fo from the values then held when it gives one that fo
  // follows from (FluidLoadOf), marks every analysis out of date and
  // returns true; a value that is not a finite number, one the setter would
  // refuse, or values that give no finite fo refuse the text (false,
  // logged, nothing changed). The
  // writer fills the known keys of a template's items with the PRED values
  // and writes every item to path; false, logged, when it cannot be saved.
  bool ParseDesignFileQrod(const char* text);
  bool WriteDesignFileQrod(const char* path, std::vector<QrodLineItem_t> items);
  // CSV table of the predicted and measured cards (files/csv_export.cpp);
  // false, logged, when neither card has points or the file cannot be saved
  // (the file at path is then left as it was).
  bool WriteDesignFileCSV(const char* path);

  // Cloud link (cloud/cloud_operations.cpp): login and the login's strings,
  // forwarded to cloudLink.
  int Login(const char* user, const char* password);
  int Logout();
  int LoginWithApiKey(const char* key);
  std::string GetCurrentUsernameStr();
  std::string GetCurrentCognitoSubStr();
  std::string GetCurrentAccessTokenStr();
  std::string GetCurrentIdTokenStr();
  void Test();
  // Design storage and submission. The data-sync gate (settings'
  // suppressDataSync, mirrored in dataSyncOff so that it is read without
  // the run lock) stops each before it sends anything: one log line naming
  // the operation, and 0 (FetchDesigns: the count held).
  bool DataSyncSuppressed(const char* operation);
  // The run lock for a design call that reads or replaces the design: waits
  // for a run of another thread for at most awslink::kCallTimeLimitS of its
  // own (the service's time is not charged to it), or until the object
  // ends; not held (logged) when it gave up. Never called inside a cloud
  // call (engine/locks.h).
  std::unique_lock<RunLock> WaitForRunLock(const char* operation);
  int FetchDesigns(bool fetch);
  int GetDesigns(DesignInfo_t* out);
  int DeleteDesign(const char* id);
  int SaveCurrentDesign(bool overwrite);
  int SubmitDesign(const char* email, bool async);
  int GetDesign(const char* id);

  // ---- Design header
  char clientName[16];
  int32_t clientVersion[4];
  int32_t libVersion[4];
  char designID[512];
  char designTitle[64];
  char comment[8192];

  // ---- Well
  double wellDepth;  // ft
  RodData rodData;
  std::vector<DeviationSurveyPoint_t> deviationSurvey;
  std::vector<CasingBase_t> casings;

  // ---- Analysis configurations
  WaveConfig measConfig;   // "MEAS": the measured card
  WaveConfig upscConfig;   // "UPSC": the card resampled from its Fourier fit
  WaveConfig predConfig;   // "PRED": the prediction
  WaveConfig pfricConfig;  // "PFRIC": diagnostic pass on the predicted card

  // ---- Settings
  WaveSettings_t waveSettings;  // held verbatim as the host set it

  // ---- Fourier series of the measured card
  std::unique_ptr<Fourier> fourier;

  // ---- Card extremes: (maximum, minimum) pairs, empty until a run fills them.
  double measDynoMaxMin[8];
  double predDynoMaxMin[4];

  // ---- Predictive inputs
  int32_t strokesSimulated;
  int32_t strokesRecorded;
  double fo;  // lb, fluid load on the plunger
  double fillage;
  double compression;

  // ---- Pump chamber of the last predictive run: each run starts it afresh
  // from the inputs above (PumpChamber::ForRun) and marches it; the run
  // summary reads its entry steps afterwards.
  PumpChamber pumpChamber;

  // ---- Run state
  // Which analyses a change puts out of date, each rule written once: every
  // path that changes the design calls one of these, none raises a flag
  // itself. MEAS and UPSC share one well model (the diagnostic side); the
  // upscaled card and the prediction both read the Fourier series.
  void markAllOutOfDate() { measDirty = upscDirty = predDirty = pfricDirty = true; }
  void markDiagnosticOutOfDate() { measDirty = upscDirty = true; }
  void markMeasuredOutOfDate() { measDirty = true; }
  void markUpscaledOutOfDate() { upscDirty = true; }
  void markSeriesReadersOutOfDate() { upscDirty = predDirty = true; }
  void markPredictionOutOfDate() { predDirty = true; }
  void markPumpFrictionOutOfDate() { pfricDirty = true; }
  bool measDirty, upscDirty, predDirty, pfricDirty;
  bool measFailed, upscFailed, predFailed, pfricFailed;
  // Why the check of the results failed each analysis's last run (code 0:
  // it did not), in the order MEAS, UPSC, PRED, PFRIC; kept as long as the
  // failed flag it explains.
  ValidationIssue_t implausibleRun[4] = {};
  // The implicit solver's last prediction stopped at its cycle cap without
  // its stroke repeating (code 8010, the largest change of a polished-rod
  // load from the cycle before to the recorded one and the change a
  // repeating stroke is allowed, lb); code 0 when it settled. Kept as long
  // as the card it describes.
  ValidationIssue_t unsettledRun = {};
  bool usePumpingUnitForPosition;
  int32_t runTimeMs;

  // ---- Derived values stored by the parameter setter
  double foCalculated;
  double pip;  // psi, pump intake pressure
  double pdp;  // psi, pump discharge pressure

  // ---- Pumping unit
  PuObj pu;

  // ---- Cloud link
  // Made with the object and kept for its whole life: its threads are bound
  // to it, and cloud calls of other threads may be inside it. Reset clears it
  // in place.
  std::unique_ptr<awslink> cloudLink;

  // ---- Threads and locks (engine/locks.h)
  // The newest asynchronous submission (each joins the one before) and how
  // many Resets or ends keep new ones from starting; under submitMutex.
  std::shared_ptr<SharedThread> submissionThread;
  int submissionsClosed = 0;
  LeafMutex submitMutex;
  // Takes the submissions out, refusing new ones until ReopenSubmissions,
  // and waits for those on their way, holding no lock.
  void CloseAndDrainSubmissions();
  void ReopenSubmissions();
  // The design identifier and the design's generation.
  LeafMutex designIdMutex;
  // Under designIdMutex: moves on each time the design is replaced as a
  // whole (a design read taken, a Reset); while a read is in progress, the
  // identifier of the design it may replace.
  uint64_t designGeneration = 0;
  bool designBeingReplaced = false;
  char idBeforeReplacement[sizeof designID] = {};  // copied without allocating
  // Resets of the object so far: a GetDesign whose fetch a Reset followed
  // does not load it afterwards.
  std::atomic<uint64_t> resets{0};
  // The data-sync gate of waveSettings, for the cloud calls.
  std::atomic<bool> dataSyncOff{false};
  // The run lock: held by every call that changes or reads the design as a
  // whole (runs, card loading, the card point-count setters, design files,
  // validation, the run summary, Reset's exchange, the design calls' reads
  // and loads of the design). Recursive because those calls use one
  // another: a design file loads its card through LoadDyn.
  RunLock runLock;

 private:
  // Stores a card that has been checked, with the run lock held.
  bool storeMeasuredCard(const double* position, const double* load, int count, const double* spm);
  bool loadCardText(const char* caller, const char* text, size_t length);
};

// The handle of the public header is the engine object itself.
inline vorn* toVorn(vorn_opaque* h) { return reinterpret_cast<vorn*>(h); }
inline vorn_opaque* toHandle(vorn* v) { return reinterpret_cast<vorn_opaque*>(v); }
