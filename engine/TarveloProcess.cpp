#include <algorithm>
#include <cmath>

#include "Tarvelo.h"
#include "saturate.h"



namespace
{
constexpr double kDbToGain = 0.1151292546497; // ln(10) / 20, as the gain computer's reductions are converted

inline double dbToGain(double db) { return std::exp(db * kDbToGain); }

/** One biquad step on a double: narrowed to single precision at the filter, widened after it. */
inline double run(biquad& filter, double x) { return static_cast<double>(filter.process(static_cast<float>(x))); }

/** A host sample that is not a finite number would poison every filter and envelope for good: read as silence. */
inline double finiteOrZero(double x) { return std::isfinite(x) ? x : 0.0; }

/** Normalised frequency, kept clear of Nyquist so low host rates cannot make tan(pi * Fc) blow up. */
inline double normalisedFrequency(double hz, double sampleRate) { return std::min(hz / sampleRate, 0.45); }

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

  lowBandFilter.setBiquad(biquad::lowpass, lowFc, 0.707, 0.0);
  midBandFilter.setBiquad(biquad::bandpass, midFc, 0.007, 0.0);
  highBandFilter.setBiquad(biquad::highpass, highFc, 0.707, 0.0);
  lowShelfL.setBiquad(biquad::lowshelf, lowFc, 0.707, lowGain);
  lowShelfR.setBiquad(biquad::lowshelf, lowFc, 0.707, lowGain);
  midPeakL.setBiquad(biquad::peak, midFc, 0.107, midGain);
  midPeakR.setBiquad(biquad::peak, midFc, 0.107, midGain);
  highShelfL.setBiquad(biquad::highshelf, highFc, 0.707, highGain);
  highShelfR.setBiquad(biquad::highshelf, highFc, 0.707, highGain);
  inputFilterL.setBiquad(biquad::bandpass, inputFc, 0.007, 0.0);
  inputFilterR.setBiquad(biquad::bandpass, inputFc, 0.007, 0.0);
}

void Tarvelo::processFrame(double mainL, double mainR, double sideL, double sideR, double shaperGain, double& outL,
                           double& outR)
{
  constexpr auto relaxed = std::memory_order_relaxed;

  denormalOffset = -denormalOffset;

  const double gainIn = inputGain.load(relaxed);
  const double condL = run(inputFilterL, (denormalOffset + mainL) * gainIn);
  const double condR = run(inputFilterR, (denormalOffset + mainR) * gainIn);

  const double ratioMod = std::pow(10.0, ((condL + condR) * 0.5) / 20.0);

  // Low detector, then high, then mid (which may subtract the other two).
  const bool lowFromSide = lowSidechain.load(relaxed) != 0;
  const double lowDet =
    saturate(run(lowBandFilter, ((lowFromSide ? sideL : condL) + (lowFromSide ? sideR : condR)) * 0.5), shaperGain);
  reductionDb[0] = lowComp.gainComputer(lowDet, lowDet);
  lowComp.setAttack(lowAttack.load(relaxed));
  lowComp.setRelease(lowRelease.load(relaxed));
  lowComp.setHold(0.0);
  lowComp.setRatio(ratioMod + 2.0);
  lowComp.setThreshold(1.0 - lowInput.load(relaxed));
  lowComp.setKnee(0.4);

  const bool highFromSide = highSidechain.load(relaxed) != 0;
  const double highDet = saturate(
    run(highBandFilter, ((highFromSide ? sideL : condL) + (highFromSide ? sideR : condR)) * 0.5), shaperGain);
  reductionDb[2] = highComp.gainComputer(highDet, highDet);
  highComp.setAttack(highAttack.load(relaxed));
  highComp.setRelease(highRelease.load(relaxed));
  highComp.setHold(0.0);
  highComp.setRatio(ratioMod + 12.0);
  highComp.setThreshold(1.0 - highInput.load(relaxed));
  highComp.setKnee(0.1);

  const double m = midSidechain.load(relaxed) != 0 ? run(midBandFilter, sideL + sideR) * 0.5
                                                   : (condL + condR) * 0.5 - highDet - lowDet;
  const double midDet = saturate(m, shaperGain);
  reductionDb[1] = midComp.gainComputer(midDet, midDet);
  midComp.setAttack(midAttack.load(relaxed));
  midComp.setRelease(midRelease.load(relaxed));
  midComp.setHold(0.0);
  midComp.setRatio(ratioMod + 4.0);
  midComp.setThreshold(1.0 - midInput.load(relaxed));
  midComp.setKnee(0.2);

  // The band stages share these gains with the meters (the same exp of the same value).
  reductionGain[0] = dbToGain(reductionDb[0]);
  reductionGain[1] = dbToGain(reductionDb[1]);
  reductionGain[2] = dbToGain(reductionDb[2]);

  auto stage = [](double& xL, double& xR, double g, bool on, biquad& eqL, biquad& eqR, double m) {
    double wL = xL;
    double wR = xR;
    if (on)
    {
      wL = run(eqL, xL * g);
      wR = run(eqR, xR * g);
    }
    xL = xL * (1.0 - m) + m * wL;
    xR = xR * (1.0 - m) + m * wR;
  };

  double xL = condL;
  double xR = condR;
  stage(xL, xR, reductionGain[0], lowActive.load(relaxed) != 0, lowShelfL, lowShelfR, lowMix.load(relaxed));
  stage(xL, xR, reductionGain[1], midActive.load(relaxed) != 0, midPeakL, midPeakR, midMix.load(relaxed));
  stage(xL, xR, reductionGain[2], highActive.load(relaxed) != 0, highShelfL, highShelfR, highMix.load(relaxed));

  const double gainOut = outputGain.load(relaxed);
  const double wet = mix.load(relaxed);
  const double globalL = (gainOut * xL * wet + (1.0 - wet) * condL) / gainIn;
  const double globalR = (gainOut * xR * wet + (1.0 - wet) * condR) / gainIn;

  const int32_t factor = oversampling.load(relaxed);
  if (factor <= 0)
  {
    outL = saturate(globalL, shaperGain);
    outR = saturate(globalR, shaperGain);
    return;
  }

  for (int32_t p = 0; p < factor; ++p)
  {
    const double uL = upsamplerL.process(p == 0 ? globalL : 0.0);
    const double uR = upsamplerR.process(p == 0 ? globalR : 0.0);
    const double dL = downsamplerL.process(saturate(2.0 * uL, shaperGain));
    const double dR = downsamplerR.process(saturate(2.0 * uR, shaperGain));
    if (p == 0)
    {
      outL = dL;
      outR = dR;
    }
  }
}

void Tarvelo::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames)
{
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
    const double shaperGain = std::pow(10.0, -2.25);
    const double meterCoef = meterCoefficient(fs);
    for (int i = 0; i < nFrames; ++i)
    {
      processFrame(finiteOrZero(inputs[0][i]), finiteOrZero(inputs[1][i]), finiteOrZero(inputs[2][i]),
                   finiteOrZero(inputs[3][i]), shaperGain, outputs[0][i], outputs[1][i]);

      if (active.load(relaxed) == 0)
        reductionGain[0] = reductionGain[1] = reductionGain[2] = 1.0;
      for (int b = 0; b < 3; ++b)
        meterStates[b] = meterStep(meterStates[b], reductionGain[b], meterCoef);
    }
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
