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
 *    call: handle, then pointers, then the count.
 *  - On failure an int export returns 0, a double 0.0, a pointer NULL, a record
 *    returned by value is zero-filled, a void export just returns. The log line
 *    says why.
 *  - No C++ exception ever crosses this interface.
 *  - Output arrays are allocated by the caller, sized by the matching count
 *    getter; the library never writes more entries than that.
 *  - Units are oilfield units: ft, in, lb, psi, strokes/min.
 *  - One engine object is not safe for concurrent use; different objects may
 *    run on different threads at the same time.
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
   the two functions below, which take the receivers' locks. */
VORN_API extern LogCallback_t log_callback;
VORN_API extern StatusCallback_t status_callback;

/* Installs the process-wide log receiver; NULL restores standard error.
   A receiver runs under a lock and must not log again from inside itself. */
VORN_API void SetLoggingCallback(LogCallback_t cb);
/* Installs the process-wide status receiver; NULL restores standard error. */
VORN_API void SetStatusCallback(StatusCallback_t cb);

/* ---- Engine object lifecycle ------------------------------------------ */

/* Creates an engine object titled "New Design". NULL (with a log line) when
   it cannot be allocated. */
VORN_API vorn_opaque* CreateVornObj(void);
/* Destroys the object; the handle is invalid afterwards. */
VORN_API void DeleteVornObj(vorn_opaque* h);
/* Returns every member to its default, title "New Design"; the handle stays.
   If rebuilding fails (logged), the handle is dead and must not be used. */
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
   or not finite refuses the whole call (logged). 1 on success, else 0. */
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
   depth (ft); 0.0 without a rod string or for a negative or non-finite depth.
   Changes nothing. */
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
   length or diameter refuses the call (logged). 1 on success, else 0. */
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
   non-finite length or diameter refuses the call (logged). 1 on success. */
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

/* ---- Pump hydraulics and production calculators ----------------------- */

/* ---- Fourier series --------------------------------------------------- */

/* Sets the number of terms (1..100: the mean and up to 99 harmonics) of the
   Fourier series fitted to the measured card's positions, refits it and
   redraws the upscaled card. A count outside 1..100 is refused with a log
   line and the series kept. A count set before any card is loaded is used
   for the first card. */
VORN_API void SetFourierCoeffCountPos(vorn_opaque* h, int terms);
/* The same for the series of the measured card's loads. */
VORN_API void SetFourierCoeffCountLoad(vorn_opaque* h, int terms);

/* ---- Pumping unit ----------------------------------------------------- */

/* ---- Pumping-unit catalogue ------------------------------------------- */

/* ---- Measured card input ---------------------------------------------- */

/* Loads the measured surface card: count (1..30000) samples of position (in)
   and load (lb) at equal time steps over one stroke, at spm strokes/min. The
   upscaled and predicted cards are emptied, the Fourier series refitted, the
   upscaled card redrawn and every analysis marked out of date. 0, logged,
   for a speed that is not a positive number or a value that is not finite;
   the card loaded before then stays. The arrays are copied. */
VORN_API int LoadDyn(vorn_opaque* h, const double* position, const double* load, int count, double spm);
/* Loads the measured card from the text of a card file: the point count
   (1..19999), one "position,load" line per point, one line not read, the
   speed, seven lines not read and the design title; the text may end after
   the points or before the title, which then keep their values. 0, logged,
   when the text cannot be read whole; the card held before then stays. The
   text is only read. */
VORN_API int LoadDynFromFileContents(vorn_opaque* h, const char* text);
/* The same from a card file on disk (at most 64 MiB). 0, logged, when the
   file cannot be opened or read, is empty, or its text is refused. */
VORN_API int LoadDynFromFile(vorn_opaque* h, const char* path);

/* ---- Run and run summary ---------------------------------------------- */

/* ---- Card results ----------------------------------------------------- */

/* ---- Rod loading and side loads --------------------------------------- */

/* ---- Design validation ------------------------------------------------ */

/* ---- Design files ----------------------------------------------------- */

#ifdef __cplusplus
} /* extern "C" */

#include <string>
/* Logs the text unchanged as one line (a percent sign is not a format). */
VORN_API void LogmeStr(std::string text);
#endif

#endif /* VORN_H */
