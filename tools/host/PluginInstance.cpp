/*
 * Builds one plug-in object and drives it through its life. create makes the component, finds or
 * makes its controller, initialises both with the host's objects and reads the parameter list.
 * prepare negotiates the bus arrangements, sets up processing and activates the plug-in. process
 * copies the host's double channels into one flat set of buffers in the prepared precision, calls
 * the processor and copies the output back. stop and the destructor undo these steps in reverse.
 * Parameter lookup and value conversion go through the controller, and process refuses to run
 * until prepare has succeeded.
 */
#include "PluginInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "FloatSamples.h"
#include "HostError.h"

namespace vst3host
{
using namespace Steinberg;

namespace
{
// Only 1 and 2 channels map to a layout, so prepare throws for something like a 6-channel input
// before proposing anything to the plug-in.
vst::SpeakerArrangement arrangementFor(int channels)
{
  switch (channels)
  {
    case 1: return vst::SpeakerArr::kMono;
    case 2: return vst::SpeakerArr::kStereo;
    default: throw Error("only mono and stereo signals are supported, not " + std::to_string(channels) + " channels");
  }
}

// %g keeps error texts short: 48000 prints as 48000 and 0.0000001 as 1e-07.
std::string formatNumber(double value)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}
} // namespace

std::unique_ptr<PluginInstance> PluginInstance::create(std::shared_ptr<Module> module, IPluginFactory* factory,
                                                       const ClassInfo& cls, const Options& options)
{
  if (!factory)
    throw Error("the module handed out no factory");
  // The unique_ptr owns the instance from here on, so any throw below runs the destructor. The
  // destructor terminates only what the flags mark as initialised, then releases the host objects.
  std::unique_ptr<PluginInstance> instance(new PluginInstance);
  instance->mModule = std::move(module);
  instance->mHost = new HostApplication(options.hostName, options.offerRunLoop);
  instance->mHandler = new ComponentHandler;

  void* object = nullptr;
  if (factory->createInstance(cls.cid, vst::IComponent::iid.data, &object) != kResultOk || !object)
    throw Error("the factory made no object of class \"" + cls.name + "\"");
  instance->mComponent = Ref<vst::IComponent>::adopt(static_cast<vst::IComponent*>(object));
  if (instance->mComponent->initialize(instance->mHost) != kResultOk)
    throw Error("\"" + cls.name + "\" failed to initialise");
  // This flag is set only after initialize succeeded, so the destructor never terminates a
  // component that failed to initialise.
  instance->mComponentInitialized = true;

  instance->mProcessor = queryInterface<vst::IAudioProcessor>(instance->mComponent.get());
  if (!instance->mProcessor)
    throw Error("\"" + cls.name + "\" is not an audio processor");

  // A plug-in that implements the controller on the component itself is detected here, and then no
  // controller class is asked for.
  instance->mController = queryInterface<vst::IEditController>(instance->mComponent.get());
  instance->mControllerIsComponent = static_cast<bool>(instance->mController);
  TUID controllerId = {};
  // If the named controller class cannot be created, the instance simply has no controller; this
  // is not an error.
  if (!instance->mController && instance->mComponent->getControllerClassId(controllerId) == kResultOk)
  {
    void* controller = nullptr;
    if (factory->createInstance(controllerId, vst::IEditController::iid.data, &controller) == kResultOk && controller)
    {
      instance->mController = Ref<vst::IEditController>::adopt(static_cast<vst::IEditController*>(controller));
      if (instance->mController->initialize(instance->mHost) != kResultOk)
        throw Error("the controller of \"" + cls.name + "\" failed to initialise");
      instance->mControllerInitialized = true;
      // A separate controller learns the component's state the way it would after a project load.
      auto* state = new MemoryStream;
      // When getState fails, the controller keeps its own defaults.
      if (instance->mComponent->getState(state) == kResultOk)
      {
        state->rewind();
        instance->mController->setComponentState(state);
      }
      state->release();
    }
  }

  if (instance->mController)
  {
    instance->mController->setComponentHandler(instance->mHandler);
    instance->readParameters();
  }
  // At least one queue is made, even for a plug-in without parameters. Each queue takes 16 points
  // per block.
  const int queues = std::max<int>(1, static_cast<int>(instance->mParameters.size()));
  instance->mOutputChanges = new ParameterChanges(queues, 16);
  return instance;
}

PluginInstance::~PluginInstance()
{
  // Processing is turned off and the component deactivated before anything is terminated. The
  // controller is terminated before the component, and all references are dropped before the host
  // objects they were given are released.
  stop();
  if (mControllerInitialized)
    mController->terminate();
  if (mComponentInitialized)
    mComponent->terminate();
  mController.reset();
  mProcessor.reset();
  mComponent.reset();
  if (mOutputChanges)
    mOutputChanges->release();
  if (mHandler)
    mHandler->release();
  if (mHost)
    mHost->release();
}

void PluginInstance::readParameters()
{
  mParameters.clear();
  const int32 count = mController->getParameterCount();
  for (int32 i = 0; i < count; ++i)
  {
    vst::ParameterInfo info = {};
    // A parameter whose info the controller refuses is skipped. param.index therefore keeps the
    // controller's own index, and the indexes may have gaps.
    if (mController->getParameterInfo(i, info) != kResultOk)
      continue;
    ParameterInfo param;
    param.index = i;
    param.id = info.id;
    param.title = toUtf8(info.title, 128);
    param.shortTitle = toUtf8(info.shortTitle, 128);
    param.units = toUtf8(info.units, 128);
    param.stepCount = info.stepCount;
    param.defaultNormalized = info.defaultNormalizedValue;
    param.flags = info.flags;
    mParameters.push_back(param);
  }
}

std::vector<BusDescription> PluginInstance::buses(vst::BusDirection direction) const
{
  std::vector<BusDescription> result;
  // Only audio buses are listed. Each description keeps the plug-in's bus index even when an
  // earlier bus was skipped.
  const int32 count = mComponent->getBusCount(vst::kAudio, direction);
  for (int32 i = 0; i < count; ++i)
  {
    vst::BusInfo info = {};
    if (mComponent->getBusInfo(vst::kAudio, direction, i, info) != kResultOk)
      continue;
    result.push_back({i, toUtf8(info.name, 128), info.busType, info.channelCount,
                      (info.flags & vst::BusInfo::kDefaultActive) != 0});
  }
  return result;
}

const ParameterInfo* PluginInstance::parameterById(vst::ParamID id) const
{
  for (const ParameterInfo& param : mParameters)
  {
    if (param.id == id)
      return &param;
  }
  return nullptr;
}

const ParameterInfo& PluginInstance::resolveParameter(const std::string& name) const
{
  std::vector<const ParameterInfo*> matches;
  for (const ParameterInfo& param : mParameters)
  {
    // An empty name never matches a title, not even an empty title.
    if (!name.empty() && param.title == name)
      matches.push_back(&param);
  }
  // Titles win over IDs: a parameter titled "7" is found before the parameter whose ID is 7.
  if (matches.size() == 1)
    return *matches.front();
  if (matches.size() > 1)
  {
    std::string ids;
    for (const ParameterInfo* param : matches)
      ids += (ids.empty() ? "" : ", ") + std::to_string(param->id);
    throw Error("parameter name \"" + name + "\" is shared by IDs " + ids + "; give the ID instead");
  }
  // Allowing at most 10 digits keeps stoull from overflowing. "4294967296" has 10 digits but
  // exceeds 32 bits, so it falls through to the unknown-parameter error.
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() <= 10)
  {
    const unsigned long long id = std::stoull(name);
    if (id <= 0xFFFFFFFFull)
    {
      if (const ParameterInfo* param = parameterById(static_cast<vst::ParamID>(id)))
        return *param;
    }
  }
  throw Error("unknown parameter \"" + name + "\" (the info command lists the parameters)");
}

std::pair<double, double> PluginInstance::plainRange(vst::ParamID id) const
{
  // The ends may come in either order on a reversed scale. For example, ends of 20000 and 20 give
  // the range 20 to 20000.
  const double a = mController->normalizedParamToPlain(id, 0.0);
  const double b = mController->normalizedParamToPlain(id, 1.0);
  return {std::min(a, b), std::max(a, b)};
}

double PluginInstance::normalizedFromPlain(const ParameterInfo& param, double plain) const
{
  const auto [lo, hi] = plainRange(param.id);
  // The tolerance scales with the span, so a value that rounding pushed just past an end still
  // passes. A span of 100 allows 1e-7 beyond each end, and spans under 1 allow 1e-9.
  const double tolerance = 1e-9 * std::max(1.0, hi - lo);
  if (!std::isfinite(plain) || plain < lo - tolerance || plain > hi + tolerance)
  {
    throw Error("value " + formatNumber(plain) + " is out of range for \"" + param.title + "\" (" +
                formatNumber(lo) + " to " + formatNumber(hi) + (param.units.empty() ? "" : " " + param.units) + ")");
  }
  // The controller's conversion of such an edge value can land slightly outside 0 to 1, which is
  // why the result is clamped.
  return std::clamp(mController->plainParamToNormalized(param.id, plain), 0.0, 1.0);
}

std::string PluginInstance::displayText(vst::ParamID id, double normalized) const
{
  vst::String128 text = {};
  // An empty string means the controller gave no text.
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk)
    return {};
  return toUtf8(text, 128);
}

void PluginInstance::prepare(const ProcessConfig& config)
{
  // Stopping first lets the buses be rearranged on an instance that is already prepared. A failed
  // check afterwards leaves it stopped.
  stop();
  if (config.precision != 32 && config.precision != 64)
    throw Error("the sample precision is 32 or 64 bits, not " + std::to_string(config.precision));
  if (config.maxBlock <= 0)
    throw Error("the block size must be at least 1");
  mConfig = config;

  const std::vector<BusDescription> inputs = buses(vst::kInput);
  const std::vector<BusDescription> outputs = buses(vst::kOutput);
  if (outputs.empty())
    throw Error("the plug-in has no audio output");
  // The first main-type input becomes the main bus and the first aux-type input becomes the
  // side-chain. Any other input stays inactive.
  mMainBus = mSideBus = -1;
  for (const BusDescription& bus : inputs)
  {
    if (bus.type == vst::kMain && mMainBus < 0)
      mMainBus = bus.index;
    if (bus.type == vst::kAux && mSideBus < 0)
      mSideBus = bus.index;
  }
  if (config.sideChannels > 0 && mSideBus < 0)
    throw Error("the plug-in has no side-chain input");

  std::vector<vst::SpeakerArrangement> ins(inputs.size()), outs(outputs.size());
  for (size_t i = 0; i < ins.size(); ++i)
    mProcessor->getBusArrangement(vst::kInput, static_cast<int32>(i), ins[i]);
  for (size_t i = 0; i < outs.size(); ++i)
    mProcessor->getBusArrangement(vst::kOutput, static_cast<int32>(i), outs[i]);
  // This is a copy of the arrangements as queried, kept as the last fallback.
  const std::vector<vst::SpeakerArrangement> current[2] = {ins, outs};
  if (mMainBus >= 0 && config.mainChannels > 0)
    ins[static_cast<size_t>(mMainBus)] = arrangementFor(config.mainChannels);
  if (mSideBus >= 0 && config.sideChannels > 0)
    ins[static_cast<size_t>(mSideBus)] = arrangementFor(config.sideChannels);
  // Output bus 0 gets as many channels as the main input has, or mono when there is no main input.
  outs[0] = arrangementFor(std::max(config.mainChannels, 1));

  auto propose = [&](std::vector<vst::SpeakerArrangement>& in, std::vector<vst::SpeakerArrangement>& out) {
    return mProcessor->setBusArrangements(in.data(), static_cast<int32>(in.size()), out.data(),
                                          static_cast<int32>(out.size())) == kResultTrue;
  };
  // What the host offers first, then a stereo output, then whatever the plug-in had (the signal is then adapted).
  if (!propose(ins, outs))
  {
    outs[0] = vst::SpeakerArr::kStereo;
    if (!propose(ins, outs))
    {
      // The queried arrangements are not proposed again. The channel counts below are read back
      // from the processor in every case.
      ins = current[0];
      outs = current[1];
    }
  }

  // Channel counts come from what the processor reports after negotiation, not from config. A
  // missing bus, or a failed query, gives 0.
  auto channelsOf = [&](vst::BusDirection dir, int index) {
    vst::SpeakerArrangement arr = 0;
    if (index < 0 || mProcessor->getBusArrangement(dir, index, arr) != kResultOk)
      return 0;
    return vst::SpeakerArr::getChannelCount(arr);
  };
  mMainChannels = mMainBus >= 0 ? channelsOf(vst::kInput, mMainBus) : 0;
  mSideChannels = config.sideChannels > 0 ? channelsOf(vst::kInput, mSideBus) : 0;
  mOutChannels = channelsOf(vst::kOutput, 0);
  if (mOutChannels <= 0)
    throw Error("the plug-in's output has no channels");

  for (const BusDescription& bus : inputs)
  {
    // An input is active only when it carries signal. The main bus is on when main channels were
    // asked for, and the side bus when it got channels. Only output bus 0 is ever active.
    const bool on = (bus.index == mMainBus && config.mainChannels > 0) || (bus.index == mSideBus && mSideChannels > 0);
    mComponent->activateBus(vst::kAudio, vst::kInput, bus.index, on);
  }
  for (const BusDescription& bus : outputs)
    mComponent->activateBus(vst::kAudio, vst::kOutput, bus.index, bus.index == 0);

  const int32 sampleSize = config.precision == 64 ? vst::kSample64 : vst::kSample32;
  if (mProcessor->canProcessSampleSize(sampleSize) != kResultTrue)
    throw Error("the plug-in cannot process " + std::to_string(config.precision) + "-bit samples");
  vst::ProcessSetup setup = {config.offline ? vst::kOffline : vst::kRealtime, sampleSize, config.maxBlock,
                             config.sampleRate};
  if (mProcessor->setupProcessing(setup) != kResultOk)
    throw Error("the plug-in refused to process at " + formatNumber(config.sampleRate) + " Hz in blocks of " +
                std::to_string(config.maxBlock));

  // All channels form one flat list: main inputs, then side inputs, then outputs. Stereo main,
  // mono side and stereo out give 5 buffers, at indexes 0 to 1, 2, and 3 to 4. Only the vector for
  // the prepared precision holds buffers.
  const size_t nChannels = static_cast<size_t>(mMainChannels + mSideChannels + mOutChannels);
  mBuffers32.assign(config.precision == 32 ? nChannels : 0, std::vector<float>(static_cast<size_t>(config.maxBlock)));
  mBuffers64.assign(config.precision == 64 ? nChannels : 0,
                    std::vector<double>(static_cast<size_t>(config.maxBlock)));
  mChannelPointers.assign(nChannels, nullptr);
  for (size_t c = 0; c < nChannels; ++c)
    mChannelPointers[c] = config.precision == 32 ? static_cast<void*>(mBuffers32[c].data())
                                                 : static_cast<void*>(mBuffers64[c].data());

  auto busBuffers = [&](int channels, size_t firstChannel) {
    vst::AudioBusBuffers bus = {};
    bus.numChannels = channels;
    // In the SDK, channelBuffers64 shares a union with channelBuffers32, so one pointer array
    // serves both precisions.
    bus.channelBuffers64 = channels > 0 ? reinterpret_cast<vst::Sample64**>(&mChannelPointers[firstChannel]) : nullptr;
    return bus;
  };
  // Unused buses keep zero channels and null buffers. Every bus is still passed, so the array
  // positions match the plug-in's bus indexes.
  mInputBuses.assign(inputs.size(), vst::AudioBusBuffers{});
  if (mMainBus >= 0)
    mInputBuses[static_cast<size_t>(mMainBus)] = busBuffers(mMainChannels, 0);
  if (mSideBus >= 0)
    mInputBuses[static_cast<size_t>(mSideBus)] = busBuffers(mSideChannels, static_cast<size_t>(mMainChannels));
  mOutputBuses.assign(outputs.size(), vst::AudioBusBuffers{});
  mOutputBuses[0] = busBuffers(mOutChannels, static_cast<size_t>(mMainChannels + mSideChannels));

  // The transport is fixed at playing, 120 BPM and 4/4, starting at time zero. processAs advances
  // it after each block.
  mContext = {};
  mContext.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid |
                   vst::ProcessContext::kTimeSigValid | vst::ProcessContext::kProjectTimeMusicValid |
                   vst::ProcessContext::kContTimeValid;
  mContext.sampleRate = config.sampleRate;
  mContext.tempo = 120.0;
  mContext.timeSigNumerator = 4;
  mContext.timeSigDenominator = 4;

  if (mComponent->setActive(true) != kResultOk)
    throw Error("the plug-in refused to be activated");
  // The flag is set as soon as activation succeeds, so a later stop deactivates the component even
  // though the answer from setProcessing is not checked.
  mPrepared = true;
  // Some plug-ins answer kNotImplemented here and process all the same.
  mProcessor->setProcessing(true);
}

void PluginInstance::stop()
{
  // stop returns at once when not prepared, so the destructor and prepare can call it on an
  // instance that never ran.
  if (!mPrepared)
    return;
  mProcessor->setProcessing(false);
  mComponent->setActive(false);
  mPrepared = false;
}

template <typename T>
tresult PluginInstance::processAs(const double* const* main, const double* const* side, double* const* out, int frames,
                                  vst::IParameterChanges* changes)
{
  // Each pointer addresses a float or a double buffer according to the prepared precision, and
  // process picks T to match.
  T* const* channels = reinterpret_cast<T* const*>(mChannelPointers.data());
  auto fill = [&](int first, int count, const double* const* source, int sourceChannels) {
    for (int c = 0; c < count; ++c)
    {
      T* dst = channels[first + c];
      // A channel the source lacks repeats the source's last channel. With mConfig.mainChannels 1
      // and mMainChannels 2, channel 1 reads source[min(1, 0)], which is source[0]. With no
      // source, or zero source channels, the channel is filled with silence.
      const double* src = source && sourceChannels > 0 ? source[std::min(c, sourceChannels - 1)] : nullptr;
      for (int i = 0; i < frames; ++i)
      {
        if constexpr (std::is_same_v<T, float>)
          dst[i] = src ? toFloatSample(src[i]) : 0.0f;
        else
          dst[i] = src ? src[i] : 0.0;
      }
    }
  };
  fill(0, mMainChannels, main, mConfig.mainChannels);
  fill(mMainChannels, mSideChannels, side, mConfig.sideChannels);
  // Output buffers are zeroed before each call, so a plug-in that writes nothing yields silence.
  fill(mMainChannels + mSideChannels, mOutChannels, nullptr, 0);

  // The output changes are cleared every block, so they only ever hold what the current block
  // reported.
  if (mOutputChanges)
    mOutputChanges->clear();
  vst::ProcessData data = {};
  data.processMode = mConfig.offline ? vst::kOffline : vst::kRealtime;
  data.symbolicSampleSize = std::is_same_v<T, float> ? vst::kSample32 : vst::kSample64;
  data.numSamples = frames;
  data.numInputs = static_cast<int32>(mInputBuses.size());
  data.numOutputs = static_cast<int32>(mOutputBuses.size());
  data.inputs = mInputBuses.empty() ? nullptr : mInputBuses.data();
  data.outputs = mOutputBuses.data();
  data.inputParameterChanges = changes;
  data.outputParameterChanges = mOutputChanges;
  data.processContext = &mContext;
  const tresult result = mProcessor->process(data);

  // out must hold mOutChannels channels of at least frames samples each. These are the negotiated
  // output channels, not the ones that were asked for.
  for (int c = 0; c < mOutChannels; ++c)
  {
    const T* src = channels[mMainChannels + mSideChannels + c];
    for (int i = 0; i < frames; ++i)
      out[c][i] = static_cast<double>(src[i]);
  }
  mContext.projectTimeSamples += frames;
  mContext.continousTimeSamples += frames;
  // This is the position in quarter notes at the fixed 120 BPM, which is 2 per second. For
  // example, 48000 samples at 48 kHz give 2.0.
  mContext.projectTimeMusic = static_cast<double>(mContext.projectTimeSamples) / mConfig.sampleRate * 2.0;
  return result;
}

tresult PluginInstance::process(const double* const* main, const double* const* side, double* const* out, int frames,
                                vst::IParameterChanges* changes)
{
  // The buffers hold only maxBlock samples, so negative or larger blocks are refused. A block of 0
  // frames still reaches the plug-in.
  if (!mPrepared || frames < 0 || frames > mConfig.maxBlock)
    return kInvalidArgument;
  return mConfig.precision == 32 ? processAs<float>(main, side, out, frames, changes)
                                 : processAs<double>(main, side, out, frames, changes);
}

std::vector<uint8_t> PluginInstance::saveState() const
{
  auto* stream = new MemoryStream;
  std::vector<uint8_t> bytes;
  // When getState fails, the result is an empty vector.
  if (mComponent->getState(stream) == kResultOk)
    bytes = stream->bytes();
  stream->release();
  return bytes;
}

tresult PluginInstance::loadState(const std::vector<uint8_t>& bytes)
{
  auto* stream = new MemoryStream(bytes);
  const tresult result = mComponent->setState(stream);
  stream->release();
  if (mController)
  {
    // The controller gets a stream of its own, so it reads from the start however far the
    // component read. The controller's result is not returned.
    auto* again = new MemoryStream(bytes);
    mController->setComponentState(again);
    again->release();
  }
  return result;
}

} // namespace vst3host
