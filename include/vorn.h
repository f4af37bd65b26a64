/*
 * vorn: design and diagnosis of sucker-rod pumping systems.
 *
 * The one public header of libvorn.so. A host creates an engine object with
 * CreateVornObj, passes the handle to every other call, and frees it with
 * DeleteVornObj.
 *
 * Conventions that hold for every export (the "frame"):
 *  - A null handle logs "FFI Error: null handle", a null pointer argument
 *    "FFI Error: null pointer", a count out of 1..max
 *    "FFI Error: invalid count %d (max %d)". The first failing test ends the
 *    call: handle, then pointers, then the count (the two survey setters
 *    test the count before the arrays).
 *  - On failure an int export returns 0, a double 0.0, a pointer NULL, a record
 *    returned by value is zero-filled, a void export just returns. The log line
 *    says why.
 *  - No C++ exception ever crosses this interface.
 *  - Output arrays are allocated by the caller, sized by the matching count
 *    getter; the library never writes more entries than that.
 *  - Units are oilfield units: ft, in, lb, psi, strokes/min.
 *  - Threads: different engine objects may run on different threads at the
 *    same time. On one object, these calls serialise on its run lock and may
 *    come from several threads at once: RunDesign, GetWaveResults,
 *    ValidateDesign, Reset, LoadDyn, LoadDynFromFileContents, LoadDynFromFile,
 *    SetUpscaledDynoPointCount, SetPredDynoPointCount, ParseDesignFile,
 *    ParseDesignFileContents, WriteDesignFile and WriteDesignFileWithTemplate;
 *    a call waiting for the run lock is served before every call that asks
 *    after it.
 *    The cloud calls Login, LoginWithApiKey, Logout, FetchDesigns, GetDesigns,
 *    GetDesign, SaveCurrentDesign and DeleteDesign may come from several
 *    threads at once too: their exchanges with the service go one at a time
 *    per object, in the order the calls came, except that Logout and Reset
 *    go before the calls still waiting; Reset clears the login between two
 *    of them, never inside one. SaveCurrentDesign reads the design, and
 *    GetDesign loads what it fetched, under the run lock, so they wait for
 *    the runs asked for before them on other threads (at most 60 s); the
 *    other cloud calls never wait for a run. What a call leaves for a later
 *    one is that caller's: the design list a caller's FetchDesigns counted
 *    is the one its GetDesigns copies, a caller being a thread at one depth
 *    of receiver calls (the host's own code, a receiver inside one of its
 *    calls, a receiver inside that receiver's call). Every other call on an object (the setters and getters) must not
 *    overlap any call on the same object, and DeleteVornObj must not overlap
 *    anything on it. What a receiver may call is at SetLoggingCallback;
 *    docs/failure-model.md tells the whole thread model.
 */
#ifndef VORN_H
#define VORN_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define VORN_API __attribute__((visibility("default")))
#else
#define VORN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handle to one engine object. */
typedef struct vorn_opaque vorn_opaque;

/* ---- Logging and status receivers ------------------------------------- */

/* Receives one finished log line (at most 2047 characters). */
typedef void (*LogCallback_t)(const char* line);
/* Receives a numbered status message of the cloud link and its line. */
typedef void (*StatusCallback_t)(int code, const char* line);

/* The installed receivers; NULL sends lines to standard error. Set them with
   the two functions below, which take the receivers' turn. */
VORN_API extern LogCallback_t log_callback;
VORN_API extern StatusCallback_t status_callback;

/* Installs the process-wide log receiver; NULL restores standard error.
   Once it returns, the receiver it replaced is no longer called and no call
   of it runs on another thread (called from a receiver: none outside a call
   into the library). Receivers run one line at a time, on the thread that
   logs; while a receiver is inside a call into the library, other threads'
   lines reach the receivers, so that call (a Reset or DeleteVornObj that
   waits for one of the object's threads, say) never waits for the
   receiver. A line that a receiver's own calls log goes to standard error
   rather than back into it.
   A receiver may call into the library, this function included (the new
   receiver takes the next line), with one rule for the object whose call or
   thread logged the line:
    - during a call on that object, on the thread of that call (any call on
      it: a run, a design file, a cloud call, a setter), the calls that take
      its run lock (the list at the top, GetDesign, SaveCurrentDesign,
      SubmitDesign) and DeleteVornObj are refused: logged to standard error,
      their failure value. They would change the design halfway through the
      call in progress, or hold up its cloud calls while waiting for a run
      whose receiver may be waiting for those cloud calls;
    - on one of the object's own threads (its renewal, its access record, its
      asynchronous submissions), Reset and DeleteVornObj on it are refused:
      they would wait for the very thread they run on;
    - while the object is being reset or deleted on another thread, an
      asynchronous SubmitDesign on it is refused (status 70 and 77, 0), and
      once it is being deleted, every cloud call on it (GetDesigns and
      FetchDesigns(h, false) included: 0 and -1), while the submissions
      asked for before still go out.
   Everything else runs as from any thread: the cloud calls on the object
   (inside a cloud call in progress on the same thread, within that call),
   and on its own threads the run-lock calls as well.
   On another object that another thread may be using, a receiver called
   during a call (on any object) must not make a call that waits for that
   object: of the calls on it, only GetDesigns and FetchDesigns(h, false)
   wait for nothing. That thread's receiver may be waiting for the first
   object. On an object's own threads, a receiver may call on other objects
   as any thread may, but must not reset them. */
VORN_API void SetLoggingCallback(LogCallback_t cb);
/* Installs the process-wide status receiver; NULL restores standard error.
   The same rules as for the log receiver hold. */
VORN_API void SetStatusCallback(StatusCallback_t cb);

/* ---- Limits ----------------------------------------------------------- */

/* The largest counts the exports take. A count outside 1..limit is refused
   with "FFI Error: invalid count %d (max %d)" and nothing changes. */
enum {
  VORN_MAX_CARD_POINTS = 30000,     /* points of one card */
  VORN_MAX_SURVEY_STATIONS = 20000, /* stations of a deviation survey */
  VORN_MAX_SECTIONS = 100,          /* taper, tubing or casing sections */
  VORN_MAX_FOURIER_TERMS = 100      /* terms of each Fourier series */
};

/* Run budgets: what one analysis may cost in one RunDesign. Every realistic
   well (down to 20,000 ft, cards of up to 30,000 points, at the speeds such a
   well is pumped at) is far inside both; a design far outside them (a 1-ft
   taper forcing a grid of 90,000 nodes, say) would otherwise hold the run
   lock for hours or ask for tens of gigabytes. */
/* Node updates of one analysis: grid nodes x time points per stroke x strokes
   simulated (1 for a diagnostic analysis). An analysis over the budget is
   refused before it marches: it fails (ValidateDesign lists it) with a log
   line giving the three numbers. 1e11 updates take minutes on one core; a
   20,000-ft string with a 25-ft section at 1 stroke/min over 50 strokes
   needs 6.5e9. */
#define VORN_MAX_NODE_UPDATES 1.0e11
/* Bytes of intermediate cards (SetSaveIntermediateCards) that one analysis
   may record: (grid nodes + 1) x recorded points x 16. Over the budget, that
   run records none, with a log line, and the switch stays on; the analysis
   itself runs. 8 GiB; a 20,000-ft string diagnosed from a 30,000-point card
   at 8 strokes/min records 2.3 GB. */
#define VORN_MAX_CARD_RECORDING_BYTES 8589934592.0

/* ---- Engine object lifecycle ------------------------------------------ */

/* Creates an engine object titled "New Design". NULL (with a log line) when
   it cannot be allocated. A new object (and one Reset) holds no card, rod
   string or tubing, and a pumping unit: a conventional beam unit
   (GetPuInfo gives it) of A 129, C 111.07205, I 111, K 175.55, P 132 and
   R 42 in, whose stroke is 100.71 in, rated 320,000 in-lb and 29,800 lb.
   The prediction moves by it wherever the pumping unit moves the rods
   (usePumpingUnitForPosition, or the implicit solver, type 2, without a
   measured card's series): a design that names no unit of its own (a
   Rodstar, Srod or Qrod file, which carry none) runs with the unit the
   object holds, on a new object this one, until SetPuApi or SetPuInfo
   replaces it. */
VORN_API vorn_opaque* CreateVornObj(void);
/* Destroys the object; the handle is invalid afterwards. It first waits for
   the object's own threads (its asynchronous submissions, each bounded by
   its 30-s exchange; a renewal or an access record in flight is cut short),
   holding nothing meanwhile. Refused (logged, the object stays) on one of
   the object's own threads and from a receiver during another call on the
   object, where it would free what is in use. */
VORN_API void DeleteVornObj(vorn_opaque* h);
/* Returns every member to its default, title "New Design", the cloud login
   included (the stored login stays); the handle stays. The new design is
   built beside the old one and then exchanged: if building it fails
   (logged), the old design stays as it was and usable. It waits for the
   object's asynchronous submissions, its cloud call in flight (the cloud
   calls waiting beside it go after the Reset), its renewal and access
   record (both cut short) and the runs asked for before it on other
   threads, one after another, holding nothing while it waits. Refused
   (logged) as DeleteVornObj is. */
VORN_API void Reset(vorn_opaque* h);
/* Logs the design summary, one line at a time. */
VORN_API void PrintVornObj(vorn_opaque* h);
/* Copies the library version (major, minor, patch, build) into version[4]. */
VORN_API void GetVornVersion(vorn_opaque* h, int* version);
/* Stores the host program's name (at most 15 characters kept) and version
   v0.v1.v2.v3. 1 on success. */
VORN_API int SetClientVersion(vorn_opaque* h, const char* name, int v0, int v1, int v2, int v3);
/* Increments the process-wide counter tmpruncount and returns its new value. */
VORN_API int runvorn(void);
/* Counter of runvorn; nothing else in the library touches it. */
VORN_API extern int tmpruncount;

/* ---- Analysis configurations and intermediate cards ------------------ */

/* Switches the recording of cards at every grid depth during a run: diag for
   the measured-card and pump-friction analyses, pred for the prediction.
   1 on success. */
VORN_API int SetSaveIntermediateCards(vorn_opaque* h, bool diag, bool pred);

/* ---- Rod strings and API tapers --------------------------------------- */

/* One rod-string section, top first. A value <= 0 takes its default when the
   string is built: weight from the diameter, modulus 3.05e7 psi, density
   492 lb/ft3, rodLength 25 ft, kFactor 2.8, mFactor 0.375. */
typedef struct TaperBase_t {
  char name[32];          /* rod name or grade, terminated */
  double length;          /* ft */
  double diameter;        /* in */
  double weight;          /* lb/ft in air */
  double tensileStrength; /* psi, minimum */
  double modulus;         /* psi */
  double density;         /* lb/ft3 */
  double rodLength;       /* ft, one rod */
  double kFactor;         /* allowable stress Sa = tensile/K + M x Smin */
  double mFactor;
} TaperBase_t;

/* Replaces the rod string of the diagnostic analyses (measured and upscaled
   cards) by count sections (1..100) in a fluid of specific gravity sg, which
   becomes their fluid gravity. A section whose length or diameter is negative
   or not finite, any other number of a section that is not finite (NaN,
   +-inf: no default stands for it), an sg that is not, or sections whose
   lengths add up past the largest double (the string's total length, and the
   pump at its foot, would not be finite) refuses the whole call (logged,
   each such number named). 1 on success, else 0 and nothing changed. */
VORN_API int SetDiagTapers(vorn_opaque* h, const TaperBase_t* tapers, int count, double sg);
/* The same for the predictive analysis. */
VORN_API int SetPredTapers(vorn_opaque* h, const TaperBase_t* tapers, int count, double sg);
/* Number of sections of the diagnostic (predictive) rod string; 0 without one. */
VORN_API int GetDiagTaperCount(vorn_opaque* h);
VORN_API int GetPredTaperCount(vorn_opaque* h);
/* Copies every section, defaults applied, into out[GetDiagTaperCount()]
   (GetPredTaperCount()); written back unchanged, they rebuild the same
   string. 1, also when there are no sections. */
VORN_API int GetDiagTapers(vorn_opaque* h, TaperBase_t* out);
VORN_API int GetPredTapers(vorn_opaque* h, TaperBase_t* out);
/* Builds the diagnostic (predictive) rod string from the API taper table:
   steel rods in the sizes of API number apiNumber for a plunger of
   plungerDia in (exact table value), in whole 25-ft rods adding up to
   totalLength ft. Also sets the plunger diameter. 0 and nothing changed for
   a number/plunger pair not in the table or a bad length. */
VORN_API int SetDiagApiTaperByNumber(vorn_opaque* h, int apiNumber, double plungerDia, double totalLength);
VORN_API int SetPredApiTaperByNumber(vorn_opaque* h, int apiNumber, double plungerDia, double totalLength);
/* Spring constant (lb/in) of the diagnostic rod string from the surface to a
   depth (ft); finite for every depth. 0.0 without a rod string, for a
   negative or non-finite depth, and at the surface: at depth 0, or so near
   it that the rods above stretch too little for their spring constant to be
   a finite number. Changes nothing. */
VORN_API double CalculateKrToDepth(vorn_opaque* h, double depth);
/* A section record from its values (name may be NULL: empty; cut to 31 bytes);
   kFactor and mFactor are 0, so the defaults apply. */
VORN_API TaperBase_t BuildTaperBase_t(const char* name, double length, double diameter, double weight,
                                      double tensileStrength, double modulus, double density, double rodLength);

/* ---- Tubing and casings ----------------------------------------------- */

/* One tubing section, top first. A modulus <= 0 means 3.05e7 psi. */
typedef struct TubingBase_t {
  double length;          /* ft */
  double innerDiameter;   /* in */
  double outerDiameter;   /* in */
  double weight;          /* lb/ft */
  double weightW;
  double tensileStrength; /* psi */
  double modulus;         /* psi */
  double density;
} TubingBase_t;

/* One casing section, stored and handed back as given (texts terminated). */
typedef struct CasingBase_t {
  double length;        /* ft */
  double innerDiameter; /* in */
  double outerDiameter; /* in */
  double weight;        /* lb/ft */
  char casingType[32];
  char grade[32];
} CasingBase_t;

/* Replaces the tubing of the diagnostic analyses by count sections (1..100);
   the pump and anchor depths set before stay. A negative or non-finite
   length or diameter, any other number that is not finite, or lengths that
   add up past the largest double, refuses the call (logged). 1 on success,
   else 0 and nothing changed. */
VORN_API int SetDiagTubings(vorn_opaque* h, const TubingBase_t* tubings, int count);
/* The same for the predictive analysis. */
VORN_API int SetPredTubings(vorn_opaque* h, const TubingBase_t* tubings, int count);
/* Number of tubing sections; 0 without tubing. */
VORN_API int GetDiagTubingCount(vorn_opaque* h);
VORN_API int GetPredTubingCount(vorn_opaque* h);
/* Copies every section into out[GetDiagTubingCount()] (GetPredTubingCount());
   a modulus given as <= 0 comes back as 3.05e7. 1, also when there are none. */
VORN_API int GetDiagTubings(vorn_opaque* h, TubingBase_t* out);
VORN_API int GetPredTubings(vorn_opaque* h, TubingBase_t* out);
/* Replaces the casing list by count records (1..100). A negative or
   non-finite length or diameter, a weight that is not finite, or lengths
   that add up past the largest double, refuses the call (logged). 1 on
   success, else 0 and nothing changed. */
VORN_API int SetCasings(vorn_opaque* h, const CasingBase_t* casings, int count);
VORN_API int GetCasingCount(vorn_opaque* h);
/* Copies the casings into out[GetCasingCount()]; 1, also when there are none. */
VORN_API int GetCasings(vorn_opaque* h, CasingBase_t* out);

/* ---- Well path and design text ---------------------------------------- */

/* One station of the deviation survey (64 bytes). */
typedef struct DeviationSurveyPoint_t {
  int32_t index;          /* position in the survey, from 0 */
  double measuredDepth;   /* ft */
  double inclination;     /* degrees from vertical */
  double azimuth;         /* degrees from north */
  double derived[4];      /* always 0 */
} DeviationSurveyPoint_t;

/* Replaces the survey by count stations (1..20000; the count is checked
   before the arrays), kept in the order given. A negative or non-finite
   measured depth or a non-finite angle refuses the call (logged). The well
   depth is left alone. 1 on success, else 0. */
VORN_API int SetDeviationSurvey(vorn_opaque* h, int count, const double* md, const double* inc, const double* azi);
/* The same from count (measured depth, inclination, azimuth) triples; the
   well depth becomes the last station's measured depth. */
VORN_API int SetDeviationSurveyWithMIA(vorn_opaque* h, int count, const double* mia);
VORN_API int GetDeviationSurveyCount(vorn_opaque* h);
/* Copies the stations into out[GetDeviationSurveyCount()]; 1. */
VORN_API int GetDeviationSurvey(vorn_opaque* h, DeviationSurveyPoint_t* out);
/* Design title (63 bytes kept) and comment (8191 bytes kept); texts too long
   are cut on a character boundary. 1, 0 for a NULL text. */
VORN_API int SetDesignTitle(vorn_opaque* h, const char* title);
VORN_API int SetComment(vorn_opaque* h, const char* comment);
/* The texts inside the object: valid until set again, Reset or
   DeleteVornObj. NULL on a null handle. */
VORN_API const char* GetDesignTitle(vorn_opaque* h);
VORN_API const char* GetComment(vorn_opaque* h);
VORN_API const char* GetDesignID(vorn_opaque* h);

/* ---- Rod catalogue ---------------------------------------------------- */

/* One size of a rod type (24 bytes). */
typedef struct RodSpecSize_t {
  double diameter; /* in; 0 in an unused slot */
  double weight;   /* lb/ft */
  int64_t flag;
} RodSpecSize_t;

/* One rod type of the catalogue (456 bytes). */
typedef struct RodSpec_t {
  const char* name;       /* may be NULL */
  const char* altName;    /* may be NULL */
  int32_t rodTypeId;      /* -1 in row 0, the steel fallback */
  double modulusMpsi;     /* Young's modulus, millions of psi */
  double tensileStrength; /* psi; -1 where none is given */
  double density;         /* lb/ft3 */
  uint32_t color;         /* 0xRRGGBB; 0 = none */
  double kFactor;
  double mFactor;
  RodSpecSize_t sizes[16]; /* filled from slot 0 */
} RodSpec_t;

/* The catalogue, process-wide and read-only: row 0 is the steel fallback,
   rows 1..66 the rod types 0..65. */
VORN_API extern const RodSpec_t specs[67];

/* Number of rows, 67. The exports below take a row index i in 0..66 and a
   size slot j in 0..15; out of range they return NULL, 0 or 0.0 (K and M:
   2.8 and 0.375). */
VORN_API int RodData_GetSpecCount(void);
/* Name of a row, owned by the library. */
VORN_API const char* RodData_GetSpecName(int i);
VORN_API int RodData_GetSpecColor(int i);
/* Tensile strength, psi. */
VORN_API double RodData_GetSpecTensile(int i);
/* Young's modulus in millions of psi. */
VORN_API double RodData_GetSpecE(int i);
/* Density, lb/ft3. */
VORN_API double RodData_GetSpecR(int i);
VORN_API double RodData_GetSpecK(int i);
VORN_API double RodData_GetSpecM(int i);
/* Number of sizes of a row. */
VORN_API int RodData_GetSizeCount(int i);
/* Diameter (in) and weight (lb/ft) of size slot j. */
VORN_API double RodData_GetSizeOD(int i, int j);
VORN_API double RodData_GetSizeWeight(int i, int j);
/* Fills *out with row i's material values (modulus in psi, rod length 25 ft,
   name cut to 31 bytes) and the size of exactly this diameter; 1 when the row
   has that size, 0 when not (material values still written, diameter and
   weight 0), 0 for a bad index or NULL out (nothing written). */
VORN_API int RodData_GetRodByIndex(int i, TaperBase_t* out, double diameter);

/* ---- Run parameters and settings -------------------------------------- */

/* Selector of the predictive solver (WaveSettings_t.predAlgorithmType). */
typedef enum PredAlgorithmType {
  STANDARD = 0,              /* explicit solver */
  OLD = 1,                   /* older point-by-point solver, fixed 23-node grid */
  EXPERIMENTAL = 2,          /* implicit solver */
  STANDARD_LOADING_MODEL = 3 /* explicit solver */
} PredAlgorithmType;

/* Physical inputs of the analyses (280 bytes). "diag" values belong to the
   measured and upscaled cards, "pred" values to the prediction. */
typedef struct WaveParams_t {
  double wellDepth;            /* ft */
  double diagSpm;              /* strokes/min; > 0 and finite, else refused */
  double predSpm;
  double diagDampUp;           /* damping factors */
  double diagDampDn;
  double predDampUp;
  double predDampDn;
  double diagSgFluid;          /* fluid specific gravity */
  double predSgFluid;
  double diagViscFluid;        /* fluid viscosity */
  double predViscFluid;
  double diagPlungerDia;       /* in */
  double diagPlungerLen;       /* in */
  double diagPlungerFit;       /* in, plunger-barrel clearance */
  double predPlungerDia;
  double predPlungerLen;
  double predPlungerFit;
  double diagPressureTubing;   /* psi at the well head */
  double diagPressureCasing;   /* psi */
  double predPressureTubing;
  double predPressureCasing;
  double diagFluidLevel;       /* ft from the surface */
  double predFluidLevel;
  double diagPumpDepth;        /* ft; applied only where tubing is set */
  double predPumpDepth;
  double diagAnchorDepth;      /* ft; -1 reads back without tubing */
  double predAnchorDepth;
  double fo;                   /* lb, fluid load on the plunger; < 0 taken as 0;
                                  a Rodstar, Srod or Qrod file sets it from the
                                  values it gives (see ParseDesignFile) */
  double fillage;              /* pump fillage fraction, held in 0..1 */
  double compression;          /* gas compression of the pump model */
  double frictionCoef;         /* rod-tubing friction, dynamic */
  double frictionCoefStatic;
  double fluidCompressibility;
  int32_t strokesSimulated;    /* 1..50; below 1 taken as 5: the strokes the
                                  explicit and older solvers (types 0, 1, 3)
                                  march. The implicit solver (type 2) reads
                                  neither count: it runs until a cycle's
                                  polished-rod loads repeat the cycle before
                                  (4 to 60 cycles) and records that one */
  int32_t strokesRecorded;     /* 1..strokesSimulated, the last strokes the
                                  predicted card holds (types 0, 1, 3) */
  bool usePumpingUnitForPosition; /* predict from the unit's kinematics */
} WaveParams_t;

/* Solver choices (28 bytes). */
typedef struct WaveSettings_t {
  int32_t predAlgorithmType;   /* PredAlgorithmType; other values select STANDARD */
  int32_t predNodesPerSection; /* 1..1000 grid elements per rod section, default 10 */
  bool hydrostaticLoads;       /* add the hydrostatic term to rod loads */
  bool normalizePumpPosition;  /* shift each pump card to a minimum position of 0 */
  int32_t extraParams;         /* 1: pump colours shaded by direction */
  bool skipMeas;               /* RunDesign leaves the measured card alone */
  bool skipUpsc;               /* ... the upscaled card */
  bool skipPred;               /* ... the prediction and the pump-friction pass */
  bool runPfric;               /* run the pump-friction pass; off releases it */
  bool suppressDataSync;       /* the cloud design operations do nothing */
  bool fluidInertia;           /* fluid inertia in the prediction */
  int32_t maxOutputPoints;     /* thinning of the predicted card getters; -1 none */
} WaveSettings_t;

/* Derived values of the analyses' grids (88 bytes). */
typedef struct WaveParamsReadOnly_t {
  int32_t measFeaNodeCount;    /* grid nodes */
  int32_t upscFeaNodeCount;
  int32_t predFeaNodeCount;
  double measDt;               /* s, time step */
  double upscDt;
  double predDt;
  int32_t measPointCount;      /* points per card */
  int32_t upscPointCount;
  int32_t predPointCount;
  double measPeriod;           /* s, one stroke */
  double predPeriod;
  double measPumpBuoyancy;     /* lb on the pump node; 0 without a grid */
  double predPumpBuoyancy;
} WaveParamsReadOnly_t;

/* The parameters as held (pump and anchor depths as in force). Zero-filled on
   a null handle. */
VORN_API WaveParams_t GetWaveParams(vorn_opaque* h);
/* Applies the record; each value that changes marks the analyses that read it
   out of date, so RunDesign reruns only those. A number that is not finite
   (NaN, +inf, -inf) and differs from the one held refuses the whole record:
   each is named in a log line, nothing changes and the call returns 0 (the
   record just read by GetWaveParams is always taken). A pumping speed of 0
   or below, and a negative pump depth, keep the held one (logged) and the
   rest of the record is applied, the call returning 1 (a pump depth of 0
   is taken, and ValidateDesign warns of it); other values far outside any
   well are stored as given and reported by ValidateDesign, and RunDesign
   does not run on them.
   Recomputes Fo and the pump intake and discharge pressures. 1; 0 on a null
   handle or a refused record. */
VORN_API int SetWaveParams(vorn_opaque* h, WaveParams_t params);
/* The settings as held. Zero-filled on a null handle. */
VORN_API WaveSettings_t GetWaveSettings(vorn_opaque* h);
/* Applies the settings field by field; an unknown algorithm selects
   STANDARD, a node count outside 1..1000 keeps the held one (both logged).
   1; 0 on a null handle. */
VORN_API int SetWaveSettings(vorn_opaque* h, WaveSettings_t settings);
/* Grid sizes, time steps, periods and pump-node buoyancy of the grids the
   analyses hold. An analysis whose last run failed, or that the design gives
   nothing to run on, holds none: 0 nodes and time step (the prediction also
   0 points); nor does one whose results were released since its run (see
   the card results below). The pump-friction pass's grid is not among them:
   its node count, which sizes its cards at depth, is
   GetPfricRodLoadingCount() - 1.
   Zero-filled on a null handle. */
VORN_API WaveParamsReadOnly_t GetWaveParamsReadOnly(vorn_opaque* h);
/* Sets the dynamic rod-tubing friction coefficient of the prediction; a
   change marks every analysis out of date. A value that is not finite is
   refused (logged) and the held one kept. */
VORN_API void SetPredFrictionCoefOverride(vorn_opaque* h, double frictionCoef);

/* ---- Pump hydraulics calculators -------------------------------------- */

/* Fluid load on the plunger (lb) of the prediction: net lift (the vertical
   depth of its fluid level, taken at the pump when it lies below the pump)
   times 0.433 psi/ft x specific gravity, plus tubing less casing pressure,
   times the plunger area. 0.0 on a null handle. */
VORN_API double CalculateFo(vorn_opaque* h);
/* Net lift (ft) that a fluid load fo (lb) implies for the measured-card
   well: within 0 .. pump depth; 0 for a specific gravity or plunger of 0. */
VORN_API double CalculateNetLiftFromFo(vorn_opaque* h, double fo);
/* Fluid over the pump (ft): pump depth less the net lift of fo. */
VORN_API double CalculateFOPFromFo(vorn_opaque* h, double fo);
/* Pump intake pressure (psi) with the fluid level at the net lift of fo. */
VORN_API double CalculatePIPFromFo(vorn_opaque* h, double fo);

/* ---- Fourier series --------------------------------------------------- */

/* Sets the number of terms (1..100: the mean and up to 99 harmonics) of the
   Fourier series fitted to the measured card's positions, refits it and
   redraws the upscaled card, whose diagnosis is released until the next
   run (see the card results), also when the count is the one held. A count
   outside 1..100 is refused with a log line and changes nothing: the
   series, the upscaled card and its diagnosis stay. A count set before any
   card is loaded is used for the first card. Both counts start unset: until
   both are set there is no series, and the upscaled analysis fails
   (logged) when it runs. A card of N points determines at most N/2 + 1
   terms (integer division: the mean and the harmonics up to N/2, whose
   last takes half weight for an even N): a count beyond that fits that
   many, says so in a log line, and the series then passes through every
   point of the card; the count asked is kept for the next card and in
   saved designs. */
VORN_API void SetFourierCoeffCountPos(vorn_opaque* h, int terms);
/* The same for the series of the measured card's loads. */
VORN_API void SetFourierCoeffCountLoad(vorn_opaque* h, int terms);

/* ---- Pumping unit ----------------------------------------------------- */

/* Geometry and ratings of the surface pumping unit (136 bytes). Beam units
   are described by the four-bar dimensions in inches: A (beam pivot to
   polished rod), C (pivot to pitman bearing), I (horizontal distance pivot to
   crank shaft), K (pivot to crank shaft), P (pitman length), R (crank
   radius). A belt unit ('X') takes its sprocket radius from R and its stroke
   from maxStroke; a hydraulic unit ('H') strokes maxStroke.
   Note: a C host that includes <complex.h> must do so after this header,
   whose field I would otherwise meet the macro I. */
typedef struct PuApi_t {
  int32_t rotate;      /* crank rotation sign, +1 or -1 (see SetPuApi) */
  int32_t pad0;        /* unused */
  double A, P, C, I, K, R;  /* in */
  double torque;       /* gearbox torque rating, in-lb */
  double structure;    /* structural rating, lb */
  double maxStroke;    /* in */
  char type;           /* 'C' conventional, 'R' reverse geometry, 'M' Mark-style,
                          'A' air-balanced, 'H' hydraulic, 'X' long-stroke belt */
  bool isDoubleReducer;
  char pad1[6];        /* unused */
  double cbe;          /* counterbalance effect, lb */
  double B;            /* structural unbalance, lb */
  double tau;          /* phase angle of the counterweights, degrees */
  double cyl;          /* air-balanced units: cylinder pressure, psi */
  double cylFactor;    /* air-balanced units: lb at the polished rod per psi */
  double S;            /* air-balanced units: pressure that carries the unbalance, psi */
} PuApi_t;

/* The pumping-unit record exchanged by value: the 136-byte head and 40 bytes
   that the library neither reads nor fills beyond zeroing them. */
typedef struct PuInfo_t {
  PuApi_t api;
  char reserved[40];
} PuInfo_t;

/* The engine's pumping unit (reserved bytes zero). Null handle: logged, a
   zero-filled record. */
VORN_API PuInfo_t GetPuInfo(vorn_opaque* h);
/* Replaces the pumping unit with the record's head, recomputes its
   kinematics and marks the prediction out of date. 1; 0 for a null handle.
   A type other than C, R, M, A is logged as unsupported for beam kinematics
   (still stored: 'H' and 'X' have their own motion). A number of the head
   that is not finite (or, for an air-balanced unit, a counterbalance
   (cyl - S) x cylFactor or unbalance cylFactor x S that overflows) refuses
   the call: logged, 0, the unit as it was.
   rotate -1 turns the crank the other way. It changes the sign of the
   torque factor and of the counterweights' torque (GetPermissibleLoads),
   not the position at each crank angle. The implicit prediction (type 2)
   runs the unit's position curve in reverse, as a crank turning the other
   way does: the same stroke, other loads. The explicit and fixed-grid
   predictions (types 0, 1, 3) ignore the sign: their cards are those of +1.
   A beam unit's rotate other than +1 or -1 is stored (design files holding
   one still open) but logged, listed by ValidateDesign as error 4002, stops
   the implicit prediction (the only analysis that moves by it) and gives no
   permissible loads. */
VORN_API int SetPuInfo(vorn_opaque* h, PuInfo_t info);
/* The same as SetPuInfo with the bare 136-byte head. */
VORN_API int SetPuApi(vorn_opaque* h, PuApi_t api);
/* Choosing a unit by name is not offered: logs and returns 0, the unit stays
   as it is (use the catalogue and SetPuApi). */
VORN_API int SetPuByName(vorn_opaque* h, const char* name);
/* The unit's permissible-load envelope: polished-rod position (in) and a
   load (lb) per point. Beam units give 72 points, one per 5 degrees of crank
   angle (a smaller count gets the first count points; entries past 72 are
   set to NaN); belt and hydraulic units give count points over the stroke.
   A beam unit's load is the smaller of the structural rating and the load W
   at which the gearbox's net torque TF x (W - B) - counterweight torque
   reaches the torque rating, TF being the torque factor (in) at that crank
   angle. Where TF is positive (for rotate +1 the upstroke) W is the largest
   load the gearbox allows there. Where TF is negative (the downstroke) the
   net torque grows as the load falls: W is then the smallest load that keeps
   the gearbox within its rating, a lower bound and no limit from above,
   negative over much of the downstroke, and unbounded (large, of either
   sign) near the ends of the stroke, where TF passes through 0. When minLoad
   and maxLoad are both finite, loads outside [minLoad, maxLoad] become NaN.
   count 1..30000. 1; 0 on a failed check, for a beam unit whose rotate is
   not +1 or -1, and for dimensions that give the linkage no finite position
   or load at some point (logged; nothing written in each case). */
VORN_API int GetPermissibleLoads(vorn_opaque* h, double* position, double* load, int count, double minLoad, double maxLoad);

/* ---- Pumping-unit catalogue ------------------------------------------- */

/* One catalogue unit, 124 bytes. Ratings in the units of API size
   designations: gearbox in thousands of in-lb, structure in hundreds of lb.
   Holes the unit does not have hold 0. The unit's API designation text begins
   with its PuApi_t type letter. */
typedef struct PumpingUnit_t {
  uint16_t recordId;            /* equals the record's position */
  uint16_t unitIdIndex;         /* index of PumpingUnit_GetUnitID */
  uint8_t manufacturerIndex;    /* index of PumpingUnit_GetManufacturer */
  uint8_t pad0;
  uint16_t apiDesignationIndex; /* index of PumpingUnit_GetAPIDesignation */
  uint16_t unitNameIndex;       /* index of PumpingUnit_GetUnitName */
  uint16_t otherInfoIndex;      /* index of PumpingUnit_GetOtherInfo */
  uint8_t crankHoles;           /* crank holes in use, 1..5 */
  uint8_t pad1[3];
  float holeStroke[5];          /* polished-rod stroke per hole, in */
  float holeCrankRadius[5];     /* crank radius per hole, in (belt units: sprocket radius) */
  float A, C, I, K, P;          /* four-bar dimensions, in (0 for belt and hydraulic units) */
  float M;                      /* largest crank counterbalance moment, thousands of in-lb */
  float S;                      /* air-balanced: pressure that carries the unbalance, psi */
  float V0;                     /* air-balanced: air volume at the bottom of the stroke, in^3 */
  float DrumDiamRatio;          /* belt units: load-belt drum to sprocket pitch diameter */
  float SprocketRadius;         /* belt units, in */
  float SprocketDistance;       /* belt units: between sprocket centres, in */
  float Unbalance;              /* structural unbalance, lb */
  float Tau;                    /* counterweight phase angle, degrees */
  float StructRating;           /* hundreds of lb */
  float GearboxRating;          /* thousands of in-lb (0 for hydraulic units) */
  float MaxStroke;              /* in */
  float ArtInertia;             /* articulating inertia of beam and horsehead, lb-ft^2 */
} PumpingUnit_t;

/* These calls need no handle and are safe from any thread. Text calls return
   a buffer of the caller, valid until the caller's next text call: a caller
   is a thread at one depth of receiver calls, so a receiver's text calls on
   the host's thread, inside a later call of the host, leave the host's text
   alone. An index beyond its table gives an empty text. */

/* Number of units (3278); ids run 0..count-1. */
VORN_API unsigned short PumpingUnit_GetCount(void);
/* Number of manufacturers (64). */
VORN_API unsigned char PumpingUnit_GetManufacturerCount(void);
/* The unit with id n, NULL when n is not below the count. Owned by the
   library, valid for the life of the process. */
VORN_API const PumpingUnit_t* PumpingUnit_GetByID(unsigned short n);
/* Manufacturer name m (0..63). */
VORN_API const char* PumpingUnit_GetManufacturer(unsigned char m);
/* Unit identifier text i. */
VORN_API const char* PumpingUnit_GetUnitID(unsigned short i);
/* API designation text i, e.g. type-gearbox-structure-stroke. */
VORN_API const char* PumpingUnit_GetAPIDesignation(unsigned short i);
/* Unit name text i. */
VORN_API const char* PumpingUnit_GetUnitName(unsigned short i);
/* Other-information text i. */
VORN_API const char* PumpingUnit_GetOtherInfo(unsigned short i);
/* Copies at most max unit ids of manufacturer m into dst and returns how many
   it copied; 0 for m >= 64, or for a null dst (logged). */
VORN_API unsigned short PumpingUnit_GetUnitsForManufacturer(unsigned char m, unsigned short* dst, unsigned short max);
/* The record's text indices and hole count; 0 for a null record. */
VORN_API unsigned short PumpingUnit_GetUnitIDIdx(const PumpingUnit_t* u);
VORN_API unsigned char PumpingUnit_GetManufIDIdx(const PumpingUnit_t* u);
VORN_API unsigned short PumpingUnit_GetAPIDesignationIdx(const PumpingUnit_t* u);
VORN_API unsigned short PumpingUnit_GetUnitNameIdx(const PumpingUnit_t* u);
VORN_API unsigned short PumpingUnit_GetOtherInfoIdx(const PumpingUnit_t* u);
VORN_API unsigned char PumpingUnit_GetCrankHoles(const PumpingUnit_t* u);
/* Stroke and crank radius of crank hole 1..5; 0 for another hole or a null
   record. */
VORN_API float PumpingUnit_GetStroke(const PumpingUnit_t* u, int hole);
VORN_API float PumpingUnit_GetR(const PumpingUnit_t* u, int hole);
/* The record's fields of the same name; 0 for a null record. */
VORN_API float PumpingUnit_GetA(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetC(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetI(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetK(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetP(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetM(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetS(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetV0(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetDrumDiamRatio(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetSprocketRadius(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetSprocketDistance(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetUnbalance(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetTau(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetStructRating(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetGearboxRating(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetMaxStroke(const PumpingUnit_t* u);
VORN_API float PumpingUnit_GetArtInertia(const PumpingUnit_t* u);

/* ---- Measured card input ---------------------------------------------- */

/* Loads the measured surface card: count (1..30000) samples of position (in)
   and load (lb) at equal time steps over one stroke, begun at any point of
   it (the upstroke is from its lowest position to its highest), at spm
   strokes/min. Every analysis's results are released, as after a failed
   run, and none is handed out until the next RunDesign (no predicted points,
   no pump cards, rod loads, side loads or cards at depth; 0 in the run
   summary); the Fourier series is refitted, the upscaled card redrawn and
   every analysis marked out of date. 0, logged, for a speed that is not a
   positive number or a value that is not finite; the card loaded before
   then stays, and so do the results. The arrays are copied. */
VORN_API int LoadDyn(vorn_opaque* h, const double* position, const double* load, int count, double spm);
/* Loads the measured card from the text of a card file: the point count
   (1..19999), one "position,load" line per point, one line not read, the
   speed, seven lines not read and the design title; the text may end after
   the points or before the title, which then keep their values. 0, logged,
   when the text cannot be read whole, and when it gives no speed and the
   design holds none (a new or reset object: as LoadDyn with speed 0); the
   card held before then stays. The text is only read. */
VORN_API int LoadDynFromFileContents(vorn_opaque* h, const char* text);
/* The same from a card file on disk (at most 16 MiB). 0, logged, when the
   file cannot be opened or read, is empty, or its text is refused. */
VORN_API int LoadDynFromFile(vorn_opaque* h, const char* path);

/* ---- Run and run summary ---------------------------------------------- */

/* Summary of one side of the analyses (19 doubles): "diag" is the measured
   card, "pred" the prediction. A value that a run computes reads 0 where
   the side holds no results of a run (no card, no successful run, a failed
   run, a card loaded or the predicted card resized since the run; see the
   card results). Values drawn from the inputs alone (the rod string,
   tubing, surface stroke, fluid load, slippage, nOverNo) are there before
   any run as well. */
typedef struct WaveResult_t {
  double weightInAir;      /* lb, rod string in air */
  double rwf;              /* lb, rod string in fluid */
  double roundTripTime;    /* s, wave down and up the string */
  double avgWaveVelocity;  /* ft/s, length-weighted */
  double kr;               /* lb/in, rod-string spring constant */
  double ktFree;           /* lb/in, tubing from anchor to pump; 0 without tubing */
  double ktPump;           /* lb/in, tubing from surface to pump; 0 without tubing */
  double foCalculated;     /* lb, fluid load from the side's pump depth and pressures */
  double foOverSKr;        /* Fo / (stroke x kr); diag side always -1 */
  double nOverNo;          /* spm x string length / 245000 */
  double sKr;              /* lb, stroke x kr */
  double stroke;           /* in, surface stroke: diag the measured card's;
                              pred the polished rod's in the motion the
                              prediction moves the rods by, the pumping
                              unit's (usePumpingUnitForPosition, or type 2
                              without a measured card's position series)
                              or else the measured card's */
  double dailyProduction;  /* bbl/day, pump displacement */
  double gallonsPerStroke; /* US gal, plunger swept volume */
  double pumpStroke;       /* in, pump position range */
  double reserved;         /* always 0 */
  double pumpPositionMin;  /* in */
  double pumpPositionMax;  /* in */
  double slippage;         /* bbl/day, leak past the plunger */
} WaveResult_t;

/* Summary of the last runs (352 bytes), returned by value. */
typedef struct WaveResults_t {
  int32_t runTimeMs;         /* wall time of the last RunDesign, ms */
  WaveResult_t diag;
  WaveResult_t pred;
  int32_t pumpStateSteps[4]; /* step at which the predicted pump entered each
                                state, counted over the recorded strokes
                                (type 2: over its one recorded cycle) */
  double foCalculated;       /* lb, as stored by the last SetWaveParams */
  double pip;                /* psi, pump intake pressure */
  double pdp;                /* psi, pump discharge pressure */
} WaveResults_t;

/* Brings the analyses up to date: reruns each one whose inputs changed since
   its last run and that the settings do not skip, in the order measured card,
   upscaled card, prediction, pump-friction pass. A failed analysis does not
   stop the others; it keeps its failed state until it runs again. An
   analysis is not run while an input it reads lies outside its physical
   range, and fails when its loads, strokes or chamber pressures leave
   theirs (ValidateDesign lists both, docs/validation.md gives the ranges).
   An analysis the design gives nothing to run on (the diagnostic ones
   without a measured card; the prediction without one unless the pumping
   unit or the implicit solver moves the rods, and the pump-friction pass
   with it) is not run and does not fail, and whatever an earlier design
   left of it is released; a skipped one is left alone. So after any
   RunDesign every getter answers as on a fresh object given the same design
   and run: with this design's results, or with none.
   1, also when nothing needed a run; 0 on a null handle. */
VORN_API int RunDesign(vorn_opaque* h);
/* Condenses rod string, tubing, cards and hydraulics into one record.
   Zero-filled on a null handle. */
VORN_API WaveResults_t GetWaveResults(vorn_opaque* h);

/* ---- Card results ----------------------------------------------------- */

/* The cards of the four analyses: "Measured" (the measured surface card),
   "Upscaled" (the card redrawn from its Fourier series), "Pred" (the
   prediction) and "Pfric" (the diagnostic pass on the predicted card). Size
   every array with the side's point count. The getters return 1 when they
   wrote the result; 0 with nothing written when its arrays do not exist (the
   upscaled card and colours and the whole pump-friction side: when they are
   not complete). A side hands out only what its last run worked out, and
   only while the card that run worked on is the side's card: before its
   first run, after a run of it that failed (ValidateDesign lists it) or
   that the design gave nothing to run on, once a measured card was loaded
   (every side) and once its card was resized or redrawn
   (SetUpscaledDynoPointCount, and SetFourierCoeffCountPos,
   SetFourierCoeffCountLoad or a design that sets the term counts for the
   upscaled card; SetPredDynoPointCount, which also empties the
   pump-friction pass), every getter of what a run computes returns 0 with
   nothing written, the intermediate cards too, and no count announces any
   of it: the Pred and Pfric point counts, the rod-loading, side-load and drag
   counts read 0, until the side runs again. The Measured and Upscaled point
   counts stay, their surface cards, the runs' inputs, still reading back
   (1, nothing written, without points). A setter that changes any other
   input (SetWaveParams, SetWaveSettings, the rod string, tubing, survey or
   pumping unit) releases nothing, but for runPfric switched off, which
   releases the pump-friction pass: it marks the analyses that read the
   input out of date, and until the next RunDesign their last results stay
   readable, worked out for the inputs of that run rather than those now
   held.
   Pred and Pfric return every step-th point, step = ceil(n / m)
   for m = WaveSettings_t.maxOutputPoints when 1000 < m < n, else 1.
   The Normalized getters map a series onto 0..100: 50 is zero, 100 its largest
   positive value, 0 its most negative; 0 for a side without points. */

/* Points per card: Measured and Upscaled n, Pred and Pfric after thinning
   (0 while they hold no results, see above; Pfric also while its arrays are
   not complete). */
VORN_API int GetMeasuredDynoPointCount(vorn_opaque* h);
/* Surface card: polished-rod position (in) and load (lb). */
VORN_API int GetMeasuredDyno(vorn_opaque* h, double* position, double* load);
/* Pump card: plunger position (in) and load (lb). */
VORN_API int GetMeasuredPump(vorn_opaque* h, double* position, double* load);
/* Pump state per point as an ARGB colour. */
VORN_API int GetMeasuredPumpColors(vorn_opaque* h, int32_t* colors);
/* Pump velocity per point, and mapped onto 0..100. */
VORN_API int GetMeasuredPumpVelocity(vorn_opaque* h, double* velocity);
VORN_API int GetMeasuredPumpVelocityNormalized(vorn_opaque* h, double* velocity);
/* Pump chamber pressure per point (psi gauge), and mapped onto 0..100; 0 with
   nothing written where the analysis does not model the chamber (only the
   implicit prediction does). */
VORN_API int GetMeasuredPumpChamberPressure(vorn_opaque* h, double* pressure);
VORN_API int GetMeasuredPumpChamberPressureNormalized(vorn_opaque* h, double* pressure);
/* The same for the upscaled card. */
VORN_API int GetUpscaledDynoPointCount(vorn_opaque* h);
VORN_API int GetUpscaledDyno(vorn_opaque* h, double* position, double* load);
VORN_API int GetUpscaledPump(vorn_opaque* h, double* position, double* load);
VORN_API int GetUpscaledPumpColors(vorn_opaque* h, int32_t* colors);
VORN_API int GetUpscaledPumpVelocity(vorn_opaque* h, double* velocity);
VORN_API int GetUpscaledPumpVelocityNormalized(vorn_opaque* h, double* velocity);
VORN_API int GetUpscaledPumpChamberPressure(vorn_opaque* h, double* pressure);
VORN_API int GetUpscaledPumpChamberPressureNormalized(vorn_opaque* h, double* pressure);
/* The same for the prediction. */
VORN_API int GetPredDynoPointCount(vorn_opaque* h);
VORN_API int GetPredDyno(vorn_opaque* h, double* position, double* load);
VORN_API int GetPredPump(vorn_opaque* h, double* position, double* load);
VORN_API int GetPredPumpColors(vorn_opaque* h, int32_t* colors);
VORN_API int GetPredPumpVelocity(vorn_opaque* h, double* velocity);
VORN_API int GetPredPumpVelocityNormalized(vorn_opaque* h, double* velocity);
VORN_API int GetPredPumpChamberPressure(vorn_opaque* h, double* pressure);
VORN_API int GetPredPumpChamberPressureNormalized(vorn_opaque* h, double* pressure);
/* The same for the pump-friction pass. */
VORN_API int GetPfricDynoPointCount(vorn_opaque* h);
VORN_API int GetPfricDyno(vorn_opaque* h, double* position, double* load);
VORN_API int GetPfricPump(vorn_opaque* h, double* position, double* load);
VORN_API int GetPfricPumpColors(vorn_opaque* h, int32_t* colors);
VORN_API int GetPfricPumpVelocity(vorn_opaque* h, double* velocity);
VORN_API int GetPfricPumpVelocityNormalized(vorn_opaque* h, double* velocity);
VORN_API int GetPfricPumpChamberPressure(vorn_opaque* h, double* pressure);
VORN_API int GetPfricPumpChamberPressureNormalized(vorn_opaque* h, double* pressure);
/* Points of the predicted pump and rod drag force (thinned like the card);
   0 when the two differ in length or are empty. */
VORN_API int GetPredDragForceCount(vorn_opaque* h);
/* Predicted drag force on the pump (on the rods) per output point, lb; 0
   with nothing written unless it has one value per predicted point. */
VORN_API int GetPredPumpDragForce(vorn_opaque* h, double* force);
VORN_API int GetPredRodDragForce(vorn_opaque* h, double* force);
/* Points of the predicted drag profile along the string; 0 without one. */
VORN_API int GetPredDragProfileCount(vorn_opaque* h);
/* Depth (ft) and rod drag (lb) of each profile point; 0 without a profile. */
VORN_API int GetPredDragProfile(vorn_opaque* h, double* depth, double* drag);
/* Cards recorded at every grid depth (see SetSaveIntermediateCards) of side
   type 1 measured, 2 upscaled, 3 predicted, 4 pump friction (another type is
   logged, 0). The card at grid point row (0 surface .. the grid's node count,
   the pump; the pump-friction pass's node count, which
   GetWaveParamsReadOnly does not give, is GetPfricRodLoadingCount() - 1):
   its recorded points of position (in) and load (lb); a row outside
   the grid or the recorded rows zero-fills the outputs and gives 0; without
   recorded cards, or with cards recorded from an earlier card whose point
   count differs, 1 and nothing written. A row has the side's point count
   (GetXDynoPointCount): the predicted and pump-friction rows are thinned like
   their cards. */
VORN_API int GetIntermediateCard(vorn_opaque* h, int row, int type, double* position, double* load);
/* Time point column of every depth (node count + 1 entries, the depths not
   recorded 0); 0 with nothing written without cards of the side's current
   card or for a column outside the recorded points (0 .. the side's
   unthinned point count - 1). */
VORN_API int GetIntermediateTimeSlice(vorn_opaque* h, int column, int type, double* position, double* load);
/* Redraws the upscaled card from the measured card's Fourier series with n
   points (1..30000) and marks it out of date; its diagnosis is released
   until the next run. 1; 0 for a bad count or when memory runs out (the
   upscaled card then has no points). The predicted card's point count is
   set through SetPredDynoPointCount, a C++ export (below). */
VORN_API int SetUpscaledDynoPointCount(vorn_opaque* h, int n);

/* ---- Rod loading and side loads --------------------------------------- */

/* Rod loads along the string, surface to pump: entries, the grid's node
   count + 1 (the surface and the lower end of every element); Pred with the
   implicit algorithm the depth points of its profile, with the older
   algorithm (type 1) the node count (the last node of its fixed grid lies an
   element below the pump). 0 while the side has no rod loads to hand out:
   before its first run, after a failed one, once a card was loaded or its
   card resized or redrawn (see the card results above). */
VORN_API int GetMeasuredRodLoadingCount(vorn_opaque* h);
VORN_API int GetUpscaledRodLoadingCount(vorn_opaque* h);
VORN_API int GetPredRodLoadingCount(vorn_opaque* h);
VORN_API int GetPfricRodLoadingCount(vorn_opaque* h);
/* Depth (ft), largest and smallest load (lb) over the stroke and both as a
   percentage of the allowable stress of the rod there, modified Goodman
   Sa = T/K + M x Smin (T tensile strength, K and M of the rod section, Smin
   the smallest stress). Percentages are 0 without a rod string, for a rod of
   no tensile strength, or when the rod string was replaced after the run.
   1; 0 with nothing written when the side has no results (also after a run
   of the side that failed). */
VORN_API int GetMeasuredRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct);
VORN_API int GetUpscaledRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct);
VORN_API int GetPredRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct);
VORN_API int GetPfricRodLoading(vorn_opaque* h, double* depth, double* maxLoad, double* minLoad, double* maxPct, double* minPct);
/* Points of the side-load profile along the well path; 0 while the side
   holds no results (before a run, after a failed one, once a card was
   loaded or its card resized or redrawn). */
VORN_API int GetMeasuredSideLoadCount(vorn_opaque* h);
VORN_API int GetUpscaledSideLoadCount(vorn_opaque* h);
VORN_API int GetPredSideLoadCount(vorn_opaque* h);
VORN_API int GetPfricSideLoadCount(vorn_opaque* h);
/* Depth (ft), side load (lb) and drag (lb, 0 where none was computed) per
   profile point. 1; 0 with nothing written without a profile or after a run
   of the side that failed. */
VORN_API int GetMeasuredSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag);
VORN_API int GetUpscaledSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag);
VORN_API int GetPredSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag);
VORN_API int GetPfricSideLoad(vorn_opaque* h, double* depth, double* sideLoad, double* drag);

/* ---- Design validation ------------------------------------------------ */

/* How much a validation issue matters. */
typedef enum ValidationSeverity {
  Error = 0,     /* the design cannot be analysed as it stands */
  Warning = 1,   /* a value is missing or implausible */
  Advisory = 2,  /* the design can be run but looks unusual */
  RunFailed = 3  /* the last run of an analysis failed */
} ValidationSeverity;

/* One finding of ValidateDesign (24 bytes). The library holds no texts: the
   host turns the code into its message. Values an issue does not use are 0. */
typedef struct ValidationIssue_t {
  int32_t code;     /* 1001..9005 */
  int32_t severity; /* ValidationSeverity */
  double valueA;    /* first value of the issue (section number, value found) */
  double valueB;    /* second value (ratio, limit, comparison value) */
} ValidationIssue_t;

/* Checks the current design and the outcome of the last run and writes the
   issues found, in a fixed order, into out[max]; never more than max, none
   when max <= 0. Returns the number written; 0 for a null handle or out.
   Changes nothing in the engine object. */
VORN_API int ValidateDesign(vorn_opaque* h, ValidationIssue_t* out, int max);

/* ---- Design files ----------------------------------------------------- */

/* Design files. The format comes from the extension of the path, compared
   without case as a prefix of what follows the last dot: "vorn" the library's
   own JSON document; "rsdx"/"rsvx" Rodstar XML, "inp6e"/"inp6"/"inp" Srod
   XML, "qrd" Qrod text, "csv" a card export (written only: a header row, then
   one row per point of nine columns, the predicted surface and pump cards
   and chamber pressure beside the measured surface and pump cards, a
   shorter card's cells left empty, see docs/card-export.md; 0 when neither
   card has points). Every
   call returns 1 on success and 0, logged, on failure. A Rodstar or Srod file
   sets the predictive rod string (rods from the rod catalogue), speed and
   damping, the fluid, pump and pressure values of every analysis, the survey
   and one tubing section, and leaves casings and the pumping unit alone; a
   text that is not XML, or that holds a value that is not a finite number
   (an element given empty or blank included), is refused and changes
   nothing; a value element left out reads 0. A Qrod text is key:value
   lines, each ended by LF, CR LF or CR; it carries speed, damping, pump,
   fluid, pressures and the pump and anchor depths (applied to a tubing
   already set); a value in it that is not one whole finite decimal number
   (blanks around it aside), or one the setters would refuse, refuses the
   text and changes nothing, and control characters in its title become
   spaces. None of the three formats carries a fluid load: reading a
   Rodstar or Srod file, or a Qrod text that gives a pump depth, gravity,
   pressure or plunger, sets the prediction's fo to CalculateFo of the values
   then held (0 when that is negative), so that a file gives the same Fo in
   any object (Srod and Qrod take the gravity held where they give none).
   Values that give no finite Fo, and Srod depths that are no finite number
   of feet (a metric depth of 1e308 m), refuse the file and change nothing.
   The own format carries its fo and keeps it. These writers write the
   predictive side of the design. */

/* Reads a design file (a regular file of at most 16 MiB) and lays it over
   the current design. A document that is refused leaves the design as it
   was; what a document leaves out keeps its value, a list given empty clears
   what the engine held. After a load every analysis is out of date. */
VORN_API int ParseDesignFile(vorn_opaque* h, const char* path);
/* The same from the text of a design file; type is the letter of its format:
   'V' own format, 'R' Rodstar, 'S' Srod, 'Q' Qrod. Any other letter gives 0
   without a log line. The text is only read. */
VORN_API int ParseDesignFileContents(vorn_opaque* h, const char* text, char type);
/* Writes the whole design to path (created or replaced) in the format of its
   extension. The own format is one line of compact JSON; a design whose
   document the reader would refuse (a measured card's speed that rounds to
   0 at four decimals) is not written: 0, logged, a file at path left as it
   was. */
VORN_API int WriteDesignFile(vorn_opaque* h, const char* path);
/* Writes the design into a copy of a user's template file of the same format
   as path (Qrod: the template's key:value lines, its known keys filled).
   Types that differ, and the own format and CSV, are refused. */
VORN_API int WriteDesignFileWithTemplate(vorn_opaque* h, const char* path, const char* templatePath);
/* The built-in templates of the Rodstar, Srod and Qrod writers: NUL-terminated
   texts owned by the library for the life of the process; read them only. */
VORN_API extern char* DesignFileTemplateRodstar;
VORN_API extern char* DesignFileTemplateSrod;
VORN_API extern char* DesignFileTemplateQrod;

/* ---- Cloud link ------------------------------------------------------- */

/* Each engine object holds its own login to the cloud service. Progress and
   outcome reach the host as numbered status messages (SetStatusCallback):
     51 a password login starts; 53 logged in; 54 login failed (also an API
        key refused or empty); 55 login failed, no answer from the service
        (the previous login stays as it was);
     12 a stored login was restored, or a renewal will be tried again later;
     61 a renewal of the login starts; 63 renewed; 64 renewal failed; 65
        renewal got no answer; 10 the service refused the renewal: the login
        ends;
     50 logged out (by Logout, or because the service refused the login);
     70 to 77 a design submission (SubmitDesign).
   Lines of renewals and of asynchronous submissions arrive on the link's own
   threads. A password login is renewed in the background every 45 minutes and stored
   in $HOME/.vorn/auth.json (private to the user; nothing is stored without
   HOME), so that Login with an empty password restores it in a later
   process for up to 30 days. No password, key or token is ever logged.
   The exchanges of every cloud call end within about 60 s of its start
   whatever the services do; SaveCurrentDesign and GetDesign may also wait
   up to 60 s for runs of other threads (and then fail, logged). Logout on
   another thread cuts a call in flight short and goes before the calls
   waiting. A renewal belongs to the login that started it: it never stores
   a login that has meanwhile ended or been replaced, and a receiver's
   Logout or login on a login's own lines (51, 12, 53) stays. */

/* Logs in by user name and password; with an empty password, restores the
   stored login, whose tokens arrive with its first renewal a moment later.
   A successful login replaces the previous one. 1 logged in (or restore
   started), else 0; a receiver that logs out or in on this login's 12 or
   53 ends or replaces it at once, and its renewal does not start. */
VORN_API int Login(vorn_opaque* h, const char* user, const char* password);
/* Ends the login: stops its renewal, deletes the stored login, forgets every
   credential and the design list. The renewal is not waited for (this may
   be its own thread): it ends on its own within about a second, storing
   nothing, and its last log lines may come after Logout has returned. A
   login of a receiver on its line 50 runs and stays. Always 0. */
VORN_API int Logout(vorn_opaque* h);
/* Logs in with an API key (no control characters), checked with the account
   service; replaces the previous login. 1 on success, else 0: a refusal
   also drops the key of an earlier API-key login; no answer, or one that
   is not the account's JSON object, leaves the previous login as it was. */
VORN_API int LoginWithApiKey(vorn_opaque* h, const char* key);
/* Copy the current login's user name, subject id, access token or id token
   with its terminator into dst[len]: 1 when it fits; when it does not, dst
   becomes an empty text and 0; for len <= 0 nothing is written and 0. The
   user name and subject id are UTF-8 without control characters: a login or
   renewal whose answer names the user otherwise (a line break, a tab, DEL,
   C1 controls, U+2028/U+2029; also the name given to Login when the token
   names none) is not taken: logged with the text escaped, the login fails
   (status 54; a renewal 64) and the login held before stays. */
VORN_API int GetCurrentUsername(vorn_opaque* h, char* dst, int len);
VORN_API int GetCurrentCognitoSub(vorn_opaque* h, char* dst, int len);
VORN_API int GetCurrentAccessToken(vorn_opaque* h, char* dst, int len);
VORN_API int GetCurrentIdToken(vorn_opaque* h, char* dst, int len);
/* Does nothing; a hook for hosts that check the interface is reachable. */
VORN_API void Test(vorn_opaque* h);

/* One entry of the cloud design list: four fixed-width texts, 252 bytes in
   all, laid back to back in the host's array. Each field holds at most its
   width in bytes, cut on a UTF-8 character boundary, and is NUL-padded when
   shorter; a text that fills its field exactly has no terminator (a
   36-character identifier, a 24-character time stamp with milliseconds), so
   read each field with its width as the limit, e.g.
   printf("%.*s", (int)sizeof e.designId, e.designId). */
typedef struct DesignInfo_t {
  char designId[36];      /* identifier of the stored design */
  char updatedAt[24];     /* time of the last change, as the service gives it */
  char designTitle[64];
  char shortComment[128]; /* the comment, shortened by the service */
} DesignInfo_t;

/* The design operations below send nothing while the settings' data-sync
   switch (WaveSettings_t.suppressDataSync) is on: they log one line and
   return 0 (FetchDesigns the count it holds). Each needs a login. */

/* With fetch true, fetches the list of the user's stored designs and returns
   the number of entries it stored: 0 when it found none; when it failed, the
   count held (0, or -1 when no list was asked for with the current login:
   a logout or a new login forgets the list). fetch false only asks the
   count held, and waits for no run nor other cloud call. Either way the
   list so counted is the caller's: the calling thread's at its depth of
   receiver calls, so the host's code and a receiver running on its thread
   inside one of its calls are two callers. Its GetDesigns copies exactly
   that list, also after a fetch on another thread, or a receiver's on
   this one, has stored a longer or shorter list. What a thread was told of
   goes when the thread ends; nothing else drops it. */
VORN_API int FetchDesigns(vorn_opaque* h, bool fetch);
/* Copies the list that the caller's last FetchDesigns on h counted (the
   calling thread's at its depth of receiver calls) into out, exactly as
   many records as that call returned. 1 when copied; 0, nothing written,
   when it counted none, when the login it belongs to has ended since
   (logged), or when this caller has not called FetchDesigns on h
   (logged). */
VORN_API int GetDesigns(vorn_opaque* h, DesignInfo_t* out);
/* Fetches a stored design by identifier and loads it over the current
   design (a refused document changes nothing); the design identifier
   becomes id. 1 when loaded. A Reset that lands between the fetch and the
   load ends the call: nothing is loaded (logged), 0. */
VORN_API int GetDesign(vorn_opaque* h, const char* id);
/* Stores the current design. overwrite true replaces the stored design of
   the current design identifier (GetDesignID); without one, and with
   overwrite false, the design is stored as a new one and the identifier the
   service gives it becomes the design identifier, so that a later overwrite
   replaces it. 1 when the service accepted it. The design and its
   identifier are read together, under the run lock: a design file or
   fetched design read on another thread while the save is on its way
   neither changes what it sends nor where, and the identifier the service
   gives goes to the design only if no such read replaced it meanwhile
   (logged). */
VORN_API int SaveCurrentDesign(vorn_opaque* h, bool overwrite);
/* Deletes a stored design. 1 when deleted. The list held is not changed;
   fetch it again. An identifier that names no design ("", ".", "..", any
   "/") is refused here, in GetDesign and in an overwrite, before any
   request. */
VORN_API int DeleteDesign(vorn_opaque* h, const char* id);
/* Submits the current design for review, with a contact address (NULL or
   "" for none). Status lines: 70 started, then one of 73 accepted, 75 no
   answer, 76 too many submissions (try later), 77 refused or failed.
   async false: returns 1 when accepted, else 0. async true: returns 1 at
   once, also while earlier submissions are on their way, and submits on a
   thread of the object after those; at most 8 are on their way (one more
   sends 70 and 77 at once). DeleteVornObj and Reset wait for them; while
   either runs, a new asynchronous submission (from a receiver) is refused:
   70 and 77 at once, 0. */
VORN_API int SubmitDesign(vorn_opaque* h, const char* email, bool async);

/* Where the cloud link sends its requests. Built-in values are placeholders
   that reach no service: a host points them at its deployment by assigning
   its own NUL-terminated texts before the first login, and keeps those
   texts alive while any engine object exists. Base URLs have no trailing
   slash. */
VORN_API extern char* COGNITO_ENDPOINT;        /* identity service: login, renewal */
VORN_API extern char* AWS_CLIENT_ID;           /* its app client id */
VORN_API extern char* AWS_USERNAME;            /* key names inside its messages */
VORN_API extern char* AWS_PASSWORD;
VORN_API extern char* AWS_REFRESH_TOKEN;
VORN_API extern char* AWS_USER_POOL_REGION_ID; /* for the host; unused inside */
VORN_API extern char* accountServiceBaseUrl;   /* API-key check */
VORN_API extern char* loginServiceBaseUrl;     /* renewal and access log */
VORN_API extern char* designServiceBaseUrl;    /* design storage and submission */

#ifdef __cplusplus
} /* extern "C" */

#include <string>
/* Logs the text unchanged as one line (a percent sign is not a format). */
VORN_API void LogmeStr(std::string text);
/* Sets the predicted card's point count (1..30000; a run of the prediction
   chooses its own) and empties its arrays; marks the prediction out of date.
   The prediction and the pump-friction pass are released: they count no
   points and hand out nothing until the next run. 1; 0 for a bad count or
   when memory runs out (no points then). Exported under its C++ name
   only. */
VORN_API int SetPredDynoPointCount(vorn_opaque* h, int n);
#endif

#endif /* VORN_H */
