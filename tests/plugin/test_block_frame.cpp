/*
 * Tests the frame around the processing chain: bypass behaviour, meter publishing, latency
 * reporting, what OnReset clears and when filters retune after a sample-rate change. Most tests
 * build a PlugHarness, change parameters through set() so OnParamChange runs, process a block and
 * then read engine fields directly. The latency test instead subclasses the plug-in class to
 * record every latency report it sends to the host. The meter test drives meterBallistics on its
 * own, with no plug-in object. Note that kBypass and the per-band bypass switches mean
 * "processing" at 1, their default, and "bypassed" at 0.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlugFixture.h"
#include "meterBallistics.h"

namespace
{
/** Records what the block frame reports to the host. */
class LatencyProbe : public Tarvelo
{
public:
  // No channels are connected here; the test connects the outputs itself before processing.
  LatencyProbe() : Tarvelo(iplug::InstanceInfo{}) {}
  // Every value passed to OnHostLatencyChange, in call order, so the test can count how often the
  // host was told.
  std::vector<int> reported;

protected:
  void OnHostLatencyChange(int samples) override { reported.push_back(samples); }
};
} // namespace

TEST(BlockFrame, BypassCopiesOnlyConnectedOutputChannels)
{
  for (int nOut : {1, 2})
  {
    SCOPED_TRACE(nOut);
    PlugHarness h(nOut);
    // 0 turns the whole chain off; the default of 1 processes.
    h.set(kBypass, 0);
    const auto left = noise(64, 0.5, 1);
    const auto right = noise(64, 0.5, 2);
    // Both outputs are pre-filled with -7, so a channel the bypass did not write keeps that value.
    // Inputs 3 and 4 must not appear in either output.
    const auto out = h.run({left, right, noise(64, 0.5, 3), noise(64, 0.5, 4)}, 64, -7.0);
    EXPECT_EQ(out[0], left);
    if (nOut == 2)
      EXPECT_EQ(out[1], right);
    else
      EXPECT_EQ(out[1], std::vector<double>(64, -7.0)) << "output 1 must not be written";
    // While bypassed, each of the three band meters reads exactly 1.0, the value that compression
    // pulls below 0.99 in the next test.
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(h.plug->engine.meterValues[b].load(), 1.0);
  }
}

// One processed block gives the engine non-trivial state; a bypassed block must then leave four
// pieces of that state bit-for-bit unchanged.
TEST(BlockFrame, BypassLeavesEngineStateStill)
{
  PlugHarness h;
  h.run({noise(256, 0.8, 1), noise(256, 0.8, 2)}, 256);
  const double offset = h.plug->engine.denormalOffset;
  const double z1 = h.plug->engine.inputFilterL.z1;
  const double env = h.plug->engine.lowComp.envelope;
  const double state = h.plug->engine.meterStates[0];
  h.set(kBypass, 0);
  h.run({noise(256, 0.8, 3), noise(256, 0.8, 4)}, 256);
  EXPECT_EQ(h.plug->engine.denormalOffset, offset);
  EXPECT_EQ(h.plug->engine.inputFilterL.z1, z1);
  EXPECT_EQ(h.plug->engine.lowComp.envelope, env);
  EXPECT_EQ(h.plug->engine.meterStates[0], state);
}

// A zero-frame block still writes meterValues. While bypassed they read 1.0 and meterStates keeps
// its last processed value. When processing resumes, even an empty block republishes that stored
// state.
TEST(BlockFrame, EmptyBlocksPublishMeterStates)
{
  PlugHarness h;
  h.run({}, 0);
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(h.plug->engine.meterValues[b].load(), 1.0);

  // 40 dB into the low compressor makes sure meterStates[0] moves well away from 1.0.
  h.set(kLowInput, 40);
  h.run({noise(4096, 0.9, 1), noise(4096, 0.9, 2)}, 4096);
  const double before = h.plug->engine.meterStates[0];
  ASSERT_LT(before, 0.99) << "heavy compression should move the low meter";

  h.set(kBypass, 0);
  // A bypassed 16-frame block with no inputs given; run() pads every missing channel with zeros.
  h.run({}, 16);
  EXPECT_EQ(h.plug->engine.meterValues[0].load(), 1.0);
  h.set(kBypass, 1);
  h.run({}, 0);
  EXPECT_EQ(h.plug->engine.meterValues[0].load(), before) << "after a bypass the meters resume from their states";
}

// Each step optionally changes one parameter, processes a silent 32-frame block and checks
// GetLatency. The steps build on one another, so each step starts from the settings the previous
// steps left.
TEST(BlockFrame, LatencyFollowsOversamplingWhileProcessing)
{
  LatencyProbe p;
  p.SetChannelConnections(iplug::kOutput, 0, 2, true);
  // Four input buffers and two output buffers, all silent, because only latency is checked.
  std::vector<double> buf[6];
  for (auto& b : buf)
    b.assign(32, 0.0);
  double* ins[4] = {buf[0].data(), buf[1].data(), buf[2].data(), buf[3].data()};
  double* outs[2] = {buf[4].data(), buf[5].data()};
  // Same as PlugHarness::set: the engine only sees a value once OnParamChange has run.
  auto set = [&](int idx, double v) {
    p.GetParam(idx)->Set(v);
    p.OnParamChange(idx);
  };

  struct Step
  {
    // -1 means the block is processed with no parameter change.
    int param;
    double value;
    int latencyAfterBlock;
  } steps[] = {
    {-1, 0, 0},           // defaults: no latency
    {kOversampling, 1, 64}, // reported at the end of the next processed block
    {kBypass, 0, 0},        // the bypassed block brings it to 0 after its copy
    {kOversampling, 0, 0},  // changed while bypassed: nothing to report
    {kOversampling, 1, 0},  // switched on while bypassed: stays 0
    {kBypass, 1, 64},       // processing resumes
    {kOversampling, 0, 0},
  };
  for (const Step& s : steps)
  {
    if (s.param >= 0)
      set(s.param, s.value);
    p.ProcessBlock(ins, outs, 32);
    EXPECT_EQ(p.GetLatency(), s.latencyAfterBlock);
  }
  // Seven blocks give four reports: 64 from step two, 0 from step three, 64 from step six and 0
  // from step seven. Steps that leave the latency where it was report nothing.
  EXPECT_EQ(p.reported, (std::vector<int>{64, 0, 64, 0})) << "the host hears of each change once";
}

// After an oversampled run, OnReset must keep the input filter, the compressor envelope and the
// denormal offset, but empty the four half-band filters.
TEST(BlockFrame, OnResetClearsOnlyTheOutputStage)
{
  PlugHarness h;
  // Oversampling is switched on so the half-band filters hold history before the reset.
  h.set(kOversampling, 1);
  h.run({noise(512, 0.5, 1), noise(512, 0.5, 2)}, 512);
  const double z1 = h.plug->engine.inputFilterL.z1;
  const double env = h.plug->engine.midComp.envelope;
  const double offset = h.plug->engine.denormalOffset;
  h.plug->OnReset();
  EXPECT_EQ(h.plug->engine.inputFilterL.z1, z1);
  EXPECT_EQ(h.plug->engine.midComp.envelope, env);
  EXPECT_EQ(h.plug->engine.denormalOffset, offset);

  // Empty delay lines: a silent sample comes out as the offset's residue alone.
  for (halfbandFir* f : {&h.plug->engine.upsamplerL, &h.plug->engine.upsamplerR, &h.plug->engine.downsamplerL, &h.plug->engine.downsamplerR})
    EXPECT_EQ(std::fabs(f->process(0.0)), 1e-15);
}

// Counts steps until the smoothed value is within 0.005 of 0.5, then within 0.01 of 1.0 on the way
// back. At 48 kHz, 0.25 s is 12000 steps and 0.2 s is 9600 steps.
TEST(BlockFrame, MetersFollowAGainStep)
{
  // Drive the ballistics directly: a step from 1.0 to 0.5 and back.
  const double fs = 48000.0;
  double s = 1.0;
  int n = 0;
  // The 100000-step bound stops a ballistic that never converges; the time check below then fails
  // instead of hanging.
  while (std::fabs(s - 0.5) > 0.005 && n < 100000)
  {
    s = meterBallistics(s, 0.5, fs);
    ++n;
  }
  EXPECT_NEAR(n / fs, 0.25, 0.03);
  n = 0;
  while (std::fabs(s - 1.0) > 0.01 && n < 100000)
  {
    s = meterBallistics(s, 1.0, fs);
    ++n;
  }
  EXPECT_NEAR(n / fs, 0.2, 0.03);
  // One further second at the target after settling.
  for (int i = 0; i < 48000; ++i)
    s = meterBallistics(s, 1.0, fs);
  EXPECT_NEAR(s, 1.0, 2e-5) << "then dithers tightly around the gain";
}

// Filter centre frequencies are stored normalised as Hz divided by the rate: for example, 425 Hz
// at 44.1 kHz gives about 0.00964. A zero-frame block is enough to apply the new rate.
TEST(BlockFrame, SampleRateChangeRetunesFiltersAtTheNextBlock)
{
  PlugHarness h(2, 44100.0);
  h.run({}, 0);
  EXPECT_DOUBLE_EQ(h.plug->engine.lowBandFilter.Fc, 425.0 / 44100.0);
  EXPECT_DOUBLE_EQ(h.plug->engine.midPeakL.Fc, 3175.0 / 44100.0);
  h.plug->SetSampleRate(96000.0);
  h.run({}, 0);
  EXPECT_DOUBLE_EQ(h.plug->engine.lowBandFilter.Fc, 425.0 / 96000.0);
  EXPECT_DOUBLE_EQ(h.plug->engine.inputFilterR.Fc, 500.0 / 96000.0);
  EXPECT_EQ(h.plug->engine.lowComp.sampleRate, 44100.0) << "the compressors keep their own rate";
}
