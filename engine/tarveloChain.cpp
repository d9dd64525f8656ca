#include <algorithm>
#include <cmath>

#include "decibels.h"
#include "isa.h"
#include "meterBallistics.h"
#include "simd.h"
#include "tarveloEngine.h"
#include "vecmath.h"

// The chain runs stage by stage over the piece's frames. Each recursion (filters, envelopes, meters, half-band
// lines) still steps frame by frame in its order; the work without state between them runs across the frames.
// Per frame and value, every operation is the one of the frame-by-frame chain, in the same order.

struct tarveloEngine::chainSettings
{
  double gainIn, gainOut, wet;
  bool lowFromSide, midFromSide, highFromSide;
  bool stageOn[3];
  double stageMix[3];
  double attack[3], release[3], threshold[3];
  /** The output stage at twice the host rate (the setting's factor is 0 or 2). */
  bool oversampled;
  double shaperGain;
  double meterCoef;
};

namespace
{
constexpr double kSmallestNormal = 2.2250738585072014e-308; // DBL_MIN

/** Added to each frame's ratio offset, low, mid, high. */
constexpr double kRatioBase[3] = {2.0, 4.0, 12.0};
constexpr double kKnee[3] = {0.4, 0.2, 0.1};

/** One biquad step on a double: narrowed to single precision at the filter, widened after it. */
inline double run(biquad& filter, double x) { return static_cast<double>(filter.process(narrowToFloat(x))); }

/** One band stage on both channels: the gain reduction, the equaliser pair when the stage is on, the mix. */
inline v2d bandStage(v2d x, double g, bool on, biquadPair& eq, double m, double dry)
{
  const v2d w = on ? eq.step(x * g) : x;
  return x * dry + m * w;
}

struct inputSources
{
  const double *mainL, *mainR, *sideL, *sideR;
  double gainIn;
  bool lowFromSide, midFromSide, highFromSide;
};

struct inputLanes
{
  biquadPair conditioning, detectors;
  biquad mid;
  double offset;
};

/** A host sample that is not a finite number would poison every filter and envelope for good: it reads as
 *  silence (x - x is 0 only for finite x). */
inline v2d finiteOrZero(v2d x)
{
  const v2d zero = {};
  return (x - x) == zero ? x : zero;
}

/** The denormal offset, the input conditioning and the detector filters, frame by frame. The detector pair runs
 *  one frame behind the conditioning pair, so that the two recursions overlap. */
template <isa>
TARVELO_KERNEL_BODY void runInputsBody(const inputSources& in, chainWork& w, int n, inputLanes& st)
{
  biquadPair conditioning = st.conditioning;
  biquadPair detectors = st.detectors;
  double offset = st.offset;
  const double gainIn = in.gainIn;
  v2d pending = {};
  for (int i = 0; i < n; ++i)
  {
    offset = -offset;
    const v2d main = finiteOrZero(lanes(in.mainL[i], in.mainR[i]));
    const v2d side = finiteOrZero(lanes(in.sideL[i], in.sideR[i]));
    const v2d cond = conditioning.step((offset + main) * gainIn);
    w.condL[i] = cond[0];
    w.condR[i] = cond[1];
    if (i > 0)
    {
      const v2d f = detectors.step(pending);
      w.detector[0][i - 1] = f[0];
      w.detector[2][i - 1] = f[1];
    }
    const double sideSum = side[0] + side[1];
    const double condSum = cond[0] + cond[1];
    pending = lanes((in.lowFromSide ? sideSum : condSum) * 0.5, (in.highFromSide ? sideSum : condSum) * 0.5);
    if (in.midFromSide)
      w.detector[1][i] = run(st.mid, sideSum) * 0.5;
  }
  if (n > 0)
  {
    const v2d f = detectors.step(pending);
    w.detector[0][n - 1] = f[0];
    w.detector[2][n - 1] = f[1];
  }
  st.conditioning = conditioning;
  st.detectors = detectors;
  st.offset = offset;
}

TARVELO_ISA_VARIANTS(runInputs, (const inputSources& in, chainWork& w, int n, inputLanes& st), (in, w, n, st))

struct stageLanes
{
  biquadPair low, mid, high;
  v4d meters;
};

struct stageSettings
{
  bool on[3];
  double mix[3];
  double gainIn, gainOut, wet, meterCoef;
};

/** The meter ballistics of the three bands, then the band stages and the global stage on both channels, frame
 *  by frame; w.bands holds the linear gains. */
template <isa>
TARVELO_KERNEL_BODY void runStagesBody(const stageSettings& s, chainWork& w, int n, stageLanes& st)
{
  const v4d meterCoef = v4d{} + s.meterCoef;
  v4d meters = st.meters;
  biquadPair low = st.low;
  biquadPair mid = st.mid;
  biquadPair high = st.high;
  const double dry[3] = {1.0 - s.mix[0], 1.0 - s.mix[1], 1.0 - s.mix[2]};
  const double gainOut = s.gainOut;
  const double wet = s.wet;
  const double globalDry = 1.0 - wet;
  const v2d gainIn = lanes(s.gainIn, s.gainIn);
  auto meterAt = [&](int i) { meterStep(meters, *reinterpret_cast<const v4d*>(w.bands[i]), meterCoef); };
  auto lowAt = [&](int i) {
    return bandStage(lanes(w.condL[i], w.condR[i]), w.bands[i][0], s.on[0], low, s.mix[0], dry[0]);
  };
  auto midAt = [&](int i, v2d x) { return bandStage(x, w.bands[i][1], s.on[1], mid, s.mix[1], dry[1]); };
  auto highAt = [&](int i, v2d x) {
    x = bandStage(x, w.bands[i][2], s.on[2], high, s.mix[2], dry[2]);
    const v2d global = (gainOut * x * wet + globalDry * lanes(w.condL[i], w.condR[i])) / gainIn;
    w.globalL[i] = global[0];
    w.globalR[i] = global[1];
  };

  // The stages form a chain within a frame but each keeps its own recursion: the loop runs the low stage on
  // frame i, the mid stage on frame i - 1 and the high stage on frame i - 2, so that the three recursions
  // overlap instead of waiting for each other.
  if (n == 1)
  {
    meterAt(0);
    highAt(0, midAt(0, lowAt(0)));
  }
  else if (n >= 2)
  {
    meterAt(0);
    meterAt(1);
    v2d lowOut = lowAt(0);
    v2d midOut = midAt(0, lowOut);
    lowOut = lowAt(1);
    for (int i = 2; i < n; ++i)
    {
      meterAt(i);
      highAt(i - 2, midOut);
      midOut = midAt(i - 1, lowOut);
      lowOut = lowAt(i);
    }
    highAt(n - 2, midOut);
    highAt(n - 1, midAt(n - 1, lowOut));
  }
  st.meters = meters;
  st.low = low;
  st.mid = mid;
  st.high = high;
}

TARVELO_ISA_VARIANTS(runStages, (const stageSettings& s, chainWork& w, int n, stageLanes& st), (s, w, n, st))
} // namespace

void tarveloEngine::runChain(double** inputs, double** outputs, int nFrames, double sampleRate)
{
  // Settings are taken once per host block: a change from another thread takes effect at the next block.
  constexpr auto relaxed = std::memory_order_relaxed;
  chainSettings s;
  s.gainIn = inputGain.load(relaxed);
  s.gainOut = outputGain.load(relaxed);
  s.wet = mix.load(relaxed);
  s.lowFromSide = lowSidechain.load(relaxed) != 0;
  s.midFromSide = midSidechain.load(relaxed) != 0;
  s.highFromSide = highSidechain.load(relaxed) != 0;
  s.stageOn[0] = lowActive.load(relaxed) != 0;
  s.stageOn[1] = midActive.load(relaxed) != 0;
  s.stageOn[2] = highActive.load(relaxed) != 0;
  s.stageMix[0] = lowMix.load(relaxed);
  s.stageMix[1] = midMix.load(relaxed);
  s.stageMix[2] = highMix.load(relaxed);
  s.attack[0] = lowAttack.load(relaxed);
  s.attack[1] = midAttack.load(relaxed);
  s.attack[2] = highAttack.load(relaxed);
  s.release[0] = lowRelease.load(relaxed);
  s.release[1] = midRelease.load(relaxed);
  s.release[2] = highRelease.load(relaxed);
  s.threshold[0] = 1.0 - lowInput.load(relaxed);
  s.threshold[1] = 1.0 - midInput.load(relaxed);
  s.threshold[2] = 1.0 - highInput.load(relaxed);
  s.oversampled = oversampling.load(relaxed) > 0;
  s.shaperGain = std::pow(10.0, -2.25);
  s.meterCoef = meterCoefficient(sampleRate);

  for (int start = 0; start < nFrames; start += chainWork::kFrames)
    processPiece(s, inputs, outputs, start, std::min(chainWork::kFrames, nFrames - start));
}

void tarveloEngine::processPiece(const chainSettings& s, double** inputs, double** outputs, int start, int n)
{
  conditionInputs(s, inputs, start, n);
  shapeDetectors(s, n);
  computeGains(s, n);
  applyStages(s, n);
  shapeOutput(s, outputs, start, n);
}

// Input conditioning and the low and high detector filters, left/right and low/high side by side.
void tarveloEngine::conditionInputs(const chainSettings& s, double** inputs, int start, int n)
{
  const inputSources sources{inputs[0] + start, inputs[1] + start, inputs[2] + start, inputs[3] + start,
                             s.gainIn, s.lowFromSide, s.midFromSide, s.highFromSide};
  inputLanes st{biquadPair(inputFilterL, inputFilterR), biquadPair(lowBandFilter, highBandFilter), midBandFilter,
                denormalOffset};
  runInputs(sources, work, n, st);
  denormalOffset = st.offset;
  st.conditioning.storeState(inputFilterL, inputFilterR);
  st.detectors.storeState(lowBandFilter, highBandFilter);
  midBandFilter = st.mid;
}

// The ratio offset and the shaped detector signals (the mid one may subtract the other two), then the bands side
// by side for the gain computers.
void tarveloEngine::shapeDetectors(const chainSettings& s, int n)
{
  chainWork& w = work;
  for (int i = 0; i < n; ++i)
    w.ratioMod[i] = ((w.condL[i] + w.condR[i]) * 0.5) / 20.0;
  vecmath::pow10(w.ratioMod, w.ratioMod, n);
  vecmath::saturate(w.detector[0], w.detector[0], n, s.shaperGain);
  vecmath::saturate(w.detector[2], w.detector[2], n, s.shaperGain);
  if (!s.midFromSide)
  {
    for (int i = 0; i < n; ++i)
      w.detector[1][i] = (w.condL[i] + w.condR[i]) * 0.5 - w.detector[2][i] - w.detector[0][i];
  }
  vecmath::saturate(w.detector[1], w.detector[1], n, s.shaperGain);

  for (int i = 0; i < n; ++i)
  {
    w.bands[i][0] = w.detector[0][i];
    w.bands[i][1] = w.detector[1][i];
    w.bands[i][2] = w.detector[2][i];
    w.bands[i][3] = 1.0; // a lane that stays at 1: its logarithm takes no special path
  }
}

// The three gain computers, the refresh after each frame included. The first frame runs with what the compressors
// hold; its refresh hands over the block's times, threshold and knee, which then hold for the rest of the piece,
// while the ratio follows each frame's ratio offset. The logarithms and exponentials run across the frames.
void tarveloEngine::computeGains(const chainSettings& s, int n)
{
  chainWork& w = work;
  compressor* const comps[3] = {&lowComp, &midComp, &highComp};
  envFollower* const followers[3] = {&lowComp, &midComp, &highComp};

  for (int b = 0; b < 3; ++b)
  {
    w.bands[0][b] = std::fabs(comps[b]->envFollower::process(w.bands[0][b]));
    comps[b]->setAttack(s.attack[b]);
    comps[b]->setRelease(s.release[b]);
    comps[b]->setHold(0.0);
  }
  envFollower::processSideBySide(followers, w.bands + 1, n - 1);

  double* flat = &w.bands[0][0];
  const int lanesUsed = 4 * n;
  // A silent band's envelope ends at exact zero, and the logarithm of zero takes the vector library's slow path
  // for special values at every frame. The smallest normal number stands in for it: its level, about -6150 dB,
  // lies below every threshold and knee the settings allow, as -inf does, so the curve gives the same +0 dB.
  for (int i = 0; i < lanesUsed; ++i)
    flat[i] = flat[i] < kSmallestNormal ? kSmallestNormal : flat[i];
  vecmath::log(flat, flat, lanesUsed);

  w.bands[0][3] = 0.0; // the padding lane, as the side-by-side path leaves it
  for (int b = 0; b < 3; ++b)
  {
    w.bands[0][b] = comps[b]->gainFromLogEnvelope(w.bands[0][b]) * kDbToGain;
    comps[b]->setRatio(w.ratioMod[0] + kRatioBase[b]);
    comps[b]->setThreshold(s.threshold[b]);
    comps[b]->setKnee(kKnee[b]);
  }
  compressor::gainsSideBySide(comps, w.bands + 1, w.ratioMod + 1, kRatioBase, n - 1);

  for (int b = 0; b < 3; ++b)
    reductionDb[b] = comps[b]->gainReduction;

  vecmath::exp(flat, flat, lanesUsed);

  for (int b = 0; b < 3; ++b)
    reductionGain[b] = w.bands[n - 1][b];
}

// The meters and the band stages, then the global stage.
void tarveloEngine::applyStages(const chainSettings& s, int n)
{
  const stageSettings settings{{s.stageOn[0], s.stageOn[1], s.stageOn[2]},
                               {s.stageMix[0], s.stageMix[1], s.stageMix[2]},
                               s.gainIn,
                               s.gainOut,
                               s.wet,
                               s.meterCoef};
  stageLanes st{biquadPair(lowShelfL, lowShelfR), biquadPair(midPeakL, midPeakR), biquadPair(highShelfL, highShelfR),
                v4d{meterStates[0], meterStates[1], meterStates[2], 1.0}};
  runStages(settings, work, n, st);
  for (int b = 0; b < 3; ++b)
    meterStates[b] = st.meters[b];
  st.low.storeState(lowShelfL, lowShelfR);
  st.mid.storeState(midPeakL, midPeakR);
  st.high.storeState(highShelfL, highShelfR);
}

// The output waveshaper, at the host rate or at twice it: zero stuffing, the shaper at the doubled rate (the
// factor 2 restores the level that the stuffing halves) and the decimator, whose phase-0 results are the output.
void tarveloEngine::shapeOutput(const chainSettings& s, double** outputs, int start, int n)
{
  chainWork& w = work;
  double* outL = outputs[0] + start;
  double* outR = outputs[1] + start;
  if (!s.oversampled)
  {
    vecmath::saturate(w.globalL, outL, n, s.shaperGain);
    vecmath::saturate(w.globalR, outR, n, s.shaperGain);
    return;
  }

  const struct
  {
    const double* global;
    halfbandFir& up;
    halfbandFir& down;
    double* out;
    double* phase0;
    double* phase1;
  } channels[2] = {{w.globalL, upsamplerL, downsamplerL, outL, w.oversampled[0], w.oversampled[0] + chainWork::kFrames},
                   {w.globalR, upsamplerR, downsamplerR, outR, w.oversampled[1], w.oversampled[1] + chainWork::kFrames}};
  for (const auto& ch : channels)
  {
    ch.up.interpolate(ch.global, ch.phase0, ch.phase1, n);
    for (int i = 0; i < n; ++i)
    {
      ch.phase0[i] = 2.0 * ch.phase0[i];
      ch.phase1[i] = 2.0 * ch.phase1[i];
    }
    vecmath::saturate(ch.phase0, ch.phase0, n, s.shaperGain);
    vecmath::saturate(ch.phase1, ch.phase1, n, s.shaperGain);
    ch.down.decimate(ch.phase0, ch.phase1, ch.out, n);
  }
}
