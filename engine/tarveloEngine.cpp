#include "tarveloEngine.h"

#include <algorithm>

#include "denormalsOff.h"

namespace
{
/** Normalised frequency in cycles per sample. At 0.5 and above (a crossover at or beyond half a low host rate)
 *  tan(pi * Fc) has passed its pole and the coefficients mean nothing: such a frequency is held just below half
 *  the rate. Every frequency below 0.5 is used as it is. */
inline double normalisedFrequency(double hz, double sampleRate)
{
  const double fc = hz / sampleRate;
  return fc < 0.5 ? fc : 0.49;
}
} // namespace

void tarveloEngine::specifyFilters(double fs)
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

  // The right-hand filter of each pair gets the same arguments as the left: it takes the left's specification.
  lowBandFilter.setBiquad(biquad::lowpass, lowFc, 0.707, 0.0);
  midBandFilter.setBiquad(biquad::bandpass, midFc, 0.007, 0.0);
  highBandFilter.setBiquad(biquad::highpass, highFc, 0.707, 0.0);
  lowShelfL.setBiquad(biquad::lowshelf, lowFc, 0.707, lowGain);
  lowShelfR.specifyAs(lowShelfL);
  midPeakL.setBiquad(biquad::peak, midFc, 0.107, midGain);
  midPeakR.specifyAs(midPeakL);
  highShelfL.setBiquad(biquad::highshelf, highFc, 0.707, highGain);
  highShelfR.specifyAs(highShelfL);
  inputFilterL.setBiquad(biquad::bandpass, inputFc, 0.007, 0.0);
  inputFilterR.specifyAs(inputFilterL);
}

void tarveloEngine::processBlock(host& plugin, double** inputs, double** outputs, int nFrames)
{
  const denormalsOff flushed;
  constexpr auto relaxed = std::memory_order_relaxed;
  const double fs = plugin.sampleRate();

  specifyFilters(fs);

  if (active.load(relaxed) == 0)
  {
    const int n = std::min(plugin.connectedOutputs(), 2);
    for (int j = 0; j < nFrames; ++j)
    {
      for (int c = 0; c < n; ++c)
        outputs[c][j] = inputs[c][j];
    }
    if (plugin.latency() != 0)
      plugin.setLatency(0);
    for (auto& value : meterValues)
      value.store(1.0, relaxed);
    return;
  }

  if (nFrames > 0)
    runChain(inputs, outputs, nFrames, fs);

  for (int b = 0; b < 3; ++b)
    meterValues[b].store(meterStates[b], relaxed);

  const int32_t wanted = latencySamples.load(relaxed) * active.load(relaxed);
  if (plugin.latency() != wanted)
    plugin.setLatency(wanted);
}

void tarveloEngine::reset()
{
  upsamplerL.reset();
  upsamplerR.reset();
  downsamplerL.reset();
  downsamplerR.reset();
}
