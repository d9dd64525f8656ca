#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "halfbandFir.h"

namespace
{
constexpr int kTaps = 129;
constexpr int kCentre = 64;

/** The taps built from the design's own list: the values at odd distance m = 1, 3, ..., 63 from the centre. */
std::array<double, kTaps> designTaps()
{
  const double odd[32] = {0.317956,  -0.105047, 0.061915,  -0.043056, 0.032309,  -0.025272, 0.020254,  -0.01647,
                          0.013505,  -0.011119, 0.009163,  -0.007542, 0.006187,  -0.005051, 0.004099,  -0.003301,
                          0.002635,  -0.002082, 0.001627,  -0.001255, 0.000954,  -0.000713, 0.000524,  -0.000377,
                          0.000264,  -0.00018,  0.000118,  -0.000075, 0.000045,  -0.000025, 0.000012,  -0.000005};
  std::array<double, kTaps> taps{};
  taps[kCentre] = 0.5;
  for (int i = 0; i < 32; ++i)
  {
    const int m = 2 * i + 1;
    taps[kCentre - m] = odd[i];
    taps[kCentre + m] = odd[i];
  }
  return taps;
}

/** Output of the interpolator and decimator in series at the doubled rate, for input `x` at that rate. */
std::vector<double> upThenDown(const std::vector<double>& x)
{
  halfbandFir up, down;
  std::vector<double> y;
  y.reserve(x.size());
  for (double v : x)
    y.push_back(down.process(2.0 * up.process(v)));
  return y;
}
} // namespace

TEST(HalfbandFir, TapsAreTheDesignsSymmetricHalfBand)
{
  const auto taps = designTaps();
  for (int k = 0; k < kTaps; ++k)
    EXPECT_EQ(halfbandFir::coeffs[k], taps[k]) << "tap " << k;
}

TEST(HalfbandFir, FirstOutputIsExactlyTheOffset)
{
  halfbandFir h;
  EXPECT_EQ(h.process(0.0), 1e-15);
  EXPECT_EQ(h.denormalOffset, -1e-15);
}

// The raw response carries the offset residue (up to about 1.3e-15 while the line fills); a second filter
// fed silence carries the same residue, so the difference of the two is the filter's linear response alone.
TEST(HalfbandFir, ImpulseResponseIsTheTaps)
{
  const auto taps = designTaps();
  halfbandFir h, silent;
  std::vector<double> response;
  for (int n = 0; n < kTaps; ++n)
  {
    const double y = h.process(n == 0 ? 1.0 : 0.0);
    const double residue = silent.process(0.0);
    EXPECT_NEAR(y, taps[n], 2e-15) << "sample " << n;
    EXPECT_NEAR(y - residue, taps[n], 2e-16) << "sample " << n;
    response.push_back(y);
  }
  const auto peak = std::max_element(response.begin(), response.end());
  EXPECT_EQ(peak - response.begin(), kCentre);
  EXPECT_NEAR(*peak, 0.5, 2e-15);
}

TEST(HalfbandFir, DcGainIsTheTapSum)
{
  halfbandFir h;
  for (int n = 0; n < kTaps - 1; ++n)
    h.process(1.0);
  for (int n = 0; n < 50; ++n)
    EXPECT_NEAR(h.process(1.0), 1.0 - 6e-6, 1e-15) << "call " << kTaps + n;
}

// The alternating offset sits at the filter's Nyquist frequency, where the gain is 6e-6: silence comes out
// as minus the current offset, 6 parts in a million short of it.
TEST(HalfbandFir, SilenceLeavesAnAlternatingResidue)
{
  halfbandFir h;
  for (int n = 0; n < kTaps; ++n)
    h.process(0.0);
  double previous = 0.0;
  for (int n = 0; n < 20; ++n)
  {
    const double y = h.process(0.0);
    const double offset = h.denormalOffset;
    EXPECT_NEAR(y, -offset * (1.0 - 6e-6), 1e-24);
    EXPECT_LT(std::fabs(y), 1e-15);
    EXPECT_NE(std::signbit(y), std::signbit(offset));
    if (n > 0)
    {
      EXPECT_NE(std::signbit(y), std::signbit(previous));
    }
    previous = y;
  }
}

TEST(HalfbandFir, ResetClearsTheLineButKeepsTheOffsetSign)
{
  const struct
  {
    int callsBefore;
    double firstAfterReset;
  } cases[] = {{0, 1e-15}, {1, -1e-15}, {2, 1e-15}, {7, -1e-15}, {130, 1e-15}, {131, -1e-15}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.callsBefore);
    halfbandFir h;
    for (int n = 0; n < c.callsBefore; ++n)
      h.process(n % 3 == 0 ? 0.7 : -0.2);
    h.reset();
    // With a cleared line every product is zero, so the output is exactly minus the new offset.
    EXPECT_EQ(h.process(0.0), c.firstAfterReset);
  }
}

TEST(HalfbandFir, UpAndDownAtTheDoubledRateDelayBy128Samples)
{
  std::vector<double> impulse(600, 0.0);
  impulse[0] = 1.0;
  const auto y = upThenDown(impulse);
  const auto peak = std::max_element(y.begin(), y.end());
  EXPECT_EQ(peak - y.begin(), 128);
  // Linear phase: symmetric about the delay.
  for (int k = 1; k <= 128; ++k)
    EXPECT_NEAR(y[static_cast<size_t>(128 - k)], y[static_cast<size_t>(128 + k)], 1e-14) << k;
}

// The way the output stage runs them: zero-stuffed up-sampling, then decimation keeping phase 0. A tone well
// inside the pass band comes out as itself, 64 host samples late.
TEST(HalfbandFir, TwoTimesOversamplingDelaysBy64HostSamples)
{
  constexpr int kFrames = 1000;
  constexpr int kLatency = 64;
  halfbandFir up, down;
  std::vector<double> in(kFrames), out(kFrames);
  for (int n = 0; n < kFrames; ++n)
  {
    in[static_cast<size_t>(n)] = 0.5 * std::sin(2.0 * 3.141592653589793 * 0.013 * n);
    for (int phase = 0; phase < 2; ++phase)
    {
      const double d = down.process(2.0 * up.process(phase == 0 ? in[static_cast<size_t>(n)] : 0.0));
      if (phase == 0)
        out[static_cast<size_t>(n)] = d;
    }
  }
  double worst = 0.0;
  for (int n = 300; n < kFrames; ++n)
    worst = std::max(worst, std::fabs(out[static_cast<size_t>(n)] - in[static_cast<size_t>(n - kLatency)]));
  EXPECT_LT(worst, 1e-4);
  // One sample off is far worse: the delay is 64, not 63 or 65.
  for (int shift : {kLatency - 1, kLatency + 1})
  {
    double off = 0.0;
    for (int n = 300; n < kFrames; ++n)
      off = std::max(off, std::fabs(out[static_cast<size_t>(n)] - in[static_cast<size_t>(n - shift)]));
    EXPECT_GT(off, 10 * worst) << shift;
  }
}
