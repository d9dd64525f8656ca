#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "compressor.h"

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double levelOf(double envelope) { return std::log(std::fabs(envelope)) * 8.685889638065037; }

double envelopeNear(double level) { return std::exp(level / 8.685889638065037); }

/** An envelope whose level is exactly `level` dB, found among the neighbours of the ideal one; NaN if none. */
double envelopeAtLevel(double level)
{
  double lo = std::exp(level / 8.685889638065037);
  double hi = lo;
  for (int i = 0; i < 1024; ++i)
  {
    if (levelOf(lo) == level)
      return lo;
    if (levelOf(hi) == level)
      return hi;
    lo = std::nextafter(lo, 0.0);
    hi = std::nextafter(hi, 2.0 * hi);
  }
  return kNaN;
}

/** One gain computation on an envelope that stands at `envelope` (an equal value is no attack and, without
 *  hold, releases towards itself, so the envelope stays exactly there). */
double gainAt(compressor& c, double envelope)
{
  c.envelope = envelope;
  return c.gainComputer(envelope, envelope);
}

void configure(compressor& c, double threshold, double knee, double ratio, int32_t hardLimit = 0)
{
  c.setThreshold(threshold);
  c.setKnee(knee);
  c.setRatio(ratio);
  c.hardLimit = hardLimit;
  c.calcCurve();
}
} // namespace

TEST(Compressor, ConstructsWithAHardKneeAtZeroDb)
{
  compressor c;
  envFollower reference;
  EXPECT_EQ(c.attackCoef, reference.attackCoef);
  EXPECT_EQ(c.releaseCoef, reference.releaseCoef);
  EXPECT_EQ(c.sampleRate, 44100.0);
  EXPECT_EQ(c.envelope, 0.0);
  EXPECT_EQ(c.holdSamples, 0);
  EXPECT_EQ(c.gainReduction, 0.0);
  EXPECT_EQ(c.knee, 0.0);
  EXPECT_EQ(c.ratio, 4.0);
  EXPECT_EQ(c.threshold, 0.0);
  EXPECT_EQ(c.hardLimit, 0);
  EXPECT_EQ(c.kneeWidth, 0.0);
  EXPECT_TRUE(std::signbit(c.kneeWidth)) << "0 x 0 x (-1) is -0.0, which is not above 0";
  EXPECT_EQ(c.kneeLow, 0.0);
  EXPECT_EQ(c.kneeHigh, 0.0);
  EXPECT_EQ(c.slope, 0.75);
}

TEST(Compressor, NewCompressorFedSilenceGivesZero)
{
  compressor c;
  for (int n = 0; n < 1000; ++n)
  {
    ASSERT_EQ(c.gainComputer(0.0, 0.0), 0.0);
    ASSERT_EQ(c.envelope, 0.0);
  }
  EXPECT_EQ(c.gainReduction, 0.0);
}

TEST(Compressor, ThresholdMinus20Knee04Ratio4AtEnvelope01)
{
  compressor c;
  c.setThreshold(-20.0);
  c.setKnee(0.4);
  c.setRatio(4.0);
  EXPECT_EQ(c.kneeWidth, 8.0);
  EXPECT_EQ(c.kneeLow, -24.0);
  EXPECT_EQ(c.kneeHigh, -16.0);
  EXPECT_EQ(c.slope, 0.75);
  EXPECT_EQ(gainAt(c, 0.1), -0.75);
  EXPECT_EQ(c.gainReduction, -0.75);
}

TEST(Compressor, CurvePoints)
{
  const struct
  {
    double threshold, knee, ratio;
    int32_t hardLimit;
    double level, expected;
  } cases[] = {
    // soft knee from -24 to -16 dB, slope 0.75
    {-20, 0.4, 4, 0, -30, 0.0},
    {-20, 0.4, 4, 0, -22, -0.1875},
    {-20, 0.4, 4, 0, -18, -1.6875},
    {-20, 0.4, 4, 0, -10, -7.5},
    {-20, 0.4, 4, 0, 6, -19.5},
    {-30, 0.2, 2, 0, -30, -0.375},
    // ratio 1: slope 0 everywhere, inside the knee too
    {-20, 0.4, 1, 0, -18, 0.0},
    {-20, 0.4, 1, 0, 0, 0.0},
    {-20, 0.0, 1, 0, -5, 0.0},
    // knee 0: hard knee, min((threshold - level) * slope, 0)
    {-20, 0.0, 4, 0, -21, 0.0},
    {-20, 0.0, 4, 0, -20, 0.0},
    {-20, 0.0, 4, 0, -19, -0.75},
    {-20, 0.0, 4, 0, -10, -7.5},
    // threshold at or above 0 dB: the knee width is not positive, so the knee is hard
    {0, 0.4, 4, 0, -1, 0.0},
    {0, 0.4, 4, 0, 0, 0.0},
    {0, 0.4, 4, 0, 4, -3.0},
    {6, 0.4, 4, 0, 5, 0.0},
    {6, 0.4, 4, 0, 7, -0.75},
    {6, 0.4, 4, 0, 10, -3.0},
    {1, 0.4, 3, 0, 4, -2.0}, // the low band's threshold with its input at 0 dB
    // hardLimit: slope 1 whatever the ratio
    {-20, 0.0, 4, 1, -10, -10.0},
    {-20, 0.4, 2, 1, -20, -1.0},
    {-20, 0.4, 2, 1, -5, -15.0},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " knee " << c.knee << " ratio " << c.ratio
                                    << " hardLimit " << c.hardLimit << " level " << c.level);
    compressor comp;
    configure(comp, c.threshold, c.knee, c.ratio, c.hardLimit);
    EXPECT_NEAR(gainAt(comp, envelopeNear(c.level)), c.expected, 1e-12);
    EXPECT_LE(comp.gainReduction, 0.0);
  }
}

// At kneeLow and kneeHigh exactly the straight branch applies. The two branches meet there, so the cases
// are chosen where their roundings differ in the last bits.
TEST(Compressor, KneeEdgesTakeTheStraightBranch)
{
  const struct
  {
    double threshold, knee, ratio;
  } cases[] = {{-25.5, 0.4, 4.0}, {-9.1, 0.37, 13.0}, {-25.5, 0.1, 3.0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " knee " << c.knee);
    compressor comp;
    configure(comp, c.threshold, c.knee, c.ratio);
    ASSERT_GT(comp.kneeWidth, 0.0);

    const double high = envelopeAtLevel(comp.kneeHigh);
    ASSERT_FALSE(std::isnan(high));
    const double level = comp.kneeHigh;
    const double straight = (comp.threshold - level) * comp.slope;
    const double kneeFormula = (comp.kneeLow - level) * (((level - comp.kneeLow) / comp.kneeWidth) * 0.5 * comp.slope);
    ASSERT_NE(straight, kneeFormula) << "this case would not tell the branches apart";
    EXPECT_EQ(gainAt(comp, high), straight);
    EXPECT_NEAR(straight, -comp.slope * comp.kneeWidth / 2.0, 1e-12);

    const double low = envelopeAtLevel(comp.kneeLow);
    ASSERT_FALSE(std::isnan(low));
    EXPECT_EQ(gainAt(comp, low), 0.0);
  }
}

TEST(Compressor, GainComputerDetectsTheLargerSignedArgument)
{
  const struct
  {
    double a, b, detected;
  } cases[] = {
    {-0.9, 0.1, 0.1}, {0.1, -0.9, 0.1}, {-0.9, -0.2, 0.2}, {0.3, 0.3, 0.3},
    {0.5, kNaN, 0.5}, // b > a is false: a
    {kNaN, 0.5, kNaN},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b);
    compressor comp, reference;
    comp.gainComputer(c.a, c.b);
    reference.gainComputer(c.detected, c.detected);
    if (std::isnan(c.detected))
      EXPECT_TRUE(std::isnan(comp.envelope));
    else
      EXPECT_EQ(comp.envelope, reference.envelope);
  }
}

TEST(Compressor, GainComputerTakesTheSlopeFromHardLimit)
{
  compressor c;
  configure(c, -20.0, 0.0, 4.0);
  c.hardLimit = 1; // without calcCurve
  EXPECT_NEAR(gainAt(c, envelopeNear(-10.0)), -10.0, 1e-12);
  EXPECT_EQ(c.slope, 1.0);
}

// A NaN envelope (a NaN detector value on a release step) gives a NaN level, which the straight branch
// turns into 0: the gain computer never returns NaN.
TEST(Compressor, NaNDetectorGivesNoReduction)
{
  compressor c;
  configure(c, -20.0, 0.4, 4.0);
  c.gainComputer(1.0, 1.0);
  EXPECT_EQ(c.gainComputer(kNaN, kNaN), 0.0);
  for (double x : {0.0, 1.0, 10.0})
    EXPECT_EQ(c.gainComputer(x, x), 0.0);
}

TEST(Compressor, SettersRunCalcCurveOnlyForANewValue)
{
  using Setter = void (compressor::*)(double);
  const struct
  {
    const char* name;
    Setter set;
    double compressor::*field;
    double value;
    bool recomputes;
  } cases[] = {
    {"ratio", &compressor::setRatio, &compressor::ratio, 4.0, false},
    {"ratio", &compressor::setRatio, &compressor::ratio, 5.0, true},
    {"ratio", &compressor::setRatio, &compressor::ratio, kNaN, true},
    {"threshold", &compressor::setThreshold, &compressor::threshold, -20.0, false},
    {"threshold", &compressor::setThreshold, &compressor::threshold, -10.0, true},
    {"threshold", &compressor::setThreshold, &compressor::threshold, kNaN, true},
    {"knee", &compressor::setKnee, &compressor::knee, 0.4, false},
    {"knee", &compressor::setKnee, &compressor::knee, 0.2, true},
    {"knee", &compressor::setKnee, &compressor::knee, kNaN, true},
  };
  constexpr double kSentinel = 12345.0; // calcCurve never gives it for these values
  for (const auto& c : cases)
  {
    for (int repeat = 0; repeat < 2; ++repeat) // the second time the value is stored already (a NaN still differs)
    {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.value << " repeat " << repeat);
      compressor comp;
      configure(comp, -20.0, 0.4, 4.0);
      if (repeat)
        (comp.*c.set)(c.value);
      comp.kneeWidth = comp.kneeLow = comp.kneeHigh = comp.slope = kSentinel;
      (comp.*c.set)(c.value);

      const bool recomputes = c.recomputes && (repeat == 0 || std::isnan(c.value));
      if (std::isnan(c.value))
        EXPECT_TRUE(std::isnan(comp.*c.field));
      else
        EXPECT_EQ(comp.*c.field, c.value);
      if (recomputes)
      {
        compressor reference;
        configure(reference, comp.threshold, comp.knee, comp.ratio);
        for (double compressor::*derived :
             {&compressor::kneeWidth, &compressor::kneeLow, &compressor::kneeHigh, &compressor::slope})
        {
          EXPECT_NE(comp.*derived, kSentinel);
          if (!std::isnan(reference.*derived))
          {
            EXPECT_EQ(comp.*derived, reference.*derived);
          }
        }
      }
      else
      {
        EXPECT_EQ(comp.kneeWidth, kSentinel);
        EXPECT_EQ(comp.kneeLow, kSentinel);
        EXPECT_EQ(comp.kneeHigh, kSentinel);
        EXPECT_EQ(comp.slope, kSentinel);
      }
    }
  }
}

TEST(Compressor, NegativeZeroThresholdEqualsTheStoredZero)
{
  compressor c;
  c.setThreshold(-0.0);
  EXPECT_FALSE(std::signbit(c.threshold));
  EXPECT_TRUE(std::signbit(c.kneeWidth));
}

TEST(Compressor, ProcessScalesItsInputByTheStoredCurve)
{
  compressor c;
  configure(c, -20.0, 0.0, 4.0);
  c.hardLimit = 1; // process keeps the stored slope 0.75; only gainComputer recomputes it
  const double expectedGain = std::pow(10.0, -15.0 / 20.0);
  for (double in : {1.0, -1.0})
  {
    c.envelope = 1.0;
    envFollower& base = c; // slot 1 is the compressor's
    EXPECT_NEAR(base.process(in), in * expectedGain, 1e-12);
    EXPECT_NEAR(c.gainReduction, -15.0, 1e-12);
    EXPECT_EQ(c.slope, 0.75);
  }
}

namespace
{
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

/** One frame of the side-by-side paths: four lanes, aligned as the chain's working buffers are. */
struct alignas(32) lanesFrame
{
  double v[4];
};

/** The natural logarithm whose level is exactly `level` dB, found among the neighbours of the ideal one. */
double logAtLevel(double level)
{
  double lo = level / kLnToDb;
  double hi = lo;
  for (int i = 0; i < 64; ++i)
  {
    if (lo * kLnToDb == level)
      return lo;
    if (hi * kLnToDb == level)
      return hi;
    lo = std::nextafter(lo, -HUGE_VAL);
    hi = std::nextafter(hi, HUGE_VAL);
  }
  return level / kLnToDb;
}
} // namespace

// The chain runs the curves of its three compressors side by side, the ratio handed over after every frame. Each
// reduction and each compressor's state after the run must be those of gainFromLogEnvelope and setRatio frame by
// frame: inside and on the edges of a knee, on a hard knee, limiting, for silence (a logarithm of -inf) and NaN,
// with ratios that change and ratios that repeat (no new curve).
TEST(Compressor, SideBySideGainsAsFrameByFrameCalls)
{
  struct Curve
  {
    double threshold, knee, ratio;
    int32_t hardLimit;
  };
  const struct
  {
    const char* name;
    Curve curves[3];
    int frames;
  } cases[] = {
    {"the chain's knees", {{-29.0, 0.4, 3.0, 0}, {-34.0, 0.2, 5.0, 0}, {-59.0, 0.1, 13.0, 0}}, 160},
    {"hard knee and limiting", {{1.0, 0.4, 3.0, 0}, {-10.0, 0.0, 5.0, 0}, {-20.0, 0.3, 13.0, 1}}, 160},
    {"a single frame", {{-29.0, 0.4, 3.0, 0}, {-34.0, 0.2, 5.0, 0}, {-59.0, 0.1, 13.0, 0}}, 1},
    {"no frames", {{-29.0, 0.4, 3.0, 0}, {-34.0, 0.2, 5.0, 0}, {-59.0, 0.1, 13.0, 0}}, 0},
  };
  const double ratioBase[3] = {2.0, 4.0, 12.0};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    compressor low, mid, high;
    compressor* const comps[3] = {&low, &mid, &high};
    for (int b = 0; b < 3; ++b)
      configure(*comps[b], c.curves[b].threshold, c.curves[b].knee, c.curves[b].ratio, c.curves[b].hardLimit);
    compressor refs[3] = {low, mid, high};

    // Levels across each curve: its knee's edges and inside, around the threshold, silence and NaN.
    std::vector<lanesFrame> frames(static_cast<size_t>(c.frames));
    std::vector<double> ratioOffset(frames.size());
    for (int i = 0; i < c.frames; ++i)
    {
      for (int b = 0; b < 3; ++b)
      {
        const compressor& k = *comps[b];
        const double levels[] = {k.kneeLow, k.kneeHigh, (k.kneeLow + k.kneeHigh) * 0.5, k.threshold - 0.01,
                                 k.threshold + 3.0, k.threshold + 40.0, k.threshold - 40.0, -HUGE_VAL, kNaN};
        const double level = levels[static_cast<size_t>(i + b) % std::size(levels)];
        frames[static_cast<size_t>(i)].v[static_cast<size_t>(b)] = std::isfinite(level) ? logAtLevel(level) : level;
      }
      frames[static_cast<size_t>(i)].v[3] = 0.0;
      // Offsets that move with the audio, and runs where they repeat.
      ratioOffset[static_cast<size_t>(i)] = (i / 3) % 4 == 0 ? 1.0 : std::pow(10.0, 0.05 * std::sin(0.3 * i));
    }
    auto expected = frames;
    for (size_t i = 0; i < frames.size(); ++i)
    {
      for (size_t b = 0; b < 3; ++b)
      {
        expected[i].v[b] = refs[b].gainFromLogEnvelope(frames[i].v[b]) * kDbToGain;
        refs[b].setRatio(ratioOffset[i] + ratioBase[b]);
      }
    }

    compressor::gainsSideBySide(comps, frames.empty() ? nullptr : &frames.data()->v, ratioOffset.data(), ratioBase,
                                c.frames);
    for (size_t i = 0; i < frames.size(); ++i)
    {
      for (size_t b = 0; b < 3; ++b)
        ASSERT_EQ(bits(frames[i].v[b]), bits(expected[i].v[b])) << "frame " << i << ", lane " << b;
      ASSERT_EQ(frames[i].v[3], 0.0) << "frame " << i << ", the padding lane";
    }
    for (int b = 0; b < 3; ++b)
    {
      SCOPED_TRACE(testing::Message() << "compressor " << b);
      const compressor& k = *comps[b];
      const compressor& r = refs[b];
      const double compressor::*fields[] = {&compressor::gainReduction, &compressor::knee,      &compressor::ratio,
                                            &compressor::threshold,     &compressor::kneeWidth, &compressor::kneeLow,
                                            &compressor::kneeHigh,      &compressor::slope};
      for (const auto field : fields)
        EXPECT_EQ(bits(k.*field), bits(r.*field));
    }
  }
}

