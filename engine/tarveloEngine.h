#pragma once

#include <atomic>
#include <cstdint>

#include "biquad.h"
#include "chainWork.h"
#include "compressor.h"
#include "halfbandFir.h"

/** The dynamics engine of one plug-in instance: the engine settings, the three-band chain's filters, gain
 *  computers and output stage, the meters, and the block frame that runs them. The plug-in class holds one by
 *  value; its parameter changes write the settings and its processing hooks forward here. */
class tarveloEngine
{
public:
  /** What the block frame needs of the plug-in it runs in, asked on the audio thread within processBlock. */
  class host
  {
  public:
    /** Hz. */
    virtual double sampleRate() const = 0;
    /** The connected output channels. */
    virtual int connectedOutputs() const = 0;
    /** The latency reported to the host, in samples. */
    virtual int latency() const = 0;
    virtual void setLatency(int samples) = 0;

  protected:
    ~host() = default;
  };

  /** Audio thread. inputs: main left and right, side-chain left and right; outputs: left and right; each channel
   *  valid for nFrames, unconnected inputs silent. */
  void processBlock(host& plugin, double** inputs, double** outputs, int nFrames);
  /** Between blocks, on the thread the plug-in's reset hook runs on: clears the output stage's filters. */
  void reset();

  // Engine settings: written by the plug-in's parameter changes (any thread), read by the engine at their points
  // of use. Times in ms, inputs and outputs in dB, crossovers in Hz, gains linear, mixes 0 to 1, switches 0 or 1,
  // oversampling the output stage's factor (0 or 2).
  std::atomic<double> lowAttack{0.0}, lowRelease{0.0}, lowInput{0.0}, lowOutput{0.0}, lowMix{0.0};
  std::atomic<int32_t> lowSidechain{0}, lowActive{0};
  std::atomic<double> midAttack{0.0}, midRelease{0.0}, midInput{0.0}, midOutput{0.0}, midMix{0.0};
  std::atomic<int32_t> midSidechain{0}, midActive{0};
  std::atomic<double> highAttack{0.0}, highRelease{0.0}, highInput{0.0}, highOutput{0.0}, highMix{0.0};
  std::atomic<int32_t> highSidechain{0}, highActive{0};
  std::atomic<double> lowCrossover{0.0}, highCrossover{0.0}, inputGain{0.0}, outputGain{0.0}, mix{0.0};
  std::atomic<int32_t> active{0}, oversampling{0};

  compressor lowComp, midComp, highComp;
  /** dB, low, mid, high: the last processed frame's gain reductions. */
  double reductionDb[3] = {0.0, 0.0, 0.0};

  biquad lowBandFilter, midBandFilter, highBandFilter;
  biquad lowShelfL, lowShelfR, midPeakL, midPeakR, highShelfL, highShelfR;
  biquad inputFilterL, inputFilterR;

  double denormalOffset = 1e-15;

  halfbandFir upsamplerL, upsamplerR, downsamplerL, downsamplerR;

  /** Samples: what the output stage needs (0, or 64 at twice the rate); written with oversampling. */
  std::atomic<int32_t> latencySamples{0};
  /** Published once per block for the editor (user-interface thread): linear gains, 1 is no reduction. */
  std::atomic<double> meterValues[3] = {1.0, 1.0, 1.0};
  /** Linear gains of the last processed frame's reductions, the meters' input. */
  double reductionGain[3];
  /** The meters' ballistics states; nothing resets them. */
  double meterStates[3] = {1.0, 1.0, 1.0};

private:
  /** The settings the chain reads, taken once per host block. */
  struct chainSettings;

  void specifyFilters(double sampleRate);
  /** The chain on the frames of a processed block, nFrames > 0. */
  void runChain(double** inputs, double** outputs, int nFrames, double sampleRate);

  // The chain on frames [start, start + n) of a block, n at most chainWork::kFrames, stage by stage.
  void processPiece(const chainSettings& s, double** inputs, double** outputs, int start, int n);
  void conditionInputs(const chainSettings& s, double** inputs, int start, int n);
  void shapeDetectors(const chainSettings& s, int n);
  void computeGains(const chainSettings& s, int n);
  void applyStages(const chainSettings& s, int n);
  void shapeOutput(const chainSettings& s, double** outputs, int start, int n);

  chainWork work{};
};
