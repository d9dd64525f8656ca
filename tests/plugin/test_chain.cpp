/*
 * Tests the signal chain end to end through PlugHarness: silence, the dry mix, a stage switched
 * off or mixed out, the mid and side-chain detectors, the oversampling delay, the timing of
 * threshold changes and overall level reduction. One test rebuilds the dry path from biquad and
 * saturate and compares it with the plug-in's output frame by frame. The others read engine filter
 * states, gain reduction or meters after a run.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PlugFixture.h"
#include "saturate.h"

namespace
{
// 10^-2.25, about 0.00562: the gain passed to saturate when the dry path is rebuilt below.
const double kShaperGain = std::pow(10.0, -2.25);
}

// 2048 silent frames: every output stays below 1e-13, yet the last sample is not exactly zero.
TEST(Chain, SilenceLeavesOnlyTheOffsetResidue)
{
  PlugHarness h;
  const auto out = h.run({}, 2048);
  for (int ch = 0; ch < 2; ++ch)
  {
    for (double y : out[ch])
    {
      EXPECT_LT(std::fabs(y), 1e-13);
    }
  }
  EXPECT_NE(out[0].back(), 0.0) << "the denormal offset keeps the output off exact zero";
  // ratioMod is 1 to double precision: ratios of 3, 13 and 5.
  EXPECT_DOUBLE_EQ(h.plug->engine.lowComp.ratio, 3.0);
  EXPECT_DOUBLE_EQ(h.plug->engine.highComp.ratio, 13.0);
  EXPECT_DOUBLE_EQ(h.plug->engine.midComp.ratio, 5.0);
  // Silence leaves the low band with exactly zero gain reduction.
  EXPECT_EQ(h.plug->engine.reductionDb[0], 0.0);
}

// Per frame, the expected value is built as follows: flip the offset's sign, add it to the input,
// scale by 10^(6/20) (about 1.995), band-pass, divide the gain back out and saturate.
TEST(Chain, DryMixIsTheConditionedInputThroughTheShaper)
{
  PlugHarness h;
  h.set(kMix, 0);
  h.set(kInput, 6);
  const auto left = noise(512, 0.7, 5);
  const auto right = noise(512, 0.7, 6);
  const auto out = h.run({left, right}, 512);

  // Rebuild the input conditioning on its own.
  biquad fL;
  // Normalised centre 500/44100, about 0.01134, matching the harness's default rate.
  fL.setBiquad(biquad::bandpass, 500.0 / 44100.0, 0.007, 0.0);
  const double gain = std::pow(10.0, 6 / 20.0);
  double offset = 1e-15;
  for (size_t i = 0; i < left.size(); ++i)
  {
    // The sign flips before use, so the first frame adds -1e-15.
    offset = -offset;
    // process takes a float, so the scaled sum is rounded to single precision before filtering.
    const double cond = fL.process(static_cast<float>((offset + left[i]) * gain));
    const double expected = saturate(((1.0 - 0.0) * cond) / gain, kShaperGain);
#if defined(TARVELO_EXACT_LIBM)
    ASSERT_EQ(out[0][i], expected) << "frame " << i;
#else
    // The chain's shaper uses the vector library: its sine and tanh terms may differ in the last bit.
    ASSERT_NEAR(out[0][i], expected, 1e-15) << "frame " << i;
#endif
  }
}

// Identical low-band settings in both objects; in one, kLowBypass 0 switches the low stage off.
// The outputs must differ, and the shelf filters of the stage that is off keep zero state.
TEST(Chain, StageSwitchedOffPassesItsInputAndFreezesItsEqualisers)
{
  PlugHarness on;
  PlugHarness off;
  for (PlugHarness* h : {&on, &off})
  {
    h->set(kLowOutput, 20);
    h->set(kLowInput, 30);
  }
  off.set(kLowBypass, 0);
  const auto in = noise(2048, 0.5, 7);
  const auto a = on.run({in, in}, 2048);
  const auto b = off.run({in, in}, 2048);
  EXPECT_NE(a[0], b[0]);
  EXPECT_EQ(off.plug->engine.lowShelfL.z1, 0.0);
  EXPECT_EQ(off.plug->engine.lowShelfR.z2, 0.0);
  EXPECT_NE(on.plug->engine.lowShelfL.z1, 0.0);
}

// Mid mix 0 mixes the stage out, but the peak equaliser must still run and pick up state.
TEST(Chain, StageOnWithMixZeroStillRunsItsEqualisers)
{
  PlugHarness h;
  h.set(kMidMix, 0);
  h.set(kMidOutput, 12); // a flat peak filter would keep a zero state
  h.run({noise(256, 0.5, 8), noise(256, 0.5, 9)}, 256);
  EXPECT_NE(h.plug->engine.midPeakL.z1, 0.0);
}

TEST(Chain, MidDetectorForms)
{
  // Without mid side-chain the band-pass never runs; with it, the side-chain feeds it.
  PlugHarness plain;
  plain.run({noise(256, 0.5, 1), noise(256, 0.5, 2), noise(256, 0.5, 3), noise(256, 0.5, 4)}, 256);
  // Four-channel input without side-chain still leaves the band-pass untouched.
  EXPECT_EQ(plain.plug->engine.midBandFilter.z1, 0.0);

  PlugHarness side;
  side.set(kMidSidechain, 1);
  side.set(kMidInput, 40);
  // The main input is silent and the side-chain is a 0.9 sine at 3 kHz.
  side.run({std::vector<double>(4096, 0.0), std::vector<double>(4096, 0.0), sine(4096, 0.9, 3000, 44100),
            sine(4096, 0.9, 3000, 44100)},
           4096);
  EXPECT_NE(side.plug->engine.midBandFilter.z1, 0.0);
  EXPECT_LT(side.plug->engine.reductionDb[1], -1.0) << "a loud side-chain compresses a silent main input's mid band";
}

TEST(Chain, SidechainDetectorsListenOnlyToTheSidechain)
{
  PlugHarness h;
  h.set(kLowSidechain, 1);
  h.set(kLowInput, 40);
  // Loud main input, silent side-chain: the low band must not react.
  h.run({sine(4096, 0.9, 100, 44100), sine(4096, 0.9, 100, 44100)}, 4096);
  EXPECT_EQ(h.plug->engine.reductionDb[0], 0.0);
  // Loud side-chain: it does.
  const auto loud = sine(4096, 0.9, 100, 44100);
  // The empty main channels are padded with zeros by run(), so only the side-chain is loud.
  h.run({std::vector<double>{}, std::vector<double>{}, loud, loud}, 4096);
  EXPECT_LT(h.plug->engine.reductionDb[0], -1.0);
}

// A 1e-3 sine runs through both paths; the oversampled output must match the plain output shifted
// by 64 frames.
TEST(Chain, OversampledQuietSignalIsTheHostRateOutputDelayed)
{
  PlugHarness plain;
  PlugHarness over;
  over.set(kOversampling, 1);
  const auto in = sine(1024, 1e-3, 1000, 44100);
  const auto a = plain.run({in, in}, 1024);
  const auto b = over.run({in, in}, 1024);
  double maxErr = 0.0;
  // Starting at 64 makes a[i - 64] valid; the 200 extra frames skip the filters' start-up.
  for (size_t i = 64 + 200; i < in.size(); ++i)
    maxErr = std::max(maxErr, std::fabs(b[0][i] - a[0][i - 64]));
  EXPECT_LT(maxErr, 2e-6) << "the half-band pair delays by 64 host frames";
  EXPECT_EQ(over.plug->GetLatency(), 64);
}

TEST(Chain, ThresholdChangeReachesTheCompressorOneFrameLater)
{
  PlugHarness h;
  // Eight frames at defaults, with only channel 0 given; the threshold is still 1.0.
  h.run({noise(8, 0.5, 1)}, 8);
  EXPECT_EQ(h.plug->engine.lowComp.threshold, 1.0);
  h.set(kLowInput, 25);
  // A single frame is enough for 1 - 25 = -24 to arrive.
  h.run({noise(1, 0.5, 2)}, 1);
  EXPECT_EQ(h.plug->engine.lowComp.threshold, 1.0 - 25.0) << "handed over after the gain computation of that frame";
}

TEST(Chain, HeavyCompressionReducesLevel)
{
  PlugHarness quiet;
  PlugHarness loud;
  for (int i : {kLowInput, kMidInput, kHighInput})
    loud.set(i, 40);
  const auto in = noise(44100, 0.5, 11);
  const auto a = quiet.run({in, in}, 44100);
  const auto b = loud.run({in, in}, 44100);
  double ea = 0.0;
  double eb = 0.0;
  // Energy is summed over the second half only, after the compressors have had half a second to
  // settle.
  for (size_t i = 22050; i < in.size(); ++i)
  {
    ea += a[0][i] * a[0][i];
    eb += b[0][i] * b[0][i];
  }
  EXPECT_LT(eb, ea * 0.25) << "at least 6 dB quieter";
  // Every band meter must also drop below 0.9.
  for (int b2 = 0; b2 < 3; ++b2)
    EXPECT_LT(loud.plug->engine.meterValues[b2].load(), 0.9);
}
