#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

#include "VST3Strings.h"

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
constexpr const char* kBusNames[] = {"Input", "Sidechain", "Output"};
constexpr const char* kBypassName = "Bypass";

template <typename T>
T** HostChannels(const vst::AudioBusBuffers& bus)
{
  if constexpr (std::is_same_v<T, vst::Sample32>)
    return bus.channelBuffers32;
  else
    return bus.channelBuffers64;
}

/** One write of `size` bytes that the stream took whole. */
bool WriteAll(Steinberg::IBStream* stream, const void* data, int32 size)
{
  if (size == 0)
    return true;
  int32 written = 0;
  return stream->write(const_cast<void*>(data), size, &written) == kResultOk && written == size;
}

/** A number at the start of `text` (after blanks), as a user types it; false when there is none. */
bool ParseNumber(const std::string& text, double& value)
{
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && std::isfinite(value);
}
} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config)
: IPlugAPIBase(config)
, IPlugProcessor(config)
, mCreatingThreadTimer([this](double nowMs) { OnCreatingThreadTimer(nowMs); }, kIdleTimerMs)
, mRestart(*this)
{
  mBuses[kMainInputBus].arrangement = vst::SpeakerArr::kStereo;
  mBuses[kMainInputBus].active = true;
  mBuses[kSideChainBus].arrangement = vst::SpeakerArr::kStereo;
  mBuses[kSideChainBus].active = false;
  mBuses[kMainOutputBus].arrangement = vst::SpeakerArr::kStereo;
  mBuses[kMainOutputBus].active = true;

  // Hosts may change arrangements from their audio thread, so the checks against the channel configurations
  // are made once, here, for every arrangement that could be legal.
  for (int in = 0; in <= kMaxBusChannels; ++in)
  {
    for (int side = 0; side <= kMaxBusChannels; ++side)
    {
      for (int out = 0; out <= kMaxBusChannels; ++out)
        mLegalIO[in][side][out] = LegalIO({in, side}, {out});
    }
  }
}

IPlugVST3::~IPlugVST3()
{
  mCreatingThreadTimer.Stop();
  mRestart.Stop();
}

void IPlugVST3::OnCreatingThreadTimer(double nowMs)
{
  if (Timer* idle = GetIdleTimer())
    idle->ServiceIfDue(nowMs);
  // Last: the host may release the instance inside restartComponent.
  mRestart.OnOwnerTimer();
}

int IPlugVST3::BusSlot(vst::MediaType type, vst::BusDirection dir, int32 index)
{
  if (type != vst::kAudio)
    return -1;
  if (dir == vst::kInput && (index == 0 || index == 1))
    return index == 0 ? kMainInputBus : kSideChainBus;
  if (dir == vst::kOutput && index == 0)
    return kMainOutputBus;
  return -1;
}

const IParam* IPlugVST3::ParamFromID(vst::ParamID id) const
{
  return id < static_cast<vst::ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

IParam* IPlugVST3::ParamFromID(vst::ParamID id)
{
  return id < static_cast<vst::ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

int IPlugVST3::ConnectedChannels(int slot) const
{
  if (!mBuses[slot].active.load(std::memory_order_relaxed))
    return 0;
  return std::min(vst::SpeakerArr::getChannelCount(mBuses[slot].arrangement.load(std::memory_order_relaxed)),
                  kMaxBusChannels);
}

void IPlugVST3::UpdateChannelConnections()
{
  const int mainIn = ConnectedChannels(kMainInputBus);
  const int sideIn = ConnectedChannels(kSideChainBus);
  const int mainOut = ConnectedChannels(kMainOutputBus);
  SetChannelConnections(kInput, 0, kMaxBusChannels, false);
  SetChannelConnections(kInput, 0, mainIn, true);
  SetChannelConnections(kInput, kMaxBusChannels, kMaxBusChannels, false);
  SetChannelConnections(kInput, kMaxBusChannels, sideIn, true);
  SetChannelConnections(kOutput, 0, kMaxBusChannels, false);
  SetChannelConnections(kOutput, 0, mainOut, true);
}

void IPlugVST3::ResetProcessing()
{
  mBypassDelay.Reset();
  OnReset();
}

// ---- life cycle ----

tresult PLUGIN_API IPlugVST3::initialize(Steinberg::FUnknown* context)
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;

  std::string hostName;
  void* app = nullptr;
  if (context && context->queryInterface(vst::IHostApplication::iid.data, &app) == kResultOk && app)
  {
    auto* host = static_cast<vst::IHostApplication*>(app);
    vst::String128 name = {};
    if (host->getName(name) == kResultOk)
      hostName = Steinberg::utf16ToUtf8(name, 128);
    host->release();
  }
  SetHost(hostName.c_str(), 0);

  mRestart.Start(context, &mCreatingThreadTimer);
  OnParamReset(kReset);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  mRestart.Stop();
  return SingleComponentEffect::terminate();
}

// ---- buses ----

int32 PLUGIN_API IPlugVST3::getBusCount(vst::MediaType type, vst::BusDirection dir)
{
  if (type != vst::kAudio)
    return 0;
  return dir == vst::kInput ? 2 : dir == vst::kOutput ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(vst::MediaType type, vst::BusDirection dir, int32 index, vst::BusInfo& bus)
{
  const int slot = BusSlot(type, dir, index);
  if (slot < 0)
    return kInvalidArgument;
  bus.mediaType = vst::kAudio;
  bus.direction = dir;
  bus.channelCount = vst::SpeakerArr::getChannelCount(mBuses[slot].arrangement.load());
  Steinberg::utf8ToUtf16(kBusNames[slot], bus.name, 128);
  bus.busType = slot == kSideChainBus ? vst::kAux : vst::kMain;
  // A side-chain stays off until the host routes something to it.
  bus.flags = slot == kSideChainBus ? 0u : static_cast<uint32>(vst::BusInfo::kDefaultActive);
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::activateBus(vst::MediaType type, vst::BusDirection dir, int32 index,
                                          Steinberg::TBool state)
{
  const int slot = BusSlot(type, dir, index);
  if (slot < 0)
    return kInvalidArgument;
  mBuses[slot].active = state != 0;
  UpdateChannelConnections();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::setBusArrangements(vst::SpeakerArrangement* inputs, int32 numIns,
                                                 vst::SpeakerArrangement* outputs, int32 numOuts)
{
  if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs))
    return kInvalidArgument;
  if (numIns > 2 || numOuts > 1)
    return kResultFalse;

  int channels[kNumBusSlots] = {0, 0, 0};
  for (int32 i = 0; i < numIns; ++i)
    channels[i] = vst::SpeakerArr::getChannelCount(inputs[i]);
  if (numOuts == 1)
    channels[kMainOutputBus] = vst::SpeakerArr::getChannelCount(outputs[0]);
  for (int n : channels)
  {
    if (n > kMaxBusChannels)
      return kResultFalse;
  }
  if (!mLegalIO[channels[kMainInputBus]][channels[kSideChainBus]][channels[kMainOutputBus]])
    return kResultFalse;

  for (int32 i = 0; i < numIns; ++i)
    mBuses[i].arrangement = inputs[i];
  if (numOuts == 1)
    mBuses[kMainOutputBus].arrangement = outputs[0];
  UpdateChannelConnections();
  return kResultTrue;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(vst::BusDirection dir, int32 index, vst::SpeakerArrangement& arr)
{
  const int slot = BusSlot(vst::kAudio, dir, index);
  if (slot < 0)
    return kInvalidArgument;
  arr = mBuses[slot].arrangement.load();
  return kResultTrue;
}

// ---- processing ----

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == vst::kSample32 || symbolicSampleSize == vst::kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() { return static_cast<uint32>(std::max(GetLatency(), 0)); }

tresult PLUGIN_API IPlugVST3::setupProcessing(vst::ProcessSetup& setup)
{
  if (setup.symbolicSampleSize != vst::kSample32 && setup.symbolicSampleSize != vst::kSample64)
    return kResultFalse;
  if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0.0 || setup.maxSamplesPerBlock <= 0)
    return kInvalidArgument;
  // Growing the buffers while the host may be processing would pull them from under the audio thread.
  if (mActive.load() && setup.maxSamplesPerBlock > mBuffers.Capacity())
    return kResultFalse;

  try
  {
    mBuffers.Reserve(setup.maxSamplesPerBlock);
    mBypassDelay.Reserve(kNumProcessOutputs, std::max(GetLatency(), kMaxBypassLatency));
  }
  catch (const std::bad_alloc&)
  {
    return kOutOfMemory;
  }

  SetSampleRate(setup.sampleRate);
  SetBlockSize(setup.maxSamplesPerBlock);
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
  if (mBuses[kMainOutputBus].active.load(std::memory_order_relaxed))
  {
    vst::AudioBusBuffers& bus = data.outputs[0];
    if (T** channels = HostChannels<T>(bus))
    {
      for (int c = 0; c < std::min<int32>(bus.numChannels, kMaxBusChannels); ++c)
        outputs[c] = channels[c];
    }
    bus.silenceFlags = 0;
  }

  mBuffers.ImportInputs(inputs, nFrames);
  mBuffers.ClearOutputs(nFrames);
  const bool bypassed = IsBypassed();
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
  if (nFrames == 0)
    return kResultOk;
  if (nFrames < 0 || (data.numInputs > 0 && !data.inputs) || (data.numOutputs > 0 && !data.outputs))
    return kInvalidArgument;
  const int maxFrames = mMaxFrames.load(std::memory_order_relaxed);
  if (maxFrames == 0)
    return kNotInitialized;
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

void IPlugVST3::OnHostLatencyChange(int /*samples*/) { mRestart.Request(vst::kLatencyChanged); }

// ---- state ----

tresult IPlugVST3::saveComponentState(Steinberg::IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return kResultFalse;
  int32 bypass = IsBypassed() ? 1 : 0;
  // The host keeps whatever the stream holds as the plug-in's state once told of success, so a write that failed
  // or fell short is a failed save; nothing is written after it.
  const bool saved =
    WriteAll(state, chunk.GetData(), chunk.Size()) && WriteAll(state, &bypass, static_cast<int32>(sizeof(bypass)));
  return saved ? kResultOk : kResultFalse;
}

tresult IPlugVST3::loadComponentState(Steinberg::IBStream* state)
{
  if (!state)
    return kInvalidArgument;

  // This host's streams report failure on reads that did deliver the state's bytes.
  const bool readPastFailures = HostNameContains("wavelab") && !HostNameContains("wavelab elements");
  IByteChunk chunk;
  Steinberg::uint8 buffer[kStateReadSize];
  while (chunk.Size() < kMaxStateBytes)
  {
    int32 got = 0;
    const tresult result = state->read(buffer, kStateReadSize, &got);
    got = std::clamp<int32>(got, 0, kStateReadSize);
    if (result != kResultOk && !readPastFailures)
      break;
    if (got == 0)
      break;
    chunk.PutBytes(buffer, got);
  }

  const int pos = UnserializeState(chunk, 0);
  const bool whole = pos >= 0 && ReadBypassWord(state, pos);
  // The parameters keep what was restored even from a state that was not whole; the editor shows them.
  OnRestoreState();
  return whole ? kResultOk : kResultFalse;
}

bool IPlugVST3::ReadBypassWord(Steinberg::IBStream* state, int pos)
{
  Steinberg::int64 seekResult = 0;
  state->seek(pos, Steinberg::IBStream::kIBSeekSet, &seekResult);
  int32 bypass = 0;
  int32 got = 0;
  if (state->read(&bypass, static_cast<int32>(sizeof(bypass)), &got) != kResultOk)
    return false;
  // Nothing behind the parameters is a state saved before the word existed: the bypass is off. One to three
  // bytes are a word cut short, which says nothing.
  got = std::clamp<int32>(got, 0, static_cast<int32>(sizeof(bypass)));
  if (got != 0 && got != static_cast<int32>(sizeof(bypass)))
    return false;
  mBypass.store(std::clamp(static_cast<double>(bypass), 0.0, 1.0), std::memory_order_relaxed);
  return true;
}

tresult IPlugVST3::loadControllerState(Steinberg::IBStream* /*state*/) { return kResultOk; }
tresult IPlugVST3::saveControllerState(Steinberg::IBStream* /*state*/) { return kResultOk; }
tresult PLUGIN_API IPlugVST3::setComponentState(Steinberg::IBStream* /*state*/) { return kResultOk; }

// ---- parameters ----

int32 PLUGIN_API IPlugVST3::getParameterCount() { return NParams() + 1; }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, vst::ParameterInfo& info)
{
  if (paramIndex < 0 || paramIndex > NParams())
    return kInvalidArgument;

  if (paramIndex == NParams())
  {
    info.id = kBypassParamID;
    Steinberg::utf8ToUtf16(kBypassName, info.title, 128);
    Steinberg::utf8ToUtf16(kBypassName, info.shortTitle, 128);
    Steinberg::utf8ToUtf16("", info.units, 128);
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.unitId = vst::kRootUnitId;
    info.flags = vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsBypass;
    return kResultOk;
  }

  const IParam* param = GetParam(paramIndex);
  info.id = static_cast<vst::ParamID>(paramIndex);
  Steinberg::utf8ToUtf16(GetParamTitle(paramIndex), info.title, 128);
  Steinberg::utf8ToUtf16(GetParamTitle(paramIndex), info.shortTitle, 128);
  Steinberg::utf8ToUtf16(param->GetLabel(), info.units, 128);
  // Doubles are continuous (their step sets the display precision only); every other type moves in steps.
  info.stepCount =
    param->Type() == IParam::kTypeDouble ? 0 : static_cast<int32>(std::lround(param->GetRange() / param->GetStep()));
  info.defaultNormalizedValue = param->GetDefault(true);
  info.unitId = vst::kRootUnitId;
  info.flags = param->GetCanAutomate() ? vst::ParameterInfo::kCanAutomate : vst::ParameterInfo::kNoFlags;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized,
                                                    vst::String128 string)
{
  if (!string || std::isnan(valueNormalized))
    return kInvalidArgument;
  if (id == kBypassParamID)
  {
    Steinberg::utf8ToUtf16(valueNormalized >= 0.5 ? "On" : "Off", string, 128);
    return kResultOk;
  }
  const IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  Steinberg::utf8ToUtf16(param->GetDisplay(valueNormalized, true).c_str(), string, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(vst::ParamID id, vst::TChar* string,
                                                    vst::ParamValue& valueNormalized)
{
  if (!string)
    return kInvalidArgument;
  const std::string text = Steinberg::utf16ToUtf8(string, 128);
  double value = 0.0;

  if (id == kBypassParamID)
  {
    if (text == "On" || text == "on")
      valueNormalized = 1.0;
    else if (text == "Off" || text == "off")
      valueNormalized = 0.0;
    else if (ParseNumber(text, value))
      valueNormalized = value >= 0.5 ? 1.0 : 0.0;
    else
      return kResultFalse;
    return kResultOk;
  }

  const IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  if (!param->MapDisplayText(text.c_str(), &value) && !ParseNumber(text, value))
    return kResultFalse;
  valueNormalized = param->ToNormalized(param->StringToValue(text.c_str()));
  return kResultOk;
}

vst::ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized)
{
  if (id == kBypassParamID)
    return std::isnan(valueNormalized) ? 0.0 : std::clamp(valueNormalized, 0.0, 1.0);
  const IParam* param = ParamFromID(id);
  if (!param)
    return valueNormalized;
  return param->FromNormalized(std::isnan(valueNormalized) ? param->GetDefault(true) : valueNormalized);
}

vst::ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue)
{
  if (id == kBypassParamID)
    return std::isnan(plainValue) ? 0.0 : std::clamp(plainValue, 0.0, 1.0);
  const IParam* param = ParamFromID(id);
  if (!param)
    return plainValue;
  return param->ToNormalized(std::isnan(plainValue) ? param->GetDefault() : plainValue);
}

vst::ParamValue PLUGIN_API IPlugVST3::getParamNormalized(vst::ParamID id)
{
  if (id == kBypassParamID)
    return mBypass.load(std::memory_order_relaxed);
  const IParam* param = ParamFromID(id);
  return param ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(vst::ParamID id, vst::ParamValue value)
{
  if (std::isnan(value))
    return kInvalidArgument;
  if (id == kBypassParamID)
  {
    mBypass.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
    return kResultOk;
  }
  IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  // The controller's value only: the engine hears of it when the host delivers it with an audio block.
  param->SetNormalized(value);
  SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
  return kResultOk;
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  if (!GetParam(paramIdx))
    return;
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->beginEdit(static_cast<vst::ParamID>(paramIdx));
    handler->release();
  }
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (!GetParam(paramIdx))
    return;
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->performEdit(static_cast<vst::ParamID>(paramIdx), normalizedValue);
    handler->release();
  }
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (!GetParam(paramIdx))
    return;
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->endEdit(static_cast<vst::ParamID>(paramIdx));
    handler->release();
  }
}

} // namespace iplug
