// Exports of the well model: rod strings and API tapers, tubing and casings,
// the deviation survey and the design texts. Each is the frame around one
// engine-object member.
#include "capi/export_frame.h"

extern "C" {

// The pointer and the count are both tested before the engine sees either, with the count tested
// against VORN_MAX_SECTIONS. sg goes through unchecked. Returns 0 when either test or the frame
// fails.
int SetDiagTapers(vorn_opaque* h, const TaperBase_t* tapers, int count, double sg) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(tapers) && requireCount(count, VORN_MAX_SECTIONS) ? v.SetDiagTapers(tapers, count, sg) : 0;
  });
}

// Makes the same tests as SetDiagTapers, against the pred member.
int SetPredTapers(vorn_opaque* h, const TaperBase_t* tapers, int count, double sg) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(tapers) && requireCount(count, VORN_MAX_SECTIONS) ? v.SetPredTapers(tapers, count, sg) : 0;
  });
}

int GetDiagTaperCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetDiagTaperCount(); });
}

int GetPredTaperCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetPredTaperCount(); });
}

// out must hold GetDiagTaperCount records; this call checks only that it is not null.
int GetDiagTapers(vorn_opaque* h, TaperBase_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetDiagTapers(out) : 0; });
}

int GetPredTapers(vorn_opaque* h, TaperBase_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetPredTapers(out) : 0; });
}

// No pointer crosses here, so the frame is the only check.
int SetDiagApiTaperByNumber(vorn_opaque* h, int apiNumber, double plungerDia, double totalLength) {
  return exported(h, 0, [&](vorn& v) { return v.SetDiagApiTaperByNumber(apiNumber, plungerDia, totalLength); });
}

int SetPredApiTaperByNumber(vorn_opaque* h, int apiNumber, double plungerDia, double totalLength) {
  return exported(h, 0, [&](vorn& v) { return v.SetPredApiTaperByNumber(apiNumber, plungerDia, totalLength); });
}

// 0.0 is the fallback on failure, which cannot be told apart from a computed zero.
double CalculateKrToDepth(vorn_opaque* h, double depth) {
  return exported(h, 0.0, [&](vorn& v) { return v.CalculateKrToDepth(depth); });
}

// Takes no handle. t{} zeroes every member not set below, and copyText copies name into the fixed
// buffer, bounded by sizeof t.name. The value-initialised record is also the fallback on failure.
TaperBase_t BuildTaperBase_t(const char* name, double length, double diameter, double weight,
                             double tensileStrength, double modulus, double density, double rodLength) {
  return exportedNoHandle(TaperBase_t{}, [&] {
    TaperBase_t t{};
    copyText(t.name, sizeof t.name, name);
    t.length = length;
    t.diameter = diameter;
    t.weight = weight;
    t.tensileStrength = tensileStrength;
    t.modulus = modulus;
    t.density = density;
    t.rodLength = rodLength;
    return t;
  });
}

// The tubing and casing setters keep the taper setters' tests: a non-null array, and a count
// tested against VORN_MAX_SECTIONS.
int SetDiagTubings(vorn_opaque* h, const TubingBase_t* tubings, int count) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(tubings) && requireCount(count, VORN_MAX_SECTIONS) ? v.SetDiagTubings(tubings, count) : 0;
  });
}

int SetPredTubings(vorn_opaque* h, const TubingBase_t* tubings, int count) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(tubings) && requireCount(count, VORN_MAX_SECTIONS) ? v.SetPredTubings(tubings, count) : 0;
  });
}

int GetDiagTubingCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetDiagTubingCount(); });
}

int GetPredTubingCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetPredTubingCount(); });
}

// out must hold GetDiagTubingCount records.
int GetDiagTubings(vorn_opaque* h, TubingBase_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetDiagTubings(out) : 0; });
}

int GetPredTubings(vorn_opaque* h, TubingBase_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetPredTubings(out) : 0; });
}

int SetCasings(vorn_opaque* h, const CasingBase_t* casings, int count) {
  return exported(h, 0, [&](vorn& v) {
    return requirePtrs(casings) && requireCount(count, VORN_MAX_SECTIONS) ? v.SetCasings(casings, count) : 0;
  });
}

int GetCasingCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetCasingCount(); });
}

// out must hold GetCasingCount records.
int GetCasings(vorn_opaque* h, CasingBase_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetCasings(out) : 0; });
}

// The survey setters test the count before the arrays.
int SetDeviationSurvey(vorn_opaque* h, int count, const double* md, const double* inc, const double* azi) {
  // md, inc and azi must each hold count doubles; the count limit is VORN_MAX_SURVEY_STATIONS.
  return exported(h, 0, [&](vorn& v) {
    return requireCount(count, VORN_MAX_SURVEY_STATIONS) && requirePtrs(md, inc, azi) ? v.SetDeviationSurvey(count, md, inc, azi)
                                                                             : 0;
  });
}

// One mia array of count values takes the place of the three arrays of SetDeviationSurvey, under
// the same count limit.
int SetDeviationSurveyWithMIA(vorn_opaque* h, int count, const double* mia) {
  return exported(h, 0, [&](vorn& v) {
    return requireCount(count, VORN_MAX_SURVEY_STATIONS) && requirePtrs(mia) ? v.SetDeviationSurveyWithMIA(count, mia) : 0;
  });
}

int GetDeviationSurveyCount(vorn_opaque* h) {
  return exported(h, 0, [](vorn& v) { return v.GetDeviationSurveyCount(); });
}

// out must hold GetDeviationSurveyCount points.
int GetDeviationSurvey(vorn_opaque* h, DeviationSurveyPoint_t* out) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(out) ? v.GetDeviationSurvey(out) : 0; });
}

// A null title or comment is refused here rather than passed on.
int SetDesignTitle(vorn_opaque* h, const char* title) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(title) ? v.SetDesignTitle(title) : 0; });
}

int SetComment(vorn_opaque* h, const char* comment) {
  return exported(h, 0, [&](vorn& v) { return requirePtrs(comment) ? v.SetComment(comment) : 0; });
}

// The fallback is typed as const char* to match the getter's result. A null return means the frame
// failed or the engine returned null.
const char* GetDesignTitle(vorn_opaque* h) {
  return exported(h, static_cast<const char*>(nullptr), [](vorn& v) { return v.GetDesignTitle(); });
}

const char* GetComment(vorn_opaque* h) {
  return exported(h, static_cast<const char*>(nullptr), [](vorn& v) { return v.GetComment(); });
}

const char* GetDesignID(vorn_opaque* h) {
  return exported(h, static_cast<const char*>(nullptr), [](vorn& v) { return v.GetDesignID(); });
}

}  // extern "C"
