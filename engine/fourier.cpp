// Fit and evaluation of the truncated Fourier series of a card. The fit is a
// discrete Fourier transform of N equally spaced samples truncated to T terms;
// evaluation sums the series at a fraction of the stroke. Which card is fitted
// and where the re-sampled card goes is the engine object's business.
#include "fourier.h"

#include <cmath>
#include <memory>
#include <new>

#include "logging.h"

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

Fourier::Fourier() : posCoeffs{0, nullptr, nullptr}, loadCoeffs{0, nullptr, nullptr}, sampleCount(0), angularStep(0.0) {}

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
  // Without samples there is nothing to fit (and N/2 would be 0): keep the
  // coefficients the set has.
  if (N <= 0 || !samples) {
    Logme("Fourier fit: no card samples (%d)", N);
    return false;
  }
  sampleCount = N;
  angularStep = kTwoPi / N;
  if (terms > kMaxTerms) {
    Logme("Coefficient array too large");
    return false;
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
