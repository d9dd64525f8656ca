/*
 * Tests that the plugin copes with bad input: non-finite and extreme finite samples, sample rates
 * from 1 kHz to 384 kHz, crossover settings at or above half the rate, and odd host calls. Each
 * test builds a PlugHarness, sets parameters by index with `set`, runs blocks with `run`, and then
 * checks both the two output channels and the engine's own fields. Non-finite samples are checked
 * by running two harnesses side by side and comparing their outputs exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineStates.h"
#include "PlugFixture.h"

namespace
{
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Returns false at the first NaN or infinity; an empty vector counts as finite.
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

// Two harnesses get the same settings and the same noise. One has a 40-sample burst of a bad value
// at samples 300 to 339 on one channel, and the other has 0.0 in the same place. Their outputs
// must match bit for bit.
TEST(Robustness, NonFiniteInputSamplesReadAsSilence)
{
  struct Case
  {
    const char* name;
    int channel;
    double bad;
    // Index of the side-chain switch that gets set to 1 when the burst goes into side-chain
    // channel 2 or 3, so that the bad samples actually reach a band.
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
    // Both harnesses are set up identically, so the input is the only difference between them.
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
    // The low compressor's envelope is carried from block to block, so a NaN that got into it
    // would still be there after the burst ends.
    EXPECT_TRUE(std::isfinite(dirty.plug->engine.lowComp.envelope));
  }
}

TEST(Robustness, FiniteInputIsUntouchedBySanitising)
{
  // Values at the edges of the finite range pass through as they are (denormals included).
  PlugHarness h;
  // Setting this to 1 keeps the engine active; the settings tests show that 0 clears `active`.
  h.set(kBypass, 1);
  // The smallest subnormal, the smallest normal number (negated), values near the largest finite
  // double, and both signed zeros.
  const std::vector<double> edge = {std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::min(),
                                    1e300, -1e300, 0.0, -0.0};
  const auto out = h.run({edge, edge}, static_cast<int>(edge.size()));
  // A non-zero filter state shows that the samples were filtered rather than replaced by zeros.
  EXPECT_NE(h.plug->engine.inputFilterL.z1, 0.0) << "processed, not zeroed";
  EXPECT_TRUE(allFinite(out[0]) && allFinite(out[1]));
  for (const auto& [name, value] : engineStates(h.plug->engine))
    EXPECT_TRUE(std::isfinite(value)) << name << " = " << value;
}

TEST(Robustness, AnyPositiveSampleRateGivesFiniteOutput)
{
  // At the low rates the crossovers lie above half the rate. For example, at 1000 Hz, 12000 Hz
  // divided by the rate is 12.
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
    // Eight blocks, so that the state carried between blocks is exercised as well as a single
    // block.
    for (int block = 0; block < 8; ++block)
    {
      const auto out = h.run({noise(512, 0.9, 1), noise(512, 0.9, 2), noise(512, 0.9, 3), noise(512, 0.9, 4)}, 512);
      ASSERT_TRUE(allFinite(out[0]) && allFinite(out[1])) << "block " << block;
    }
    // Fc is normalised to the rate, so it has to stay below 0.5 even at 1000 Hz.
    EXPECT_LT(h.plug->engine.highShelfL.Fc, 0.5);
    EXPECT_LT(h.plug->engine.inputFilterL.Fc, 0.5);
  }
}

// Each row gives the expected normalised frequencies: low is lowX / rate, mid is (highX * 0.5 +
// lowX) / rate, and high is highX / rate. Any of these that reaches 0.5 becomes 0.49. At 22050 Hz,
// 11024 gives 0.49995… and is kept, while 11025 gives exactly 0.5 and is limited. At 8000 Hz the
// mid value (6000 + 1200) / 8000 = 0.9 becomes 0.49.
TEST(Robustness, OnlyFrequenciesFromHalfTheRateUpAreLimited)
{
  // Below half the rate the quotient stands, however close; from half the rate up tan(pi * Fc) is past its pole.
  const struct
  {
    double rate, lowX, highX;
    double lowFc, midFc, highFc;
  } cases[] = {
    {22050.0, 425.0, 10500.0, 425.0 / 22050.0, (10500.0 * 0.5 + 425.0) / 22050.0, 10500.0 / 22050.0},
    {22050.0, 1200.0, 11024.0, 1200.0 / 22050.0, (11024.0 * 0.5 + 1200.0) / 22050.0, 11024.0 / 22050.0},
    {22050.0, 1200.0, 11025.0, 1200.0 / 22050.0, (11025.0 * 0.5 + 1200.0) / 22050.0, 0.49},
    {16000.0, 1200.0, 12000.0, 1200.0 / 16000.0, (12000.0 * 0.5 + 1200.0) / 16000.0, 0.49},
    {8000.0, 1200.0, 12000.0, 1200.0 / 8000.0, 0.49, 0.49},
    {2000.0, 1200.0, 5500.0, 0.49, 0.49, 0.49},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, crossovers " << c.lowX << " and " << c.highX);
    PlugHarness h(2, c.rate);
    h.set(kLowCrossover, c.lowX);
    h.set(kHighCrossover, c.highX);
    // A run of zero frames is enough for the test to expect the new crossover frequencies to be in
    // the filters.
    h.run({}, 0);
    const tarveloEngine& p = h.plug->engine;
    for (const biquad* f : {&p.lowBandFilter, &p.lowShelfL, &p.lowShelfR})
      EXPECT_EQ(f->Fc, c.lowFc);
    for (const biquad* f : {&p.midBandFilter, &p.midPeakL, &p.midPeakR})
      EXPECT_EQ(f->Fc, c.midFc);
    for (const biquad* f : {&p.highBandFilter, &p.highShelfL, &p.highShelfR})
      EXPECT_EQ(f->Fc, c.highFc);
    // The input filter sits at 500 Hz. At 2000 Hz that is 0.25, so none of the listed rates
    // reaches the limit here.
    EXPECT_EQ(p.inputFilterL.Fc, 500.0 / c.rate < 0.5 ? 500.0 / c.rate : 0.49);
  }
}

TEST(Robustness, CommonRatesKeepTheirExactFrequencies)
{
  // From 44.1 kHz up no setting reaches the limit: the normalised frequencies are plain quotients.
  PlugHarness h(2, 44100.0);
  h.set(kLowCrossover, 1200);
  h.set(kHighCrossover, 12000);
  h.run({}, 0);
  // At 44.1 kHz, 12000 / 44100 is about 0.27, well short of the limit, so the value is compared
  // exactly.
  EXPECT_EQ(h.plug->engine.highBandFilter.Fc, 12000.0 / 44100.0);
  EXPECT_EQ(h.plug->engine.midBandFilter.Fc, (12000.0 * 0.5 + 1200.0) / 44100.0);
}

TEST(Robustness, OddHostCallsAreHarmless)
{
  PlugHarness h;
  // Zero and negative frame counts, and resets called twice in a row, must neither crash nor leave
  // latency behind; oversampling is off by default.
  h.run({}, 0);
  h.run({}, -5);
  h.plug->OnReset();
  h.plug->OnReset();
  h.set(kBypass, 0);
  h.run({}, -1);
  EXPECT_EQ(h.plug->GetLatency(), 0);
}
