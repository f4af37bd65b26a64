// Fit and evaluation of the truncated Fourier series of a card, and the
// engine object's use of it: refitting the measured card and re-sampling the
// upscaled card from the series. The fit is a discrete Fourier transform of N
// equally spaced samples truncated to T terms, never more than the N/2 + 1
// that N samples determine; evaluation sums the series at a fraction of the
// stroke. Loading the card itself is left to the card input.
#include "engine/model/fourier.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "engine/engine.h"
#include "engine/logging.h"
#include "engine/run_plausibility.h"

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

void freeSet(FourierCoeffs_t* set) {
  delete[] set->a;
  delete[] set->b;
  set->a = nullptr;
  set->b = nullptr;
  set->count = 0;
}

// Sums sample * cos and sample * sin of harmonic i over the N samples into
// a[i], b[i]. The phase of sample n for harmonic i is 2 pi (i n mod N) / N,
// reduced exactly in integers so high harmonics lose no precision; cosTab and
// sinTab, when given, hold cos/sin of 2 pi k / N for k = 0..N-1.
void accumulate(const double* samples, int N, int terms, const double* cosTab, const double* sinTab,
                double* a, double* b) {
  for (int i = 0; i < terms; ++i) {
    const int64_t step = i % N;
    int64_t k = 0;  // (i * n) mod N
    double sa = 0.0, sb = 0.0;
    for (int n = 0; n < N; ++n) {
      const double y = samples[n];
      double c, s;
      if (cosTab) {
        c = cosTab[k];
        s = sinTab[k];
      } else {
        const double angle = kTwoPi * static_cast<double>(k) / N;
        c = std::cos(angle);
        s = std::sin(angle);
      }
      // A NaN sample adds nothing to either sum.
      const double pc = y * c;
      const double ps = y * s;
      if (!std::isnan(pc)) sa += pc;
      if (!std::isnan(ps)) sb += ps;
      k += step;
      if (k >= N) k -= N;
    }
    a[i] = sa;
    b[i] = sb;
  }
}

}  // namespace

Fourier::Fourier()
    : posCoeffs{0, nullptr, nullptr},
      loadCoeffs{0, nullptr, nullptr},
      posTerms(0),
      loadTerms(0),
      sampleCount(0),
      angularStep(0.0) {}

Fourier::~Fourier() {
  freeSet(&posCoeffs);
  freeSet(&loadCoeffs);
}

bool Fourier::CalculateCoefficients(FourierCoeffs_t* set, const double* samples, int N, int terms) {
  if (!set) return false;
  if (terms <= 0) {
    Logme("Invalid Fourier coefficent value");
    return false;
  }
  const bool haveSamples = N > 0 && samples;
  if (haveSamples) {
    sampleCount = N;
    angularStep = kTwoPi / N;
  }
  if (terms > kMaxTerms) {
    Logme("Coefficient array too large");
    return false;
  }
  // Without samples there is nothing to fit (and N/2 would be 0): keep the
  // coefficients the set has.
  if (!haveSamples) {
    Logme("Fourier fit: no card samples (%d)", N);
    return false;
  }

  // N samples determine N/2 + 1 terms (integer division) and no more: the
  // mean, the harmonics below N/2 with a cosine and a sine each, and for an
  // even N the harmonic N/2, whose sine is 0 at every sample. A harmonic
  // above that takes the samples of a lower one (harmonic i and N - i agree
  // at every sample), so fitting it would count that harmonic twice and the
  // series would miss its own points. The count asked for is kept by the
  // caller for the next card.
  const int supported = N / 2 + 1;
  if (terms > supported) {
    Logme("Fourier fit: %d terms asked, but a card of %d points determines only %d (the mean and harmonics up to "
          "%d; higher ones alias onto them): %d fitted",
          terms, N, supported, N / 2, supported);
    terms = supported;
  }

  delete[] set->a;
  set->a = new (std::nothrow) double[terms];
  delete[] set->b;
  set->b = new (std::nothrow) double[terms];
  if (!set->a || !set->b) {
    Logme("Coefficient memory error");
    freeSet(set);
    return false;
  }
  set->count = terms;

  // The phase table turns N*T cos/sin calls into N; without memory for it the
  // phases are computed one by one.
  std::unique_ptr<double[]> table(new (std::nothrow) double[2 * static_cast<size_t>(N)]);
  const double* cosTab = nullptr;
  const double* sinTab = nullptr;
  if (table) {
    double* c = table.get();
    double* s = c + N;
    for (int k = 0; k < N; ++k) {
      const double angle = kTwoPi * k / N;
      c[k] = std::cos(angle);
      s[k] = std::sin(angle);
    }
    cosTab = c;
    sinTab = s;
  }
  accumulate(samples, N, terms, cosTab, sinTab, set->a, set->b);

  const double half = N / 2.0;
  for (int i = 0; i < terms; ++i) {
    set->a[i] /= half;
    set->b[i] /= half;
    // The harmonic N/2 of an even N alternates sample by sample: its sum
    // over the samples is N, not N/2, so its cosine takes half the weight of
    // the others, and it has no sine. With it the series passes through
    // every sample.
    if (N % 2 == 0 && i == N / 2) {
      set->a[i] /= 2.0;
      set->b[i] = 0.0;
    }
    // Samples near the largest double overflow the sums: such a series
    // would redraw every card as NaN, so there is none.
    if (!std::isfinite(set->a[i]) || !std::isfinite(set->b[i])) {
      Logme("Fourier fit: term %d is not finite (card values too large); no series", i);
      freeSet(set);
      return false;
    }
  }
  // A value of the series is at most |a0|/2 + sum(|ai| + |bi|): when that
  // bound overflows, evaluating it can meet inf - inf.
  double bound = std::fabs(set->a[0]) / 2.0;
  for (int i = 1; i < terms; ++i) bound += std::fabs(set->a[i]) + std::fabs(set->b[i]);
  if (!std::isfinite(bound)) {
    Logme("Fourier fit: the series' values can exceed the largest double (card values too large); no series");
    freeSet(set);
    return false;
  }
  return true;
}

double Fourier::CalculateValueFromTimePercentAndFourierCoefficients(FourierCoeffs_t set, double x) {
  if (set.count <= 0 || !set.a || !set.b) return 0.0;
  // One period is one stroke: only the fraction of x matters.
  x -= std::floor(x);
  const double w = kTwoPi * x;
  const double c1 = std::cos(w);
  const double s1 = std::sin(w);
  double value = set.a[0] / 2.0;
  // cos(i w), sin(i w) by the angle-addition recurrence.
  double c = c1, s = s1;
  for (int i = 1; i < set.count; ++i) {
    value += set.a[i] * c + set.b[i] * s;
    const double cn = c * c1 - s * s1;
    s = s * c1 + c * s1;
    c = cn;
  }
  return value;
}

double Fourier::CalculateValueFromStrokeTimePercentPos(double x) const {
  return CalculateValueFromTimePercentAndFourierCoefficients(posCoeffs, x);
}

double Fourier::CalculateValueFromStrokeTimePercentLoad(double x) const {
  return CalculateValueFromTimePercentAndFourierCoefficients(loadCoeffs, x);
}

double Fourier::CalculateValueFromTimeAndPointCountPos(int i, int n) const {
  if (n <= 0) return 0.0;
  return CalculateValueFromStrokeTimePercentPos(static_cast<double>(i) / n);
}

double Fourier::CalculateValueFromTimeAndPointCountLoad(int i, int n) const {
  if (n <= 0) return 0.0;
  return CalculateValueFromStrokeTimePercentLoad(static_cast<double>(i) / n);
}

void Fourier::DumpCoeffs(FourierCoeffs_t set) {
  if (!set.a || !set.b) return;
  for (int i = 0; i < set.count; ++i) Logme("\tA[%i]:%lf\tB[%i]:%lf", i, set.a[i], i, set.b[i]);
}

void Fourier::DumpPositionsMeasured() const { Logme("\n\n\n\nMeasured Position:"); }

void Fourier::DumpPositionsCalculated(int n) const {
  Logme("\n\n\nEstimated Position:");
  // Sample i sits at the angle i * angularStep, that is at the stroke
  // fraction i * angularStep / 2 pi.
  for (int i = 0; i < n; ++i)
    Logme("%lf", CalculateValueFromStrokeTimePercentPos(i * angularStep / kTwoPi));
  Logme("Done");
}

// ---- The engine object's series of the measured card

namespace {

// Fits one series of the measured card. A count outside 1..kMaxTerms is
// refused (the fit logs why) and changes nothing: false, so that the
// upscaled card and its diagnosis stay as they are. With a valid count and
// no card yet there is nothing to fit: the count waits for the next card.
bool refit(Fourier& f, FourierCoeffs_t* set, int32_t* wanted, const double* samples, int n, int terms) {
  if (terms < 1 || terms > Fourier::kMaxTerms) {
    f.CalculateCoefficients(set, nullptr, 0, terms);
    return false;
  }
  *wanted = terms;
  if (samples && n > 0) f.CalculateCoefficients(set, samples, n, terms);
  return true;
}

}  // namespace

bool vorn::SetFourierCoeffCountPos(int terms) {
  return refit(*fourier, &fourier->posCoeffs, &fourier->posTerms, measConfig.surfacePosition,
               measConfig.pointCount, terms) &&
         RecalculateUpscaledPoints();
}

bool vorn::SetFourierCoeffCountLoad(int terms) {
  return refit(*fourier, &fourier->loadCoeffs, &fourier->loadTerms, measConfig.surfaceLoad,
               measConfig.pointCount, terms) &&
         RecalculateUpscaledPoints();
}

bool vorn::RecalculateFourierCoeffs() {
  // Through the fit itself, so that a count never set (0) is reported.
  fourier->CalculateCoefficients(&fourier->posCoeffs, measConfig.surfacePosition, measConfig.pointCount,
                                 fourier->posTerms);
  fourier->CalculateCoefficients(&fourier->loadCoeffs, measConfig.surfaceLoad, measConfig.pointCount,
                                 fourier->loadTerms);
  return RecalculateUpscaledPoints();
}

// Whatever redraws the upscaled card (its point count, a term count, a
// card loaded) comes through here: the diagnosis of the card it replaces,
// pump card, envelope, grid and cards at depth, is released as after a
// failed run, so that no getter hands it out as the new card's.
bool vorn::RecalculateUpscaledPoints() {
  WaveConfig& u = upscConfig;
  if (!u.HasValidArrays()) return false;
  ReleaseAnalysis(plausibility::kUpscaledSlot);
  const int n = u.pointCount;
  for (int i = 0; i < n; ++i) {
    u.surfacePosition[i] = fourier->CalculateValueFromTimeAndPointCountPos(i, n);
    u.surfaceLoad[i] = fourier->CalculateValueFromTimeAndPointCountLoad(i, n);
  }
  markSeriesReadersOutOfDate();
  return true;
}
