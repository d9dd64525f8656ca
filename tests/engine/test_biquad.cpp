#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include "biquad.h"

namespace
{
constexpr double kPi = 3.141592653589793;

/** H(z) of the filter's current coefficients at `f` cycles per sample. */
std::complex<double> response(const biquad& f, double freq)
{
  const std::complex<double> zi = std::polar(1.0, -2.0 * kPi * freq);
  return (f.a0 + f.a1 * zi + f.a2 * zi * zi) / (1.0 + f.b1 * zi + f.b2 * zi * zi);
}

double dbToV(double db) { return std::pow(10.0, std::fabs(db) / 20.0); }

/** Gain of the shelves at Fc: their analog prototypes, (s^2 + V/Q s + V) / (s^2 + s/Q + 1) and the mirror
 *  image, evaluated at s = j. */
double shelfAtFc(double V, double Q) { return std::sqrt(V * V + Q * Q * (V - 1.0) * (V - 1.0)); }

struct GainRow
{
  const char* name;
  int type;
  double sign; // sign of peakGain; 0 for types that ignore it
  double (*dc)(double V, double Q);
  double (*nyquist)(double V, double Q);
  double (*atFc)(double V, double Q);
};

const GainRow kGainRows[] = {
  {"lowpass", biquad::lowpass, 0, [](double, double) { return 1.0; }, [](double, double) { return 0.0; },
   [](double, double Q) { return Q; }},
  {"highpass", biquad::highpass, 0, [](double, double) { return 0.0; }, [](double, double) { return 1.0; },
   [](double, double Q) { return Q; }},
  {"bandpass", biquad::bandpass, 0, [](double, double) { return 0.0; }, [](double, double) { return 0.0; },
   [](double, double) { return 1.0; }},
  {"notch", biquad::notch, 0, [](double, double) { return 1.0; }, [](double, double) { return 1.0; },
   [](double, double) { return 0.0; }},
  {"peak boost", biquad::peak, +1, [](double, double) { return 1.0; }, [](double, double) { return 1.0; },
   [](double V, double) { return V; }},
  {"peak cut", biquad::peak, -1, [](double, double) { return 1.0; }, [](double, double) { return 1.0; },
   [](double V, double) { return 1.0 / V; }},
  {"lowshelf boost", biquad::lowshelf, +1, [](double V, double) { return V; }, [](double, double) { return 1.0; },
   [](double V, double Q) { return shelfAtFc(V, Q); }},
  {"lowshelf cut", biquad::lowshelf, -1, [](double V, double) { return 1.0 / V; },
   [](double, double) { return 1.0; }, [](double V, double Q) { return 1.0 / shelfAtFc(V, Q); }},
  {"highshelf boost", biquad::highshelf, +1, [](double, double) { return 1.0; }, [](double V, double) { return V; },
   [](double V, double Q) { return shelfAtFc(V, Q); }},
  {"highshelf cut", biquad::highshelf, -1, [](double, double) { return 1.0; },
   [](double V, double) { return 1.0 / V; }, [](double V, double Q) { return 1.0 / shelfAtFc(V, Q); }},
};

struct DesignPoint
{
  double Fc, Q, gainDb;
};

// From a low corner with the input filters' very low Q to a wide, sharp one near the top of the band.
const DesignPoint kDesignPoints[] = {
  {500.0 / 44100.0, 0.007, 6.0}, {0.01, 0.707, 6.0}, {0.1, 0.4, 12.5}, {0.3, 2.5, 3.0}, {0.45, 1.0, 20.0},
};

void expectGain(double actual, double expected, const char* where)
{
  EXPECT_NEAR(actual, expected, 1e-9 * std::max(1.0, expected)) << where;
}
} // namespace

TEST(Biquad, CoefficientsGiveTheAnalyticGainsAtDcNyquistAndFc)
{
  for (const GainRow& row : kGainRows)
  {
    for (const DesignPoint& p : kDesignPoints)
    {
      SCOPED_TRACE(testing::Message() << row.name << " Fc " << p.Fc << " Q " << p.Q << " gain " << row.sign * p.gainDb);
      biquad f;
      f.setBiquad(row.type, p.Fc, p.Q, row.sign * p.gainDb);
      const double V = row.sign == 0 ? 1.0 : dbToV(p.gainDb);
      expectGain(std::abs(response(f, 0.0)), row.dc(V, p.Q), "DC");
      expectGain(std::abs(response(f, 0.5)), row.nyquist(V, p.Q), "Nyquist");
      expectGain(std::abs(response(f, p.Fc)), row.atFc(V, p.Q), "Fc");
    }
  }
}

// The coefficients are right only if process() realises the transfer function they describe: run steady
// tones through it and measure their amplitude.
TEST(Biquad, ProcessSettlesToTheAnalyticGains)
{
  constexpr double kFc = 0.1; // a 10-sample period, so whole periods fit the measuring window
  constexpr double kQ = 0.707;
  constexpr double kGainDb = 6.0;
  constexpr double kAmp = 0.25;
  constexpr int kSettle = 2000;
  constexpr int kWindow = 1000;

  for (const GainRow& row : kGainRows)
  {
    const double V = row.sign == 0 ? 1.0 : dbToV(kGainDb);
    const struct
    {
      double freq, expected;
    } tones[] = {{0.0, row.dc(V, kQ)}, {0.5, row.nyquist(V, kQ)}, {kFc, row.atFc(V, kQ)}};

    for (const auto& tone : tones)
    {
      SCOPED_TRACE(testing::Message() << row.name << " at " << tone.freq);
      biquad f;
      f.setBiquad(row.type, kFc, kQ, row.sign * kGainDb);
      double re = 0.0, im = 0.0;
      for (int n = 0; n < kSettle + kWindow; ++n)
      {
        const double phase = 2.0 * kPi * tone.freq * n;
        const double y = f.process(static_cast<float>(kAmp * std::cos(phase)));
        if (n >= kSettle)
        {
          re += y * std::cos(phase);
          im += y * std::sin(phase);
        }
      }
      // A tone at DC or Nyquist has no quadrature part, so its projection carries the whole amplitude once.
      const double scale = (tone.freq == 0.0 || tone.freq == 0.5) ? 1.0 : 2.0;
      const double amplitude = scale * std::hypot(re, im) / kWindow / kAmp;
      EXPECT_NEAR(amplitude, tone.expected, 1e-5);
    }
  }
}

// The exact identities between coefficients that put the zeros of types 0 to 3 exactly at DC / Nyquist.
TEST(Biquad, StructuralCoefficientIdentitiesAreExact)
{
  for (const DesignPoint& p : kDesignPoints)
  {
    SCOPED_TRACE(p.Fc);
    biquad lp, hp, bp, notch, peak;
    lp.setBiquad(biquad::lowpass, p.Fc, p.Q, 0.0);
    hp.setBiquad(biquad::highpass, p.Fc, p.Q, 0.0);
    bp.setBiquad(biquad::bandpass, p.Fc, p.Q, 0.0);
    notch.setBiquad(biquad::notch, p.Fc, p.Q, 0.0);
    peak.setBiquad(biquad::peak, p.Fc, p.Q, p.gainDb);

    EXPECT_EQ(lp.a1, lp.a0 + lp.a0);
    EXPECT_EQ(lp.a2, lp.a0);
    EXPECT_EQ(lp.a0 - lp.a1 + lp.a2, 0.0);
    EXPECT_EQ(hp.a1, -2.0 * hp.a0);
    EXPECT_EQ(hp.a2, hp.a0);
    EXPECT_EQ(hp.a0 + hp.a1 + hp.a2, 0.0);
    EXPECT_EQ(bp.a1, 0.0);
    EXPECT_FALSE(std::signbit(bp.a1)) << "a1 of the band-pass is +0.0";
    EXPECT_EQ(bp.a2, -bp.a0);
    EXPECT_EQ(notch.a2, notch.a0);
    EXPECT_EQ(notch.b1, notch.a1);
    EXPECT_EQ(peak.b1, peak.a1);
    // Types 0 to 3 share their denominator.
    for (const biquad* f : {&hp, &bp, &notch})
    {
      EXPECT_EQ(f->b1, lp.b1);
      EXPECT_EQ(f->b2, lp.b2);
    }
  }
}

class BiquadGainTypes : public testing::TestWithParam<int>
{
};

// V = 1: both rows coincide and the numerator equals the denominator.
TEST_P(BiquadGainTypes, ZeroGainIsFlat)
{
  for (const DesignPoint& p : kDesignPoints)
  {
    SCOPED_TRACE(p.Fc);
    for (double zero : {0.0, -0.0})
    {
      biquad f;
      f.setBiquad(GetParam(), p.Fc, p.Q, zero);
      EXPECT_EQ(f.a1, f.b1);
      EXPECT_EQ(f.a2, f.b2);
      EXPECT_NEAR(f.a0, 1.0, 4e-16);
      for (float x : {1.0f, -0.5f, 0.25f, 0.0f, 0.75f})
        EXPECT_NEAR(f.process(x), x, 1e-6);
    }
  }
}

// The cut row for -g is the boost row for +g with numerator and denominator exchanged.
TEST_P(BiquadGainTypes, CutUndoesBoost)
{
  for (const DesignPoint& p : kDesignPoints)
  {
    SCOPED_TRACE(p.Fc);
    biquad boost, cut;
    boost.setBiquad(GetParam(), p.Fc, p.Q, p.gainDb);
    cut.setBiquad(GetParam(), p.Fc, p.Q, -p.gainDb);

    const double nb = 1.0 / boost.a0; // boost's coefficients rescaled so that its denominator leads with 1
    const double nc = 1.0 / cut.a0;
    EXPECT_NEAR(cut.b1, boost.a1 * nb, 1e-12 * std::max(1.0, std::fabs(cut.b1)));
    EXPECT_NEAR(cut.b2, boost.a2 * nb, 1e-12 * std::max(1.0, std::fabs(cut.b2)));
    EXPECT_NEAR(boost.b1, cut.a1 * nc, 1e-12 * std::max(1.0, std::fabs(boost.b1)));
    EXPECT_NEAR(boost.b2, cut.a2 * nc, 1e-12 * std::max(1.0, std::fabs(boost.b2)));

    for (double freq : {0.0, 0.003, 0.05, p.Fc, 0.2, 0.37, 0.5})
      EXPECT_NEAR(std::abs(response(boost, freq) * response(cut, freq) - 1.0), 0.0, 1e-11) << freq;

    // In series the two are flat up to the single-precision hand-over between and after them.
    uint32_t s = 12345u;
    double worst = 0.0;
    for (int n = 0; n < 4000; ++n)
    {
      s = s * 1664525u + 1013904223u;
      const float x = static_cast<float>(static_cast<int32_t>(s) / 4294967296.0);
      worst = std::max(worst, std::fabs(static_cast<double>(cut.process(boost.process(x))) - x));
    }
    EXPECT_LT(worst, 1e-5);
  }
}

INSTANTIATE_TEST_SUITE_P(PeakAndShelves, BiquadGainTypes,
                         testing::Values(int{biquad::peak}, int{biquad::lowshelf}, int{biquad::highshelf}));

TEST(Biquad, DefaultFilterIsIdentity)
{
  biquad f;
  EXPECT_EQ(f.type, 0);
  EXPECT_EQ(f.Fc, 0.5);
  EXPECT_EQ(f.Q, 0.707);
  EXPECT_EQ(f.peakGain, 0.0);
  for (float x : {0.0f, 1.0f, -1.0f, 0.3f, 1e-38f, -1e-45f, 3.4e38f, -12345.678f})
  {
    EXPECT_EQ(f.process(x), x);
    EXPECT_EQ(f.z1, 0.0);
    EXPECT_EQ(f.z2, 0.0);
  }
}

TEST(Biquad, UnknownTypeStoresValuesButKeepsCoefficients)
{
  const int32_t unknownTypes[] = {7, -1, 100, std::numeric_limits<int32_t>::min()};
  for (int32_t type : unknownTypes)
  {
    SCOPED_TRACE(type);
    biquad fresh;
    fresh.setBiquad(type, 0.1, 2.0, 6.0);
    EXPECT_EQ(fresh.type, type);
    EXPECT_EQ(fresh.Fc, 0.1);
    EXPECT_EQ(fresh.Q, 2.0);
    EXPECT_EQ(fresh.peakGain, 6.0);
    EXPECT_EQ(fresh.a0, 1.0);
    EXPECT_EQ(fresh.a1, 0.0);
    EXPECT_EQ(fresh.a2, 0.0);
    EXPECT_EQ(fresh.b1, 0.0);
    EXPECT_EQ(fresh.b2, 0.0);
    for (float x : {0.5f, -0.25f, 1.0f})
      EXPECT_EQ(fresh.process(x), x);

    biquad lp;
    lp.setBiquad(biquad::lowpass, 0.05, 0.707, 0.0);
    const biquad before = lp;
    lp.setBiquad(type, 0.3, 5.0, -3.0);
    EXPECT_EQ(lp.a0, before.a0);
    EXPECT_EQ(lp.a1, before.a1);
    EXPECT_EQ(lp.a2, before.a2);
    EXPECT_EQ(lp.b1, before.b1);
    EXPECT_EQ(lp.b2, before.b2);
    EXPECT_EQ(lp.Fc, 0.3);
  }
}

// The block frame re-specifies every filter once per block: the filter's memory must survive that.
TEST(Biquad, RespecifyingKeepsTheState)
{
  struct Change
  {
    int type;
    double Fc, Q, gain;
  } changes[] = {
    {biquad::lowpass, 0.2, 0.707, 0.0},   {biquad::lowpass, 0.05, 3.0, 0.0}, {biquad::peak, 0.05, 0.707, 9.0},
    {biquad::highshelf, 0.1, 0.5, -6.0},  {biquad::bandpass, 0.05, 0.707, 0.0},
  };
  for (const Change& c : changes)
  {
    biquad f;
    f.setBiquad(biquad::lowpass, 0.05, 0.707, 0.0);
    for (int n = 0; n < 300; ++n)
      f.process(1.0f);
    const double z1 = f.z1;
    const double z2 = f.z2;
    ASSERT_NE(z1, 0.0);
    ASSERT_NE(z2, 0.0);

    f.setBiquad(c.type, c.Fc, c.Q, c.gain);
    EXPECT_EQ(f.z1, z1);
    EXPECT_EQ(f.z2, z2);
    EXPECT_EQ(f.process(1.0f), static_cast<float>(1.0 * f.a0 + z1)) << "the next output runs on the old state";
  }
}

// The state runs in double precision on the unrounded output, though each output is rounded to float.
TEST(Biquad, StateKeepsDoublePrecision)
{
  biquad integrator;
  integrator.b1 = -1.0; // y[n] = x[n] + y[n-1]
  const float x = 0.1f;
  double sum = 0.0;
  for (int n = 0; n < 100000; ++n)
  {
    sum += static_cast<double>(x);
    ASSERT_EQ(integrator.process(x), static_cast<float>(sum)) << "sample " << n;
  }
}

namespace
{
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

struct Spec
{
  int type;
  double Fc, Q, gain;
};

/** Noise and the values where narrowing to single precision decides: between two floats, exactly halfway (ties
 *  to even), signed zeros, the float subnormal range, the float maximum and beyond it. */
std::vector<double> narrowingInputs(uint32_t seed)
{
  std::vector<double> v = {0.1, 1.0 + 0x1p-24, 1.0 + 3 * 0x1p-24, -(1.0 + 0x1p-24), -0.0, 0.0, 1e-40, -3e-39, 1e36,
                           -1e30, 3.4028234663852886e38, 3.5e38, -1e300, 1e300, 1.0 / 3.0, 0.7};
  for (int i = 0; i < 500; ++i)
  {
    seed = seed * 1664525u + 1013904223u;
    v.push_back(1.5 * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0));
  }
  return v;
}
} // namespace

// The chain steps its filters two at a time (left and right, or two detectors): each lane must be the process step
// of its own filter, with the narrowing of input and output, from a running state and back into the filters.
TEST(Biquad, PairStepsEachFilterAsItsOwnProcess)
{
  const struct
  {
    const char* name;
    Spec first, second;
  } cases[] = {
    {"input band-passes", {biquad::bandpass, 500.0 / 44100.0, 0.007, 0.0}, {biquad::bandpass, 500.0 / 44100.0, 0.007, 0.0}},
    {"low and high detectors", {biquad::lowpass, 425.0 / 48000.0, 0.707, 0.0}, {biquad::highpass, 0.11, 0.707, 0.0}},
    {"low shelves boosting", {biquad::lowshelf, 0.01, 0.707, 20.0}, {biquad::lowshelf, 0.01, 0.707, 20.0}},
    {"peaks cutting", {biquad::peak, 0.07, 0.107, -12.0}, {biquad::peak, 0.07, 0.107, -12.0}},
    {"high shelf beside a notch", {biquad::highshelf, 0.2, 0.707, 9.0}, {biquad::notch, 0.3, 2.0, 0.0}},
    {"filters never specified", {-1, 0.0, 0.0, 0.0}, {-1, 0.0, 0.0, 0.0}},
  };
  const auto left = narrowingInputs(1);
  auto right = narrowingInputs(2);
  std::reverse(right.begin(), right.end());
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    biquad first;
    biquad second;
    if (c.first.type >= 0)
    {
      first.setBiquad(c.first.type, c.first.Fc, c.first.Q, c.first.gain);
      second.setBiquad(c.second.type, c.second.Fc, c.second.Q, c.second.gain);
    }
    for (int i = 0; i < 50; ++i)
    {
      first.process(0.25f);
      second.process(-0.5f);
    }
    biquad refFirst = first;
    biquad refSecond = second;
    biquadPair pair(first, second);
    for (size_t i = 0; i < left.size(); ++i)
    {
      const v2d out = pair.step(v2d{left[i], right[i]});
      const double expectFirst = refFirst.process(narrowToFloat(left[i]));
      const double expectSecond = refSecond.process(narrowToFloat(right[i]));
      ASSERT_EQ(bits(out[0]), bits(expectFirst)) << "frame " << i << ", input " << left[i];
      ASSERT_EQ(bits(out[1]), bits(expectSecond)) << "frame " << i << ", input " << right[i];
    }
    pair.storeState(first, second);
    EXPECT_EQ(bits(first.z1), bits(refFirst.z1));
    EXPECT_EQ(bits(first.z2), bits(refFirst.z2));
    EXPECT_EQ(bits(second.z1), bits(refSecond.z1));
    EXPECT_EQ(bits(second.z2), bits(refSecond.z2));
  }
}

// The block frame gives the right-hand filter of each pair the left one's specification instead of computing it
// again: it must be what setBiquad gives, and the right-hand filter keeps its own state.
TEST(Biquad, SpecifyAsTakesWhatSetBiquadGives)
{
  const Spec specs[] = {
    {biquad::lowpass, 0.01, 0.707, 0.0},   {biquad::highpass, 0.12, 0.707, 0.0}, {biquad::bandpass, 0.0113, 0.007, 0.0},
    {biquad::notch, 0.3, 2.0, 0.0},        {biquad::peak, 0.072, 0.107, 10.0},  {biquad::peak, 0.072, 0.107, -7.5},
    {biquad::peak, 0.072, 0.107, 0.0},     {biquad::lowshelf, 0.0096, 0.707, 20.0}, {biquad::lowshelf, 0.0096, 0.707, -3.0},
    {biquad::highshelf, 0.125, 0.707, 0.5}, {biquad::highshelf, 0.125, 0.707, -20.0},
  };
  for (const Spec& s : specs)
  {
    SCOPED_TRACE(testing::Message() << "type " << s.type << ", gain " << s.gain);
    biquad left;
    left.setBiquad(s.type, s.Fc, s.Q, s.gain);
    biquad viaSet;
    viaSet.setBiquad(biquad::lowpass, 0.2, 0.5, 0.0);
    for (int i = 0; i < 20; ++i)
      viaSet.process(0.3f);
    biquad viaCopy = viaSet;

    viaSet.setBiquad(s.type, s.Fc, s.Q, s.gain);
    viaCopy.specifyAs(left);
    const double biquad::*fields[] = {&biquad::a0, &biquad::a1, &biquad::a2, &biquad::b1, &biquad::b2, &biquad::Fc,
                                      &biquad::Q,  &biquad::peakGain, &biquad::z1, &biquad::z2};
    for (const auto field : fields)
      EXPECT_EQ(bits(viaCopy.*field), bits(viaSet.*field));
    EXPECT_EQ(viaCopy.type, viaSet.type);
  }
}
