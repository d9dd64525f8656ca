/*
 * Runs the VST3 audio side. setupProcessing sizes the buffers and the bypass delay for the host's
 * largest block, and setActive and setProcessing reset the processing state. process applies each
 * block's parameter changes, checks the block, and hands it to ProcessAudio. ProcessAudio gathers
 * the host's channel pointers into flat arrays laid out as the bus connections are, runs the
 * bypass delay, and calls ProcessBlock unless bypassed, then copies the outputs back. process
 * treats an mMaxFrames of 0 as not set up.
 */
#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

namespace iplug
{
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kNotInitialized;
using Steinberg::kOutOfMemory;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::uint32;
namespace vst = Steinberg::Vst;

namespace
{
// Picks the host's 32-bit or 64-bit channel array at compile time to match the sample type
// ProcessAudio was instantiated with.
template <typename T>
T** HostChannels(const vst::AudioBusBuffers& bus)
{
  if constexpr (std::is_same_v<T, vst::Sample32>)
    return bus.channelBuffers32;
  else
    return bus.channelBuffers64;
}
} // namespace

// Called on setup, on activation and when processing stops, so the bypass delay starts each run
// from a reset state.
void IPlugVST3::ResetProcessing()
{
  mBypassDelay.Reset();
  OnReset();
}


tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == vst::kSample32 || symbolicSampleSize == vst::kSample64 ? kResultTrue : kResultFalse;
}

// A negative latency is reported as 0, since the host's value is unsigned.
uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(GetLatency(), 0)); }

tresult PLUGIN_API IPlugVST3::setupProcessing(vst::ProcessSetup& setup)
{
  if (setup.symbolicSampleSize != vst::kSample32 && setup.symbolicSampleSize != vst::kSample64)
    return kResultFalse;
  // Refuses a rate that is NaN, infinite or not positive, and a block size that is not positive.
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock <= 0)
    return kInvalidArgument;
  // Growing the buffers while the host may be processing would pull them from under the audio thread.
  if (mActive.load() && setup.maxSamplesPerBlock > mBuffers.Capacity())
    return kResultFalse;

  try
  {
    // Both reservations happen before the sample rate and block size change, so an allocation
    // failure leaves those at their previous values.
    mBuffers.Reserve(setup.maxSamplesPerBlock);
    // The delay gets room for at least kMaxBypassLatency samples per output, even when the current
    // latency is lower.
    mBypassDelay.Reserve(kNumProcessOutputs, std::max(GetLatency(), kMaxBypassLatency));
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }

  SetSampleRate(setup.sampleRate);
  SetBlockSize(setup.maxSamplesPerBlock);
  // process refuses any block longer than this.
  mMaxFrames.store(setup.maxSamplesPerBlock);
  UpdateChannelConnections();
  ResetProcessing();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(Steinberg::TBool state)
{
  if (state)
  {
    UpdateChannelConnections();
    ResetProcessing();
  }
  // The flag is set after the reset; setupProcessing reads it to refuse growing the buffers while
  // active.
  mActive.store(state != 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(Steinberg::TBool state)
{
  if (!state)
    ResetProcessing();
  return kResultOk;
}

void IPlugVST3::ApplyParameterChanges(vst::IParameterChanges* changes)
{
  if (!changes)
    return;
  const int32 nQueues = changes->getParameterCount();
  for (int32 q = 0; q < nQueues; ++q)
  {
    vst::IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue)
      continue;
    const int32 nPoints = queue->getPointCount();
    // A queue with no points carries nothing to apply.
    if (nPoints <= 0)
      continue;
    int32 offset = 0;
    vst::ParamValue value = 0.0;
    // Only where the block ends up matters: the engine reads its settings once per block.
    if (queue->getPoint(nPoints - 1, offset, value) != kResultOk || std::isnan(value))
      continue;

    const vst::ParamID id = queue->getParameterId();
    if (id == kBypassParamID)
    {
      mBypass.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
    }
    else if (IParam* param = ParamFromID(id))
    {
      param->SetNormalized(value);
      // offset is the last point's sample position in the block and is passed on with the change.
      OnParamChange(static_cast<int>(id), kHost, offset);
    }
  }
}

template <typename T>
void IPlugVST3::ProcessAudio(vst::ProcessData& data)
{
  const int nFrames = data.numSamples;
  const T* inputs[kNumProcessInputs] = {};
  T* outputs[kNumProcessOutputs] = {};

  // A slot number doubles as the host's input bus index, and each slot fills kMaxBusChannels
  // entries, so side-chain channel 1 lands at inputs[kMaxBusChannels + 1]. Channels past the cap,
  // inactive buses and buses the host left out stay null.
  for (int slot : {kMainInputBus, kSideChainBus})
  {
    if (slot >= data.numInputs || !data.inputs || !mBuses[slot].active.load(std::memory_order_relaxed))
      continue;
    const vst::AudioBusBuffers& bus = data.inputs[slot];
    if (T** channels = HostChannels<T>(bus))
    {
      for (int c = 0; c < std::min<int32>(bus.numChannels, kMaxBusChannels); ++c)
        inputs[slot * kMaxBusChannels + c] = channels[c];
    }
  }
  // data.outputs is non-null here: process returns early when there are no outputs and refuses a
  // null array otherwise.
  if (mBuses[kMainOutputBus].active.load(std::memory_order_relaxed))
  {
    vst::AudioBusBuffers& bus = data.outputs[0];
    if (T** channels = HostChannels<T>(bus))
    {
      for (int c = 0; c < std::min<int32>(bus.numChannels, kMaxBusChannels); ++c)
        outputs[c] = channels[c];
    }
    // Clears the host's silence flags, so every output channel is reported as carrying sound.
    bus.silenceFlags = 0;
  }

  mBuffers.ImportInputs(inputs, nFrames);
  mBuffers.ClearOutputs(nFrames);
  const bool bypassed = IsBypassed();
  // The delay sees every block's input, bypassed or not. Only when bypassed is it given the
  // outputs to write into, delayed by the current latency.
  mBypassDelay.Process(mBuffers.Inputs(), bypassed ? mBuffers.Outputs() : nullptr, kNumProcessOutputs, nFrames,
                       GetLatency());
  if (!bypassed)
    ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), nFrames);
  mBuffers.ExportOutputs(outputs, nFrames);
}

tresult PLUGIN_API IPlugVST3::process(vst::ProcessData& data)
{
  // Changes first, even for a block without audio: hosts flush parameters that way.
  ApplyParameterChanges(data.inputParameterChanges);

  const int32 nFrames = data.numSamples;
  // A zero-length block only flushes parameters, which were applied above.
  if (nFrames == 0)
    return kResultOk;
  if (nFrames < 0 || (data.numInputs > 0 && !data.inputs) || (data.numOutputs > 0 && !data.outputs))
    return kInvalidArgument;
  const int maxFrames = mMaxFrames.load(std::memory_order_relaxed);
  if (maxFrames == 0)
    return kNotInitialized;
  // A block longer than setupProcessing reserved for is refused rather than overrunning the
  // buffers.
  if (nFrames > maxFrames)
    return kResultFalse;
  if (data.numOutputs == 0)
    return kResultOk;

  switch (data.symbolicSampleSize)
  {
    case vst::kSample32: ProcessAudio<vst::Sample32>(data); return kResultOk;
    case vst::kSample64: ProcessAudio<vst::Sample64>(data); return kResultOk;
    default: return kInvalidArgument;
  }
}

// Reported by asking the host for a restart with kLatencyChanged. The count is unused because
// getLatencySamples reads GetLatency again.
void IPlugVST3::OnHostLatencyChange(int /*samples*/) { mRestart.Request(vst::kLatencyChanged); }

} // namespace iplug
