#pragma once

#include <atomic>

#include "../plugbase/IPlugAPIBase.h"
#include "../core/IPlugLatencyDelay.h"
#include "../core/IPlugProcessBuffers.h"
#include "../core/IPlugProcessor.h"
#include "SingleComponentEffect.h"
#include "VST3RestartNotifier.h"

namespace iplug
{
/** The VST3 per-format base: the plug-in as one VST3 object (component, processor and controller), with a main
 *  input, a side-chain input and a main output, the framework's parameters plus a bypass of its own, and the
 *  plug-in state wrapped with that bypass. */
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor, public Steinberg::Vst::SingleComponentEffect
{
public:
  /** The glue's own bypass parameter, outside the range of the plug-in's parameter indices. */
  static constexpr Steinberg::Vst::ParamID kBypassParamID = 65536;
  /** The longest latency by which the glue's bypass delays the input (about 170 ms at 48 kHz). */
  static constexpr int kMaxBypassLatency = 8191;
  /** Reads of the host's state stream are made in pieces of this size. */
  static constexpr int kStateReadSize = 128;
  /** A state stream that keeps delivering is cut off here; the plug-in's state is a few hundred bytes. */
  static constexpr int kMaxStateBytes = 1 << 20;

  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;

  // Every host call below except process, setProcessing and the parameter conversions comes on the host's
  // user-interface thread (or, for the state, another thread that is not the audio thread).

  Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  Steinberg::tresult PLUGIN_API terminate() override;

  Steinberg::int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  Steinberg::tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                           Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
  Steinberg::tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                            Steinberg::int32 index, Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;

  Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                   Steinberg::Vst::SpeakerArrangement* outputs,
                                                   Steinberg::int32 numOuts) override;
  Steinberg::tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                                  Steinberg::Vst::SpeakerArrangement& arr) override;
  Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  /** Audio thread in some hosts. */
  Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  /** Audio thread. */
  Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

  Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override;
  Steinberg::int32 PLUGIN_API getParameterCount() override;
  Steinberg::tresult PLUGIN_API getParameterInfo(Steinberg::int32 paramIndex,
                                                 Steinberg::Vst::ParameterInfo& info) override;
  Steinberg::tresult PLUGIN_API getParamStringByValue(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized,
                                                      Steinberg::Vst::String128 string) override;
  Steinberg::tresult PLUGIN_API getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                                      Steinberg::Vst::ParamValue& valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue valueNormalized) override;
  Steinberg::Vst::ParamValue PLUGIN_API plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                               Steinberg::Vst::ParamValue plainValue) override;
  Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                   Steinberg::Vst::ParamValue value) override;
  /** The editor's view; see IPlugVST3Editor.cpp. */
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  /** Editor edits (user-interface thread): passed on to the host's component handler. */
  void BeginInformHostOfParamChange(int paramIdx) override;
  void InformHostOfParamChange(int paramIdx, double normalizedValue) override;
  void EndInformHostOfParamChange(int paramIdx) override;
  bool EditorResize(int width, int height) override;

  /** Whether the glue's own bypass (kBypassParamID) is on. Any thread. */
  bool IsBypassed() const { return mBypass.load(std::memory_order_relaxed) >= 0.5; }

protected:
  /** Audio thread: hosts are told on another thread (VST3RestartNotifier). */
  void OnHostLatencyChange(int samples) override;

  Steinberg::tresult loadComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult saveComponentState(Steinberg::IBStream* state) override;
  Steinberg::tresult loadControllerState(Steinberg::IBStream* state) override;
  Steinberg::tresult saveControllerState(Steinberg::IBStream* state) override;

private:
  enum EBusSlot
  {
    kMainInputBus,
    kSideChainBus,
    kMainOutputBus,
    kNumBusSlots
  };

  struct BusState
  {
    std::atomic<Steinberg::Vst::SpeakerArrangement> arrangement;
    std::atomic<bool> active;
  };

  /** The channels the configurations allow per bus; more are never legal. */
  static constexpr int kMaxBusChannels = 2;

  static int BusSlot(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, Steinberg::int32 index);
  const IParam* ParamFromID(Steinberg::Vst::ParamID id) const;
  IParam* ParamFromID(Steinberg::Vst::ParamID id);
  int ConnectedChannels(int slot) const;
  void UpdateChannelConnections();
  void ResetProcessing();
  /** Reads the bypass word that follows the plug-in's state at `pos` of the stream, or of `chunk` (what was read of
   *  it) when the stream's seek does not land there; false (the bypass unchanged) when the stream fails or holds
   *  only part of it. */
  bool ReadBypassWord(Steinberg::IBStream* state, const IByteChunk& chunk, int pos);
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  template <typename T>
  void ProcessAudio(Steinberg::Vst::ProcessData& data);
  /** The creating thread's message loop (Windows). */
  void OnCreatingThreadTimer(double nowMs);

  BusState mBuses[kNumBusSlots];
  bool mLegalIO[kMaxBusChannels + 1][kMaxBusChannels + 1][kMaxBusChannels + 1] = {};
  std::atomic<double> mBypass{0.0};
  std::atomic<int> mMaxFrames{0};
  std::atomic<bool> mActive{false};
  IPlugProcessBuffers mBuffers;
  IPlugLatencyDelay mBypassDelay;
  // On the thread that created the instance, the host's user-interface thread: the idle timer and, for hosts
  // without a run loop, the restart notices. Stopped first on destruction.
  MessageLoopTimer mCreatingThreadTimer;
  VST3RestartNotifier mRestart;
};

} // namespace iplug
