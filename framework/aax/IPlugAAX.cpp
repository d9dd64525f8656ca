/*
 * Binds an IPlug plug-in to an AAX instance. A mutex-guarded set records each live instance, so a
 * view can turn an effect-parameters pointer back into its plug-in only while that instance
 * exists. EffectInit mirrors host parameters as AAX parameters and sets the channel layout. Host
 * changes return through UpdateParameterNormalizedValue and editor gestures leave through the
 * Inform calls. RenderAudio cuts each host block into slices that the preallocated buffers can
 * hold.
 */
#include "IPlugAAX.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>

namespace iplug
{
namespace
{
/** The channels of a main bus from the host's stem format. The narrowest configuration stands in for a format
 *  the host does not give, so no channel outside the host's buffers is ever touched. */
int MainChannels(int32_t stemFormat)
{
  // A missing format counts as mono; other channel counts are held between 1 and kMaxMainChannels.
  if (stemFormat == AAX_eStemFormat_None)
    return 1;
  return std::clamp(AAX_STEM_FORMAT_CHANNEL_COUNT(stemFormat), 1, IPlugAAX::kMaxMainChannels);
}

std::mutex gInstancesMutex;
std::set<const AAX_IACFEffectParameters*> gInstances;
} // namespace

IPlugAAX::IPlugAAX(const InstanceInfo&, const Config& config)
: IPlugAPIBase(config), IPlugProcessor(config), AAX_CIPlugParameters(static_cast<IPluginBase&>(*this))
{
  // The ID texts are built once, here, so the c_str pointers later handed to AAX refer to strings
  // this vector keeps.
  mParamIDs.reserve(static_cast<size_t>(NParams()));
  for (int i = 0; i < NParams(); ++i)
    mParamIDs.push_back(ParamIDFromIndex(i));
  mBuffers.Reserve(kRenderSliceFrames);
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  gInstances.insert(static_cast<const AAX_IACFEffectParameters*>(this));
}

IPlugAAX::~IPlugAAX()
{
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  gInstances.erase(static_cast<const AAX_IACFEffectParameters*>(this));
}

IPlugAAX* IPlugAAX::FromEffectParameters(const AAX_IACFEffectParameters* effect)
{
  std::lock_guard<std::mutex> lock(gInstancesMutex);
  // A pointer not in the set, including one whose instance has been destroyed, gives null instead
  // of a bad cast.
  if (!effect || !gInstances.count(effect))
    return nullptr;
  return static_cast<IPlugAAX*>(const_cast<AAX_IACFEffectParameters*>(effect));
}

bool IPlugAAX::EditorResize(int width, int height)
{
  if (!mEditorContainer)
    return false;
  AAX_Point size;
  size.horz = static_cast<float>(width);
  size.vert = static_cast<float>(height);
  return mEditorContainer->SetViewSize(size) == AAX_SUCCESS;
}

bool IPlugAAX::IsHostParameter(int paramIdx) const
{
  const IParam* param = GetParam(paramIdx);
  // A null parameter, or one of type kTypeNone, is kept from the host.
  return param && param->Type() != IParam::kTypeNone;
}

AAX_Result IPlugAAX::EffectInit()
{
  ClearParameters();
  for (int i = 0; i < NParams(); ++i)
  {
    if (!IsHostParameter(i))
      continue;
    const IParam* param = GetParam(i);
    AAX_CParameter* parameter = AddParameter(
      std::make_unique<AAX_CParameter>(mParamIDs[static_cast<size_t>(i)].c_str(), param->GetName(), param->GetDefault(true)));
    // The AAX parameter starts at the plug-in's current value, not only at its default.
    parameter->SetNormalizedValue(param->GetNormalized());
  }
  AddParameter(std::make_unique<AAX_CParameter>(cDefaultMasterBypassID, "Master Bypass", 0.0));

  int nIn = 1;
  int nOut = 1;
  if (const AAX_IController* controller = Controller())
  {
    double sampleRate = 0.0;
    // A failed, non-finite or non-positive rate leaves the sample rate unchanged.
    if (controller->GetSampleRate(&sampleRate) == AAX_SUCCESS && std::isfinite(sampleRate) && sampleRate > 0.0)
      SetSampleRate(sampleRate);
    int32_t format = AAX_eStemFormat_None;
    if (controller->GetInputStemFormat(&format) == AAX_SUCCESS)
      nIn = MainChannels(format);
    format = AAX_eStemFormat_None;
    if (controller->GetOutputStemFormat(&format) == AAX_SUCCESS)
      nOut = MainChannels(format);
  }
  // All channels are disconnected before the first nIn or nOut are connected, so channels from an
  // earlier, wider layout do not stay connected.
  SetChannelConnections(kInput, 0, kNumProcessInputs, false);
  SetChannelConnections(kInput, 0, nIn, true);
  SetChannelConnections(kOutput, 0, kNumProcessOutputs, false);
  SetChannelConnections(kOutput, 0, nOut, true);
  mMainInputs.store(nIn, std::memory_order_relaxed);
  mMainOutputs.store(nOut, std::memory_order_relaxed);

  OnReset();
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source)
{
  const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  if (result != AAX_SUCCESS)
    return result;
  const int paramIdx = ParamIndexFromID(id);
  // IDs that map to no host parameter are accepted but not forwarded; otherwise the value read
  // back from the AAX parameter, not the argument, goes to the plug-in.
  if (IsHostParameter(paramIdx))
  {
    double stored = 0.0;
    GetParameterNormalizedValue(id, &stored);
    GetParam(paramIdx)->SetNormalized(stored);
    OnParamChange(paramIdx, kHost, -1);
  }
  return AAX_SUCCESS;
}

void IPlugAAX::BeginInformHostOfParamChange(int paramIdx)
{
  AAX_IAutomationDelegate* automation = AutomationDelegate();
  // Touch and release bracket a gesture so the host can record automation; both are skipped
  // without an automation delegate.
  if (automation && IsHostParameter(paramIdx))
    automation->PostTouchRequest(mParamIDs[static_cast<size_t>(paramIdx)].c_str());
}

void IPlugAAX::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (IsHostParameter(paramIdx))
    SetParameterNormalizedValue(mParamIDs[static_cast<size_t>(paramIdx)].c_str(), normalizedValue);
}

void IPlugAAX::EndInformHostOfParamChange(int paramIdx)
{
  AAX_IAutomationDelegate* automation = AutomationDelegate();
  if (automation && IsHostParameter(paramIdx))
    automation->PostReleaseRequest(mParamIDs[static_cast<size_t>(paramIdx)].c_str());
}

void IPlugAAX::OnHostLatencyChange(int samples)
{
  if (AAX_IController* controller = Controller())
    controller->SetSignalLatency(samples);
}

void IPlugAAX::RenderAudio(AAX_SIPlugRenderInfo* ioRenderInfo)
{
  if (!ioRenderInfo || !ioRenderInfo->mNumSamples || !ioRenderInfo->mAudioInputs || !ioRenderInfo->mAudioOutputs)
    return;
  const int nFrames = *ioRenderInfo->mNumSamples;
  if (nFrames <= 0)
    return;

  // A block larger than any seen before grows the block size and resets the plug-in, here on the
  // audio thread.
  if (nFrames > GetBlockSize())
  {
    SetBlockSize(nFrames);
    OnReset();
  }

  // The side-chain channel follows the main channels; any other index is not one the description asked for.
  int sideChainIdx = ioRenderInfo->mSideChainP ? *ioRenderInfo->mSideChainP : 0;
  // With 2 main inputs the side chain must sit at index 2; any other index is treated as no side
  // chain.
  if (sideChainIdx != mMainInputs.load(std::memory_order_relaxed))
    sideChainIdx = 0;
  const bool sideChain = sideChainIdx > 0 && ioRenderInfo->mAudioInputs[sideChainIdx];
  // The connection changes only when the state flips, not on every block.
  if (IsChannelConnected(kInput, kSideChainChannel) != sideChain)
    SetChannelConnections(kInput, kSideChainChannel, 1, sideChain);

  const int slice = mBuffers.Capacity();
  // Slices never exceed the buffer capacity: with 512 and a 1200-frame block, the slices are 512,
  // 512 and 176 frames.
  for (int offset = 0; offset < nFrames; offset += slice)
    ProcessSlice(*ioRenderInfo, offset, std::min(slice, nFrames - offset), sideChain ? sideChainIdx : 0);
}

void IPlugAAX::ProcessSlice(AAX_SIPlugRenderInfo& info, int offset, int nFrames, int sideChainIdx)
{
  const int nIn = mMainInputs.load(std::memory_order_relaxed);
  const int nOut = mMainOutputs.load(std::memory_order_relaxed);

  const float* inputs[kNumProcessInputs] = {};
  for (int c = 0; c < nIn; ++c)
  {
    if (info.mAudioInputs[c])
      inputs[c] = info.mAudioInputs[c] + offset;
  }
  if (sideChainIdx > 0)
    inputs[kSideChainChannel] = info.mAudioInputs[sideChainIdx] + offset;

  float* outputs[kNumProcessOutputs] = {};
  for (int c = 0; c < nOut; ++c)
  {
    if (info.mAudioOutputs[c])
      outputs[c] = info.mAudioOutputs[c] + offset;
  }

  // Host pointers are already advanced by offset, so each slice reads and writes its own part of
  // the host block.
  mBuffers.ImportInputs(inputs, nFrames);
  mBuffers.ClearOutputs(nFrames);
  ProcessBlock(mBuffers.Inputs(), mBuffers.Outputs(), nFrames);
  mBuffers.ExportOutputs(outputs, nFrames);
}

} // namespace iplug
