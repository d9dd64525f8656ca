#include <algorithm>
#include <cmath>

#include "Tarvelo.h"
#include "denormalsOff.h"
#include "isa.h"
#include "simd.h"
#include "vecmath.h"

namespace
{
constexpr double kDbToGain = 0.1151292546497; // ln(10) / 20, as the gain computer's reductions are converted
constexpr double kLevelDb = 8.685889638065037; // 20 / ln(10)
constexpr double kSmallestNormal = 2.2250738585072014e-308; // DBL_MIN

/** One biquad step on a double: narrowed to single precision at the filter, widened after it. */
inline double run(biquad& filter, double x) { return static_cast<double>(filter.process(narrowToFloat(x))); }

/** Normalised frequency in cycles per sample. At 0.5 and above (a crossover at or beyond half a low host rate)
 *  tan(pi * Fc) has passed its pole and the coefficients mean nothing: such a frequency is held just below half
 *  the rate. Every frequency below 0.5 is used as it is. */
inline double normalisedFrequency(double hz, double sampleRate)
{
  const double fc = hz / sampleRate;
  return fc < 0.5 ? fc : 0.49;
}

/** A one-pole step that closes 99 % of the distance to its target in 0.3 s. */
inline double meterCoefficient(double sampleRate) { return std::exp(-4.60517018599 / (sampleRate * 0.3)); }

/** The target lies 1.25 % beyond the gain, away from the state, so the meter arrives in finite time. */
inline double meterStep(double state, double value, double coef)
{
  double t = std::fabs(value);
  if (t > state)
    t = t * 1.0125;
  else
    t = t * 0.9875;
  return (state - t) * coef + t;
}

/** Two biquads with the same input order stepped side by side (left/right, or two detectors). */
struct biquadPair
{
  biquadPair(const biquad& l, const biquad& r)
    : a0{l.a0, r.a0}, a1{l.a1, r.a1}, a2{l.a2, r.a2}, b1{l.b1, r.b1}, b2{l.b2, r.b2}, z1{l.z1, r.z1}, z2{l.z2, r.z2}
  {
  }

  void storeState(biquad& l, biquad& r) const
  {
    l.z1 = z1[0];
    r.z1 = z1[1];
    l.z2 = z2[0];
    r.z2 = z2[1];
  }

  /** biquad::process on both lanes, with the narrowing of the input and of the output. */
  v2d step(v2d in)
  {
    const v2d x = narrowed(in);
    const v2d out = x * a0 + z1;
    z1 = (x * a1 + z2) - b1 * out;
    z2 = x * a2 - b2 * out;
    return narrowed(out);
  }

  v2d a0, a1, a2, b1, b2, z1, z2;
};

/** The copy of a filter's coefficients that setBiquad would compute for the same arguments; the state stays. */
void copyCoefficients(const biquad& from, biquad& to)
{
  to.type = from.type;
  to.Fc = from.Fc;
  to.Q = from.Q;
  to.peakGain = from.peakGain;
  to.a0 = from.a0;
  to.a1 = from.a1;
  to.a2 = from.a2;
  to.b1 = from.b1;
  to.b2 = from.b2;
}

/** One band stage on both channels: the gain reduction, the equaliser pair when the stage is on, the mix. */
inline v2d bandStage(v2d x, double g, bool on, biquadPair& eq, double m, double dry)
{
  const v2d w = on ? eq.step(x * g) : x;
  return x * dry + m * w;
}
} // namespace

struct Tarvelo::chainSettings
{
  double gainIn, gainOut, wet;
  bool lowFromSide, midFromSide, highFromSide;
  bool stageOn[3];
  double stageMix[3];
  double attack[3], release[3], threshold[3];
  int32_t factor;
  double shaperGain;
  double meterCoef;
};

namespace
{
constexpr double kRatioBase[3] = {2.0, 4.0, 12.0};
constexpr double kKnee[3] = {0.4, 0.2, 0.1};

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

struct envelopeLanes
{
  v4d env, attackCoef, releaseCoef;
  v4l attacked;
};

/** Envelope steps of the three followers on bands[from, n), without hold: each step is an attack or a release,
 *  both candidates are formed and the comparison picks one. bands holds the detector values and receives the
 *  envelopes' magnitudes, ready for the logarithm. */
template <isa>
TARVELO_KERNEL_BODY void runEnvelopesBody(double (*bands)[4], int from, int n, envelopeLanes& e)
{
  v4d env = e.env;
  const v4d attackCoef = e.attackCoef;
  const v4d releaseCoef = e.releaseCoef;
  v4l attacked = e.attacked;
  for (int i = from; i < n; ++i)
  {
    v4d x = *reinterpret_cast<const v4d*>(bands[i]);
    makeAbsolute(x);
    const v4d d = env - x;
    const v4l attack = x > env;
    env = attack ? d * attackCoef + x : d * releaseCoef + x;
    attacked |= attack;
    v4d magnitude = env;
    makeAbsolute(magnitude);
    *reinterpret_cast<v4d*>(bands[i]) = magnitude;
  }
  e.env = env;
  e.attacked = attacked;
}

TARVELO_ISA_VARIANTS(runEnvelopes, (double (*bands)[4], int from, int n, envelopeLanes& e), (bands, from, n, e))

struct curveLanes
{
  v4d threshold, kneeWidth, kneeLow, kneeHigh, base;
  v4l hardLimit;
  /** In: the first frame's slopes; out: the last frame's. */
  v4d slope;
  /** In: the first frame's gain reductions (dB); out: the last frame's. */
  v4d reduction;
};

/** compressor::curveAt for the three bands on bands[from, n), the slope of frame i from the ratio offset of frame
 *  i - 1. bands holds the natural logarithms of the envelopes and receives the gain reductions scaled for exp. */
template <isa>
TARVELO_KERNEL_BODY void runCurvesBody(double (*bands)[4], const double* ratioMod, int from, int n, curveLanes& c)
{
  const v4d zero = {};
  const v4d one = zero + 1.0;
  v4d slope = c.slope;
  v4d gr = c.reduction;
  for (int i = from; i < n; ++i)
  {
    const v4d level = *reinterpret_cast<const v4d*>(bands[i]) * kLevelDb;
    const v4d ratio = ratioMod[i - 1] + c.base;
    slope = c.hardLimit ? one : 1.0 - 1.0 / ratio;
    const v4l inKnee = (c.kneeWidth > 0.0) & (c.kneeLow < level) & (level < c.kneeHigh);
    const v4d f = ((level - c.kneeLow) / c.kneeWidth) * 0.5 * slope;
    const v4d knee = (c.kneeLow - level) * f;
    const v4d straight = (c.threshold - level) * slope;
    const v4d limited = straight < 0.0 ? straight : zero;
    gr = inKnee ? knee : limited;
    *reinterpret_cast<v4d*>(bands[i]) = gr * kDbToGain;
  }
  c.slope = slope;
  c.reduction = gr;
}

TARVELO_ISA_VARIANTS(runCurves, (double (*bands)[4], const double* ratioMod, int from, int n, curveLanes& c),
                     (bands, ratioMod, from, n, c))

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
 *  by frame; bands holds the linear gains. */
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
  auto meterAt = [&](int i) {
    v4d t = *reinterpret_cast<const v4d*>(w.bands[i]);
    makeAbsolute(t);
    const v4d up = t * 1.0125;
    const v4d down = t * 0.9875;
    meters = t > meters ? (meters - up) * meterCoef + up : (meters - down) * meterCoef + down;
  };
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

double Tarvelo::meterBallistics(double state, double value, double sampleRate)
{
  return meterStep(state, value, meterCoefficient(sampleRate));
}

void Tarvelo::specifyFilters(double fs)
{
  constexpr auto relaxed = std::memory_order_relaxed;
  const double lowX = lowCrossover.load(relaxed);
  const double highX = highCrossover.load(relaxed);
  const double lowFc = normalisedFrequency(lowX, fs);
  const double midFc = normalisedFrequency(highX * 0.5 + lowX, fs);
  const double highFc = normalisedFrequency(highX, fs);
  const double inputFc = normalisedFrequency(500.0, fs);
  const double lowGain = lowOutput.load(relaxed);
  const double midGain = midOutput.load(relaxed);
  const double highGain = highOutput.load(relaxed);

  // The right-hand filter of each pair gets the same arguments as the left: its coefficients are a copy.
  lowBandFilter.setBiquad(biquad::lowpass, lowFc, 0.707, 0.0);
  midBandFilter.setBiquad(biquad::bandpass, midFc, 0.007, 0.0);
  highBandFilter.setBiquad(biquad::highpass, highFc, 0.707, 0.0);
  lowShelfL.setBiquad(biquad::lowshelf, lowFc, 0.707, lowGain);
  copyCoefficients(lowShelfL, lowShelfR);
  midPeakL.setBiquad(biquad::peak, midFc, 0.107, midGain);
  copyCoefficients(midPeakL, midPeakR);
  highShelfL.setBiquad(biquad::highshelf, highFc, 0.707, highGain);
  copyCoefficients(highShelfL, highShelfR);
  inputFilterL.setBiquad(biquad::bandpass, inputFc, 0.007, 0.0);
  copyCoefficients(inputFilterL, inputFilterR);
}

// The chain runs stage by stage over the piece's frames. Each recursion (filters, envelopes, meters, half-band
// lines) still steps frame by frame in its order; the work without state between them runs across the frames.
// Per frame and value, every operation is the one of the frame-by-frame chain, in the same order.
void Tarvelo::processPiece(const chainSettings& s, iplug::sample** inputs, iplug::sample** outputs, int start, int n)
{
  chainWork& w = work;
  const double* mainL = inputs[0] + start;
  const double* mainR = inputs[1] + start;
  const double* sideL = inputs[2] + start;
  const double* sideR = inputs[3] + start;

  // Input conditioning and the low and high detector filters, left/right and low/high side by side.
  {
    const inputSources sources{mainL, mainR, sideL, sideR, s.gainIn, s.lowFromSide, s.midFromSide, s.highFromSide};
    inputLanes st{biquadPair(inputFilterL, inputFilterR), biquadPair(lowBandFilter, highBandFilter), midBandFilter,
                  denormalOffset};
    runInputs(sources, w, n, st);
    denormalOffset = st.offset;
    st.conditioning.storeState(inputFilterL, inputFilterR);
    st.detectors.storeState(lowBandFilter, highBandFilter);
    midBandFilter = st.mid;
  }

  // The ratio offset and the shaped detector signals (the mid one may subtract the other two).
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

  // The bands side by side from here on, frame by frame.
  for (int i = 0; i < n; ++i)
  {
    w.bands[i][0] = w.detector[0][i];
    w.bands[i][1] = w.detector[1][i];
    w.bands[i][2] = w.detector[2][i];
    w.bands[i][3] = 1.0; // a lane that stays at 1: its logarithm takes no special path
  }

  // Envelopes. The first frame runs with the times the compressors hold; the refresh after it hands over the
  // settings, which then hold for the rest of the piece.
  compressor* comps[3] = {&lowComp, &midComp, &highComp};
  for (int b = 0; b < 3; ++b)
  {
    w.bands[0][b] = std::fabs(comps[b]->envFollower::process(w.bands[0][b]));
    comps[b]->setAttack(s.attack[b]);
    comps[b]->setRelease(s.release[b]);
    comps[b]->setHold(0.0);
  }
  if (lowComp.holdSamples == 0 && midComp.holdSamples == 0 && highComp.holdSamples == 0)
  {
    envelopeLanes e;
    e.env = v4d{lowComp.envelope, midComp.envelope, highComp.envelope, 1.0};
    e.attackCoef = v4d{lowComp.attackCoef, midComp.attackCoef, highComp.attackCoef, 0.0};
    e.releaseCoef = v4d{lowComp.releaseCoef, midComp.releaseCoef, highComp.releaseCoef, 0.0};
    e.attacked = v4l{};
    runEnvelopes(w.bands, 1, n, e);
    for (int b = 0; b < 3; ++b)
    {
      comps[b]->envelope = e.env[b];
      if (e.attacked[b])
        comps[b]->holdCounter = 0;
    }
  }
  else
  {
    for (int b = 0; b < 3; ++b)
    {
      for (int i = 1; i < n; ++i)
        w.bands[i][b] = std::fabs(comps[b]->envFollower::process(w.bands[i][b]));
    }
  }

  double* flat = &w.bands[0][0];
  const int lanesUsed = 4 * n;
  // A silent band's envelope ends at exact zero, and the logarithm of zero takes the vector library's slow path
  // for special values at every frame. The smallest normal number stands in for it: its level, about -6150 dB,
  // lies below every threshold and knee the settings allow, as -inf does, so the curve gives the same +0 dB.
  for (int i = 0; i < lanesUsed; ++i)
    flat[i] = flat[i] < kSmallestNormal ? kSmallestNormal : flat[i];
  vecmath::log(flat, flat, lanesUsed);

  // The curve. The first frame's is the one each compressor holds; the refresh after it sets the threshold and
  // knee for the piece, and the ratio of each later frame is the previous frame's ratio offset plus the band's
  // base.
  curveLanes curve;
  for (int b = 0; b < 3; ++b)
  {
    compressor& c = *comps[b];
    const double slope0 = c.hardLimit ? 1.0 : 1.0 - 1.0 / c.ratio;
    c.slope = slope0;
    const double gr0 =
      compressor::curveAt(w.bands[0][b] * kLevelDb, c.threshold, c.kneeWidth, c.kneeLow, c.kneeHigh, slope0);
    w.bands[0][b] = gr0 * kDbToGain;
    curve.reduction[b] = gr0;
    c.setRatio(w.ratioMod[0] + kRatioBase[b]);
    c.setThreshold(s.threshold[b]);
    c.setKnee(kKnee[b]);
    curve.threshold[b] = c.threshold;
    curve.kneeWidth[b] = c.kneeWidth;
    curve.kneeLow[b] = c.kneeLow;
    curve.kneeHigh[b] = c.kneeHigh;
    curve.base[b] = kRatioBase[b];
    curve.hardLimit[b] = c.hardLimit ? -1 : 0;
    curve.slope[b] = slope0;
  }
  curve.threshold[3] = curve.kneeWidth[3] = curve.kneeLow[3] = curve.kneeHigh[3] = curve.base[3] = 0.0;
  curve.hardLimit[3] = -1;
  curve.slope[3] = 1.0;
  curve.reduction[3] = 0.0;
  w.bands[0][3] = 0.0;
  runCurves(w.bands, w.ratioMod, 1, n, curve);
  double lastReduction[3];
  for (int b = 0; b < 3; ++b)
  {
    compressor& c = *comps[b];
    // The state of the last frame's refresh: the ratio the frame's gain computation used, its slope, then the
    // new ratio.
    if (n > 1)
      c.ratio = w.ratioMod[n - 2] + kRatioBase[b];
    c.slope = curve.slope[b];
    c.setRatio(w.ratioMod[n - 1] + kRatioBase[b]);
    lastReduction[b] = curve.reduction[b];
    c.gainReduction = lastReduction[b];
  }

  vecmath::exp(flat, flat, lanesUsed);

  // Meters and the band stages, then the global stage.
  {
    const stageSettings settings{{s.stageOn[0], s.stageOn[1], s.stageOn[2]},
                                 {s.stageMix[0], s.stageMix[1], s.stageMix[2]},
                                 s.gainIn,
                                 s.gainOut,
                                 s.wet,
                                 s.meterCoef};
    stageLanes st{biquadPair(lowShelfL, lowShelfR), biquadPair(midPeakL, midPeakR), biquadPair(highShelfL, highShelfR),
                  v4d{meterStates[0], meterStates[1], meterStates[2], 1.0}};
    runStages(settings, w, n, st);
    for (int b = 0; b < 3; ++b)
      meterStates[b] = st.meters[b];
    st.low.storeState(lowShelfL, lowShelfR);
    st.mid.storeState(midPeakL, midPeakR);
    st.high.storeState(highShelfL, highShelfR);
  }
  for (int b = 0; b < 3; ++b)
  {
    reductionDb[b] = lastReduction[b];
    reductionGain[b] = w.bands[n - 1][b];
  }

  // The output waveshaper, at the host rate or oversampled.
  double* outL = outputs[0] + start;
  double* outR = outputs[1] + start;
  if (s.factor <= 0)
  {
    vecmath::saturate(w.globalL, outL, n, s.shaperGain);
    vecmath::saturate(w.globalR, outR, n, s.shaperGain);
    return;
  }

  // Zero stuffing, the shaper at the oversampled rate (the factor 2 restores the level that the stuffing
  // halves) and the decimator, whose phase-0 results are the output.
  const int factor = s.factor;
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
    if (factor == 2)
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
      continue;
    }
    // Any other factor (no setting gives one) a call at a time.
    for (int i = 0; i < n; ++i)
    {
      for (int p = 0; p < factor; ++p)
      {
        double shaped = 2.0 * ch.up.process(p == 0 ? ch.global[i] : 0.0);
        vecmath::saturate(&shaped, &shaped, 1, s.shaperGain);
        const double d = ch.down.process(shaped);
        if (p == 0)
          ch.out[i] = d;
      }
    }
  }
}

void Tarvelo::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
  const denormalsOff flushed;
  constexpr auto relaxed = std::memory_order_relaxed;
  const double fs = GetSampleRate();

  specifyFilters(fs);

  if (active.load(relaxed) == 0)
  {
    const int n = std::min(NChannelsConnected(iplug::kOutput), iplug::kNumProcessOutputs);
    for (int j = 0; j < nFrames; ++j)
    {
      for (int c = 0; c < n; ++c)
        outputs[c][j] = inputs[c][j];
    }
    if (GetLatency() != 0)
      SetLatency(0);
    for (auto& value : meterValues)
      value.store(1.0, relaxed);
    return;
  }

  if (nFrames > 0)
  {
    // Settings are taken once per host block: a change from another thread takes effect at the next block.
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
    s.factor = oversampling.load(relaxed);
    s.shaperGain = std::pow(10.0, -2.25);
    s.meterCoef = meterCoefficient(fs);

    for (int start = 0; start < nFrames; start += chainWork::kFrames)
      processPiece(s, inputs, outputs, start, std::min(chainWork::kFrames, nFrames - start));
  }

  for (int b = 0; b < 3; ++b)
    meterValues[b].store(meterStates[b], relaxed);

  const int32_t wanted = latencySamples.load(relaxed) * active.load(relaxed);
  if (GetLatency() != wanted)
    SetLatency(wanted);
}

void Tarvelo::OnReset()
{
  upsamplerL.reset();
  upsamplerR.reset();
  downsamplerL.reset();
  downsamplerR.reset();
}
