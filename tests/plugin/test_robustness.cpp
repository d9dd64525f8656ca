#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlugFixture.h"

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool allFinite(const std::vector<double>& v)
{
  for (double x : v)
  {
    if (!std::isfinite(x))
      return false;
  }
  return true;
}
} // namespace

TEST(Robustness, NonFiniteInputSamplesReadAsSilence)
{
  struct Case
  {
    const char* name;
    int channel;
    double bad;
    int sidechainParam; // -1: none
  } cases[] = {
    {"NaN main left", 0, kNaN, -1},      {"+Inf main right", 1, kInf, -1},
    {"-Inf side left", 2, -kInf, kLowSidechain}, {"NaN side right", 3, kNaN, kMidSidechain},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    PlugHarness clean;
    PlugHarness dirty;
    for (PlugHarness* h : {&clean, &dirty})
    {
      h->set(kOversampling, 1);
      h->set(kLowInput, 30);
      if (c.sidechainParam >= 0)
        h->set(c.sidechainParam, 1);
    }
    std::array<std::vector<double>, 4> in;
    for (int ch = 0; ch < 4; ++ch)
      in[static_cast<size_t>(ch)] = noise(1024, 0.5, static_cast<unsigned>(ch + 1));
    auto withBurst = in;
    auto& target = withBurst[static_cast<size_t>(c.channel)];
    for (int i = 300; i < 340; ++i)
      target[static_cast<size_t>(i)] = c.bad;
    auto zeroed = in;
    for (int i = 300; i < 340; ++i)
      zeroed[static_cast<size_t>(c.channel)][static_cast<size_t>(i)] = 0.0;

    const auto a = clean.run(zeroed, 1024);
    const auto b = dirty.run(withBurst, 1024);
    EXPECT_TRUE(allFinite(b[0]) && allFinite(b[1]));
    EXPECT_EQ(a, b) << "a non-finite sample behaves exactly as 0.0";
    EXPECT_TRUE(std::isfinite(dirty.plug->lowComp.envelope));
  }
}

TEST(Robustness, FiniteInputIsUntouchedBySanitising)
{
  // Values at the edges of the finite range pass through as they are (denormals included).
  PlugHarness h;
  h.set(kBypass, 1);
  const std::vector<double> edge = {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min(),
                                    1e300, -1e300, 0.0, -0.0};
  const auto out = h.run({edge, edge}, static_cast<int>(edge.size()));
  (void)out; // huge samples may well overflow downstream; the point is that they are processed, not zeroed
  EXPECT_NE(h.plug->inputFilterL.z1, 0.0);
}

TEST(Robustness, AnyPositiveSampleRateGivesFiniteOutput)
{
  for (double fs : {1000.0, 1234.5678, 8000.0, 16000.0, 22050.0, 26000.0, 44100.0, 192000.0, 384000.0})
  {
    SCOPED_TRACE(fs);
    PlugHarness h(2, fs);
    h.set(kLowCrossover, 1200);
    h.set(kHighCrossover, 12000);
    h.set(kLowOutput, 40);
    h.set(kMidOutput, 40);
    h.set(kHighOutput, 40);
    h.set(kOversampling, 1);
    for (int block = 0; block < 8; ++block)
    {
      const auto out = h.run({noise(512, 0.9, 1), noise(512, 0.9, 2), noise(512, 0.9, 3), noise(512, 0.9, 4)}, 512);
      ASSERT_TRUE(allFinite(out[0]) && allFinite(out[1])) << "block " << block;
    }
    EXPECT_LE(h.plug->highShelfL.Fc, 0.45);
    EXPECT_LE(h.plug->inputFilterL.Fc, 0.45);
  }
}

TEST(Robustness, CommonRatesKeepTheirExactFrequencies)
{
  // From 44.1 kHz up no setting reaches the limit: the normalised frequencies are plain quotients.
  PlugHarness h(2, 44100.0);
  h.set(kLowCrossover, 1200);
  h.set(kHighCrossover, 12000);
  h.run({}, 0);
  EXPECT_EQ(h.plug->highBandFilter.Fc, 12000.0 / 44100.0);
  EXPECT_EQ(h.plug->midBandFilter.Fc, (12000.0 * 0.5 + 1200.0) / 44100.0);
}

TEST(Robustness, OddHostCallsAreHarmless)
{
  PlugHarness h;
  h.run({}, 0);
  h.run({}, -5);
  h.plug->OnReset();
  h.plug->OnReset();
  h.set(kBypass, 0);
  h.run({}, -1);
  EXPECT_EQ(h.plug->GetLatency(), 0);
}
