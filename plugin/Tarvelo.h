#pragma once

#include <atomic>
#include <cstdint>

#include "TarveloParams.h"
#include "biquad.h"
#include "chainWork.h"
#include "compressor.h"
#include "halfbandFir.h"

#if defined(AAX_API)
#include "IPlugAAX.h"
#else
#include "IPlugVST3.h"
#endif

namespace tarvelo_detail
{
#if defined(AAX_API)
using PluginBase = iplug::IPlugAAX;
#else
using PluginBase = iplug::IPlugVST3;
#endif
} // namespace tarvelo_detail

/** One instance of the three-band dynamics processor. */
class Tarvelo : public tarvelo_detail::PluginBase
{
public:
  /** User-interface thread, inside the entry's instance lock. */
  explicit Tarvelo(const iplug::InstanceInfo& info);
  /** User-interface thread, after processing has stopped. */
  ~Tarvelo() override;

  /** Any thread that sets a parameter (user interface, audio for host automation, state loads). */
  void OnParamChange(int paramIdx) override;
  /** The name of a declared parameter, the slot title of a meter slot. Host's user-interface thread. */
  const char* GetParamTitle(int paramIdx) const override;
  /** Host's save thread (not the audio thread). */
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  /** Host's load thread (not the audio thread). */
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  /** User-interface thread, every idle tick. */
  void OnIdle() override;
  /** Audio thread. */
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  /** Between blocks: user-interface thread at set-up, audio thread when processing stops or before a longer block. */
  void OnReset() override;

  static iplug::Config MakeConfig();

  /** One step of a gain-reduction meter's ballistics towards |value| (linear gain). */
  static double meterBallistics(double state, double value, double sampleRate);

  // Engine settings: written by OnParamChange, read by the engine at their points of use.
  std::atomic<double> lowAttack{0.0}, lowRelease{0.0}, lowInput{0.0}, lowOutput{0.0}, lowMix{0.0};
  std::atomic<int32_t> lowSidechain{0}, lowActive{0};
  std::atomic<double> midAttack{0.0}, midRelease{0.0}, midInput{0.0}, midOutput{0.0}, midMix{0.0};
  std::atomic<int32_t> midSidechain{0}, midActive{0};
  std::atomic<double> highAttack{0.0}, highRelease{0.0}, highInput{0.0}, highOutput{0.0}, highMix{0.0};
  std::atomic<int32_t> highSidechain{0}, highActive{0};
  std::atomic<double> lowCrossover{0.0}, highCrossover{0.0}, inputGain{0.0}, outputGain{0.0}, mix{0.0};
  std::atomic<int32_t> active{0}, oversampling{0};

  compressor lowComp, midComp, highComp;
  double reductionDb[3] = {0.0, 0.0, 0.0};

  biquad lowBandFilter, midBandFilter, highBandFilter;
  biquad lowShelfL, lowShelfR, midPeakL, midPeakR, highShelfL, highShelfR;
  biquad inputFilterL, inputFilterR;

  double denormalOffset = 1e-15;

  halfbandFir upsamplerL, upsamplerR, downsamplerL, downsamplerR;

  std::atomic<int32_t> latencySamples{0};
  std::atomic<double> meterValues[3] = {1.0, 1.0, 1.0};
  double reductionGain[3];
  double meterStates[3] = {1.0, 1.0, 1.0};

private:
  /** The settings the chain reads, taken once per host block. */
  struct chainSettings;

  void specifyFilters(double sampleRate);
  /** The three-band chain on frames [start, start + n) of a block, n at most chainWork::kFrames. */
  void processPiece(const chainSettings& settings, iplug::sample** inputs, iplug::sample** outputs, int start, int n);

  chainWork work{};
};

/** The creation function of both deliverables: a new Tarvelo made under the module's instance lock. */
Tarvelo* MakePlug(const iplug::InstanceInfo& info);
