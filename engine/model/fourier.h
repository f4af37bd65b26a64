// Truncated Fourier series of one stroke of the measured surface card: the fit
// of a set of cosine and sine coefficients to equally spaced card samples, and
// the evaluation of a series at any fraction of the stroke. The engine object
// holds one Fourier (position and load series) and decides when to refit and
// where the re-sampled card goes; this file knows nothing of configurations.
#pragma once

#include <cstdint>

#include "vorn.h"

// One coefficient set: count terms, a[i] the cosine and b[i] the sine
// coefficient of harmonic i; term 0 carries twice the mean in a[0].
// count is 0 and both arrays null until the first successful fit; it is the
// number of terms fitted, which a short card can hold below the count asked.
struct FourierCoeffs_t {
  int32_t count;
  double* a;  // heap, owned by the Fourier that holds the set
  double* b;
};

class Fourier {
 public:
  static constexpr int kMaxTerms = VORN_MAX_FOURIER_TERMS;

  Fourier();
  ~Fourier();
  Fourier(const Fourier&) = delete;
  Fourier& operator=(const Fourier&) = delete;

  // Fits `terms` terms to N samples taken at equal steps over one period and
  // stores them in *set. N samples determine at most N/2 + 1 terms (integer
  // division; for an even N the last is the cosine of harmonic N/2, at half
  // weight): a larger count is cut to that with a log line, and the series
  // then passes through every sample. false, with a log line, for terms
  // outside 1..100, for no samples (the set keeps its coefficients) or when
  // memory runs out (the set is left empty). A NaN sample contributes
  // nothing.
  bool CalculateCoefficients(FourierCoeffs_t* set, const double* samples, int N, int terms);

  // The series at stroke fraction x (0 start, 1 end of the stroke; periodic).
  // 0 for a set without terms.
  static double CalculateValueFromTimePercentAndFourierCoefficients(FourierCoeffs_t set, double x);
  double CalculateValueFromStrokeTimePercentPos(double x) const;
  double CalculateValueFromStrokeTimePercentLoad(double x) const;
  // The series at x = i/n; 0 when n is not positive.
  double CalculateValueFromTimeAndPointCountPos(int i, int n) const;
  double CalculateValueFromTimeAndPointCountLoad(int i, int n) const;

  // Diagnostic dumps to the log.
  static void DumpCoeffs(FourierCoeffs_t set);
  void DumpPositionsMeasured() const;
  void DumpPositionsCalculated(int n) const;

  FourierCoeffs_t posCoeffs;   // in
  FourierCoeffs_t loadCoeffs;  // lb
  // Term counts the host asked for (1..100, 0 until asked), kept as asked and
  // written to design files so. They can differ from the sets' counts while
  // no card is loaded, and when the card has too few points for them: the
  // next fit uses them as far as its card allows.
  int32_t posTerms;
  int32_t loadTerms;
  int32_t sampleCount;         // samples N of the last fit
  double angularStep;          // rad, 2 pi / N of the last fit
};
