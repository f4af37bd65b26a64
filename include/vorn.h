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

/* ---- Well path and design text ---------------------------------------- */

/* ---- Rod catalogue ---------------------------------------------------- */

/* ---- Run parameters and settings -------------------------------------- */

/* ---- Pump hydraulics and production calculators ----------------------- */

/* ---- Fourier series --------------------------------------------------- */

/* ---- Pumping unit ----------------------------------------------------- */

/* ---- Pumping-unit catalogue ------------------------------------------- */

/* ---- Measured card input ---------------------------------------------- */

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
