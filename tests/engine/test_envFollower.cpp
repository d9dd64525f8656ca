#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "compressor.h"
#include "envFollower.h"

namespace
{
// The time coefficient and hold length, written out from their definitions.
double coefFor(double ms, double sampleRate) { return std::pow(0.01, 1.0 / (ms * sampleRate * 0.001)); }
int32_t holdFor(double ms, double sampleRate) { return static_cast<int32_t>((ms / 1000.0) * sampleRate); }

bool sameDouble(double a, double b)
{
  return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(EnvFollower, ConstructsForFiveAndFiftyMsAt44100)
{
  envFollower f;
  EXPECT_EQ(f.mode, 0);
  EXPECT_EQ(f.sampleRate, 44100.0);
  EXPECT_EQ(f.attackCoef, coefFor(5.0, 44100.0));
  EXPECT_EQ(f.releaseCoef, coefFor(50.0, 44100.0));
  EXPECT_EQ(f.envelope, 0.0);
  EXPECT_EQ(f.holdCounter, 0);
  EXPECT_EQ(f.holdSamples, 0);
}

// After the attack (release) time of a step, 1 % of the step remains.
TEST(EnvFollower, TimeConstantsLeaveOnePercentOfAStep)
{
  const struct
  {
    double attackMs, releaseMs, sampleRate;
    int attackSamples, releaseSamples;
  } cases[] = {
    {10.0, 100.0, 1000.0, 10, 100},
    {5.0, 50.0, 44100.0, 220, 2205}, // 220.5 samples: checked at the whole sample before
    {1.0, 3000.0, 48000.0, 48, 144000},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.sampleRate);
    envFollower f;
    f.setup(0, c.attackMs, c.releaseMs, 0.0, c.sampleRate);
    for (int n = 0; n < c.attackSamples; ++n)
      f.process(1.0);
    const double attackExact = c.attackMs * c.sampleRate * 0.001;
    EXPECT_NEAR(1.0 - f.envelope, std::pow(0.01, c.attackSamples / attackExact), 1e-9);

    const double top = f.envelope;
    for (int n = 0; n < c.releaseSamples; ++n)
      f.process(0.0);
    const double releaseExact = c.releaseMs * c.sampleRate * 0.001;
    EXPECT_NEAR(f.envelope / top, std::pow(0.01, c.releaseSamples / releaseExact), 1e-9);
  }
}

TEST(EnvFollower, DetectsTheAbsoluteValue)
{
  envFollower pos, neg;
  for (double x : {0.3, 0.9, 0.1, 0.0, 0.5})
    EXPECT_EQ(pos.process(x), neg.process(-x));
}

TEST(EnvFollower, EqualValueIsNoAttack)
{
  envFollower f;
  f.setup(0, 1.0, 10.0, 0.0, 1000.0);
  f.process(0.8);
  const double e = f.envelope;
  f.holdCounter = 5; // an attack would clear it
  EXPECT_EQ(f.process(e), e) << "a release towards the envelope itself leaves it where it is";
  EXPECT_EQ(f.holdCounter, 5);
}

// holdSamples 3: three samples stand still after the last attack sample, then the envelope releases, and
// the counter only restarts at the next attack sample (an equal value is none).
TEST(EnvFollower, HoldKeepsTheEnvelopeForHoldSamples)
{
  envFollower f;
  f.setup(0, 1.0, 10.0, 3.0, 1000.0);
  ASSERT_EQ(f.holdSamples, 3);
  const double rc = f.releaseCoef;

  f.process(1.0); // attack coefficient 0.01 at 1 sample per ms
  const double peak = f.envelope;
  ASSERT_DOUBLE_EQ(peak, 0.99);

  const struct
  {
    double in;
    double envelope;
    int32_t counter;
  } steps[] = {
    {0.0, peak, 1},
    {peak, peak, 2}, // equal: holds, does not restart the hold
    {0.0, peak, 3},
    {0.0, peak * rc, 3},      // hold over: releases
    {0.0, peak * rc * rc, 3}, // and goes on releasing, counter unchanged
    {0.9, (peak * rc * rc - 0.9) * 0.01 + 0.9, 0}, // the next attack restarts the hold
  };
  const double attackTarget = steps[5].envelope;
  for (const auto& s : steps)
  {
    f.process(s.in);
    EXPECT_DOUBLE_EQ(f.envelope, s.envelope) << "in " << s.in;
    EXPECT_EQ(f.holdCounter, s.counter) << "in " << s.in;
  }
  for (int n = 0; n < 3; ++n)
  {
    f.process(0.0);
    EXPECT_EQ(f.envelope, attackTarget);
  }
  f.process(0.0);
  EXPECT_LT(f.envelope, attackTarget);
}

TEST(EnvFollower, NaNOnAReleaseStepStaysForGood)
{
  envFollower f;
  f.process(0.5);
  f.process(kNaN);
  EXPECT_TRUE(std::isnan(f.envelope));
  for (double x : {0.0, 1.0, 1e9})
    EXPECT_TRUE(std::isnan(f.process(x)));
}

// Whatever the setters skip, the stored coefficient or hold length is the formula's value for the time last
// given, at the stored rate.
TEST(EnvFollower, SettersLeaveTheFormulasValueForTheLastTimeGiven)
{
  const std::vector<std::vector<double>> sequences = {
    {10.0},
    {10.0, 20.0, 10.0},
    {10.0, 10.0, 10.0},
    {5.0, 50.0, 5.0, 50.0}, // values the constructor used
    {1.0, kNaN, 1.0},
    {kNaN, kNaN},
    {0.0, -0.0}, // equal as numbers, different coefficients
    {-0.0, 0.0},
  };
  for (const auto& seq : sequences)
  {
    envFollower f;
    for (double ms : seq)
    {
      f.setAttack(ms);
      f.setRelease(ms);
      if (!std::isnan(ms)) // a NaN hold has no sample count (the cast would be undefined)
        f.setHold(ms);
    }
    const double last = seq.back();
    SCOPED_TRACE(testing::Message() << "last " << last << " after " << seq.size() << " values");
    EXPECT_TRUE(sameDouble(f.attackCoef, coefFor(last, 44100.0))) << f.attackCoef;
    EXPECT_TRUE(sameDouble(f.releaseCoef, coefFor(last, 44100.0))) << f.releaseCoef;
    double lastHold = 0.0; // the constructor's hold
    for (double ms : seq)
      lastHold = std::isnan(ms) ? lastHold : ms;
    EXPECT_EQ(f.holdSamples, holdFor(lastHold, 44100.0));
  }
}

TEST(EnvFollower, SettersUseTheRateOfTheLastSetup)
{
  envFollower f;
  f.setAttack(7.0);
  f.setRelease(300.0);
  f.setHold(2.0);
  f.setup(0, 7.0, 300.0, 2.0, 48000.0);
  f.setAttack(7.0);
  f.setRelease(300.0);
  f.setHold(2.0);
  EXPECT_EQ(f.attackCoef, coefFor(7.0, 48000.0));
  EXPECT_EQ(f.releaseCoef, coefFor(300.0, 48000.0));
  EXPECT_EQ(f.holdSamples, holdFor(2.0, 48000.0));
  f.setAttack(3.0);
  EXPECT_EQ(f.attackCoef, coefFor(3.0, 48000.0));
}

TEST(EnvFollower, SettersLeaveEnvelopeAndHoldCounterAlone)
{
  envFollower f;
  f.setup(0, 1.0, 10.0, 5.0, 1000.0);
  f.process(0.7);
  f.process(0.0);
  const double e = f.envelope;
  const int32_t counter = f.holdCounter;
  f.setAttack(2.0);
  f.setRelease(20.0);
  f.setHold(0.0);
  EXPECT_EQ(f.envelope, e);
  EXPECT_EQ(f.holdCounter, counter);
}

TEST(EnvFollower, HoldLengthTruncatesTowardZero)
{
  const struct
  {
    double ms, sampleRate;
    int32_t samples;
  } cases[] = {{0.0, 44100.0, 0}, {1.0, 44100.0, 44}, {0.999, 1000.0, 0}, {2.5, 1000.0, 2}, {-1.5, 1000.0, -1}};
  for (const auto& c : cases)
  {
    envFollower f;
    f.setup(0, 5.0, 50.0, c.ms, c.sampleRate);
    EXPECT_EQ(f.holdSamples, c.samples) << c.ms << " ms";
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

double noiseAt(uint32_t& seed, double amp)
{
  seed = seed * 1664525u + 1013904223u;
  return amp * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0);
}
} // namespace

// The chain steps its three followers side by side over each piece. Every value and the followers' state after
// the run must be those of envFollower::process frame by frame: with the chain's times, when one follower holds
// (and the three step one by one), on values equal to the envelope (no attack: the counter of an ended hold runs
// on), on a NaN, and when a follower is a compressor (whose own process must not run).
TEST(EnvFollower, SideBySideStepsAsProcessDoes)
{
  struct Times
  {
    double attackMs, releaseMs, holdMs;
  };
  const struct
  {
    const char* name;
    Times times[3];
    int frames;
    int nanFrame; // -1: none
    bool endedHold; // the low follower held before its hold was set to 0, and then only releases
  } cases[] = {
    {"the chain's times", {{10, 400, 0}, {1, 100, 0}, {50, 3000, 0}}, 300, -1, false},
    {"one follower holds", {{10, 400, 0}, {5, 50, 2}, {1, 100, 0}}, 300, -1, false},
    {"the counter of an ended hold", {{10, 400, 1}, {10, 400, 0}, {10, 400, 0}}, 100, -1, true},
    {"a NaN on a release step", {{10, 400, 0}, {10, 400, 0}, {10, 400, 0}}, 200, 150, false},
    {"a single frame", {{13.25, 825, 0}, {10, 400, 0}, {2, 100, 0}}, 1, -1, false},
    {"no frames", {{10, 400, 0}, {10, 400, 0}, {10, 400, 0}}, 0, -1, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    envFollower low;
    compressor mid;
    envFollower high;
    envFollower* const followers[3] = {&low, &mid, &high};
    mid.setThreshold(-40.0); // a curve of its own would leave a reduction behind
    uint32_t seed = 17;
    for (int b = 0; b < 3; ++b)
    {
      followers[b]->setup(0, c.times[b].attackMs, c.times[b].releaseMs, c.times[b].holdMs, 44100.0);
      for (int i = 0; i < 40; ++i)
        followers[b]->envFollower::process(noiseAt(seed, 0.8));
    }
    if (c.endedHold)
    {
      low.envFollower::process(1.0);
      for (int i = 0; i < 20; ++i)
        low.envFollower::process(0.0);
      low.setHold(0.0);
      ASSERT_EQ(low.holdCounter, 20);
    }
    envFollower refLow = low;
    compressor refMid = mid;
    envFollower refHigh = high;
    envFollower* const refs[3] = {&refLow, &refMid, &refHigh};

    // Frame by frame first; every seventh value of a lane is its envelope as it stands (no attack).
    std::vector<lanesFrame> frames(static_cast<size_t>(c.frames));
    std::vector<lanesFrame> expected(frames.size());
    for (int i = 0; i < c.frames; ++i)
    {
      for (int b = 0; b < 3; ++b)
      {
        double x = i % 7 == 3 ? refs[b]->envelope : noiseAt(seed, b == 1 ? 0.3 : 0.9);
        if (c.endedHold && b == 0 && i % 7 != 3)
          x = 0.0;
        if (i == c.nanFrame && b == 2)
          x = kNaN;
        frames[static_cast<size_t>(i)].v[static_cast<size_t>(b)] = x;
        expected[static_cast<size_t>(i)].v[static_cast<size_t>(b)] = std::fabs(refs[b]->envFollower::process(x));
      }
      frames[static_cast<size_t>(i)].v[3] = i % 2 ? -0.5 : 1.0;
      expected[static_cast<size_t>(i)].v[3] = std::fabs(frames[static_cast<size_t>(i)].v[3]);
    }

    envFollower::processSideBySide(followers, frames.empty() ? nullptr : &frames.data()->v, c.frames);
    for (size_t i = 0; i < frames.size(); ++i)
    {
      for (size_t b = 0; b < 4; ++b)
        ASSERT_EQ(bits(frames[i].v[b]), bits(expected[i].v[b])) << "frame " << i << ", lane " << b;
    }
    for (int b = 0; b < 3; ++b)
    {
      SCOPED_TRACE(testing::Message() << "follower " << b);
      EXPECT_EQ(bits(followers[b]->envelope), bits(refs[b]->envelope));
      EXPECT_EQ(followers[b]->holdCounter, refs[b]->holdCounter);
      EXPECT_EQ(followers[b]->holdSamples, refs[b]->holdSamples);
      EXPECT_EQ(bits(followers[b]->attackCoef), bits(refs[b]->attackCoef));
      EXPECT_EQ(bits(followers[b]->releaseCoef), bits(refs[b]->releaseCoef));
    }
    EXPECT_EQ(bits(mid.gainReduction), bits(refMid.gainReduction)) << "the compressor's own process ran";
  }
}
