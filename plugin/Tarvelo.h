#pragma once

#include "TarveloParams.h"
#include "tarveloEngine.h"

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

  /** The engine: its settings, its state and the block frame that ProcessBlock and OnReset run. */
  tarveloEngine engine;
};

/** The creation function of both deliverables: a new Tarvelo made under the module's instance lock. */
Tarvelo* MakePlug(const iplug::InstanceInfo& info);
