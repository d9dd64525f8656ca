// A VST3 module of the smallest kind a host meets: one audio class without a controller that processes 32-bit
// samples only, halving its input (so a render shows it ran). Built only for the host tests.

#include <atomic>
#include <cstring>

#include "VST3.h"

namespace
{
using namespace Steinberg;
namespace vst = Steinberg::Vst;

// The class ID that getClassInfo reports and that createInstance requires.
constexpr FUID kClassId{0x5441F320, 0x6F6E6C79, 0x46333242, 0x69744F6E};

// Widens each byte of an ASCII string into a UTF-16 name field, stopping at 127 characters so the
// terminator still fits in the 128-unit field.
void copyText(char16* to, const char* from)
{
  int i = 0;
  for (; from[i] != '\0' && i < 127; ++i)
    to[i] = static_cast<char16>(from[i]);
  to[i] = 0;
}

class Float32Only final : public vst::IComponent, public vst::IAudioProcessor
{
public:
  // One object implements both interfaces. FUnknown, IPluginBase and IComponent all resolve to the
  // IComponent base, and each successful query adds a reference that the caller must release.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data) || FUnknownPrivate::iidEqual(iid, IPluginBase::iid.data) ||
        FUnknownPrivate::iidEqual(iid, vst::IComponent::iid.data))
      *obj = static_cast<vst::IComponent*>(this);
    else if (FUnknownPrivate::iidEqual(iid, vst::IAudioProcessor::iid.data))
      *obj = static_cast<vst::IAudioProcessor*>(this);
    else
    {
      *obj = nullptr;
      return kNoInterface;
    }
    addRef();
    return kResultOk;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override
  {
    // The object starts with one reference and deletes itself when the count reaches zero.
    const uint32 left = --mRefs;
    if (left == 0)
      delete this;
    return left;
  }

  tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
  tresult PLUGIN_API terminate() override { return kResultOk; }

  // kResultFalse tells the host that there is no separate controller class.
  tresult PLUGIN_API getControllerClassId(TUID) override { return kResultFalse; }
  tresult PLUGIN_API setIoMode(vst::IoMode) override { return kResultOk; }
  // One audio bus in each direction, and no event buses.
  int32 PLUGIN_API getBusCount(vst::MediaType type, vst::BusDirection) override { return type == vst::kAudio ? 1 : 0; }
  tresult PLUGIN_API getBusInfo(vst::MediaType type, vst::BusDirection dir, int32 index, vst::BusInfo& bus) override
  {
    if (type != vst::kAudio || index != 0)
      return kInvalidArgument;
    bus = {};
    bus.mediaType = vst::kAudio;
    bus.direction = dir;
    // The channel count follows the last accepted arrangement and is 2 until a mono arrangement is
    // set.
    bus.channelCount = mChannels;
    copyText(bus.name, dir == vst::kInput ? "In" : "Out");
    bus.busType = vst::kMain;
    bus.flags = vst::BusInfo::kDefaultActive;
    return kResultOk;
  }
  tresult PLUGIN_API getRoutingInfo(vst::RoutingInfo&, vst::RoutingInfo&) override { return kNotImplemented; }
  tresult PLUGIN_API activateBus(vst::MediaType, vst::BusDirection, int32, TBool) override { return kResultOk; }
  tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
  tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
  tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }

  tresult PLUGIN_API setBusArrangements(vst::SpeakerArrangement* inputs, int32 numIns, vst::SpeakerArrangement* outputs,
                                        int32 numOuts) override
  {
    // Only one input bus and one output bus with the same arrangement, mono or stereo, are
    // accepted. Anything else returns kResultFalse and leaves the channel count unchanged.
    if (numIns != 1 || numOuts != 1 || inputs[0] != outputs[0] ||
        (inputs[0] != vst::SpeakerArr::kMono && inputs[0] != vst::SpeakerArr::kStereo))
      return kResultFalse;
    mChannels = vst::SpeakerArr::getChannelCount(inputs[0]);
    return kResultTrue;
  }
  tresult PLUGIN_API getBusArrangement(vst::BusDirection, int32 index, vst::SpeakerArrangement& arr) override
  {
    if (index != 0)
      return kInvalidArgument;
    arr = mChannels == 1 ? vst::SpeakerArr::kMono : vst::SpeakerArr::kStereo;
    return kResultOk;
  }
  // Only 32-bit samples are supported, so 64-bit processing is refused here, at setupProcessing
  // and in process.
  tresult PLUGIN_API canProcessSampleSize(int32 size) override
  {
    return size == vst::kSample32 ? kResultTrue : kResultFalse;
  }
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  tresult PLUGIN_API setupProcessing(vst::ProcessSetup& setup) override
  {
    return setup.symbolicSampleSize == vst::kSample32 ? kResultOk : kResultFalse;
  }
  tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
  tresult PLUGIN_API process(vst::ProcessData& data) override
  {
    if (data.symbolicSampleSize != vst::kSample32)
      return kResultFalse;
    // A call without buses is accepted and does nothing.
    if (data.numInputs < 1 || data.numOutputs < 1)
      return kResultOk;
    const vst::AudioBusBuffers& in = data.inputs[0];
    vst::AudioBusBuffers& out = data.outputs[0];
    for (int32 c = 0; c < out.numChannels; ++c)
    {
      // An output channel beyond the input's channel count reads the last input channel, so a mono
      // input feeds both sides of a stereo output.
      const float* from = in.channelBuffers32[c < in.numChannels ? c : in.numChannels - 1];
      for (int32 i = 0; i < data.numSamples; ++i)
        out.channelBuffers32[c][i] = 0.5f * from[i];
    }
    return kResultOk;
  }
  uint32 PLUGIN_API getTailSamples() override { return 0; }

private:
  // The reference count starts at 1, the reference held by the creator.
  std::atomic<uint32> mRefs{1};
  int32 mChannels = 2;
};

class Factory final : public IPluginFactory
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid.data))
    {
      *obj = this;
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // The factory is a static object that lives as long as the module.
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
  {
    *info = {};
    std::strcpy(info->vendor, "Tarvelo tests");
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return 1; }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
  {
    if (index != 0)
      return kInvalidArgument;
    *info = {};
    kClassId.toTUID(info->cid);
    info->cardinality = PClassInfo::kManyInstances;
    std::strcpy(info->category, vst::kVstAudioEffectClass);
    std::strcpy(info->name, "Float32 Only");
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
  {
    *obj = nullptr;
    if (!FUnknownPrivate::iidEqual(cid, kClassId.data))
      return kNoInterface;
    auto* plugin = new Float32Only;
    // The object is queried for the requested interface, then the creation reference is dropped.
    // On success the caller holds the only reference; on failure the count reaches zero and the
    // object deletes itself.
    const tresult result = plugin->queryInterface(iid, obj);
    plugin->release();
    return result;
  }
};

// A single static factory, whose address GetPluginFactory returns.
Factory gFactory;
} // namespace

extern "C"
{
// Entry and exit have nothing to set up or tear down, since the factory is a static object.
TARVELO_VST3_EXPORT bool ModuleEntry(void*) { return true; }
TARVELO_VST3_EXPORT bool ModuleExit() { return true; }
TARVELO_VST3_EXPORT IPluginFactory* PLUGIN_API GetPluginFactory() { return &gFactory; }
}
