/*
 * Maps the host's VST3 audio buses onto three fixed slots and keeps each slot's active flag and
 * speaker arrangement in mBuses. There are two inputs, the main input and the side-chain, and one
 * main output. The host calls getBusInfo, activateBus and setBusArrangements, and each call that
 * changes a bus ends in UpdateChannelConnections. That call turns the slots' channel counts into
 * the framework's flat channel connection ranges. An arrangement is accepted only when its channel
 * combination is marked in mLegalIO.
 */
#include "IPlugVST3.h"

#include <algorithm>

#include "VST3Strings.h"

namespace iplug
{
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::uint32;
namespace vst = Steinberg::Vst;

namespace
{
// getBusInfo indexes this by slot, so its order must follow the values of the slot constants.
constexpr const char* kBusNames[] = {"Input", "Sidechain", "Output"};
} // namespace

// A non-audio type, any other direction, an input index past 1 or an output index past 0 all yield
// -1, which each caller turns into kInvalidArgument.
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

// An inactive bus counts as zero channels. An active bus reports its arrangement's channel count,
// capped at kMaxBusChannels.
int IPlugVST3::ConnectedChannels(int slot) const
{
  if (!mBuses[slot].active.load(std::memory_order_relaxed))
    return 0;
  return std::min(vst::SpeakerArr::getChannelCount(mBuses[slot].arrangement.load(std::memory_order_relaxed)),
                  kMaxBusChannels);
}

// The inputs form one flat array: the main input starts at 0 and the side-chain at
// kMaxBusChannels. Each range is cleared first and then its first N channels are marked connected,
// so going from 2 channels to 1 leaves channel 1 unconnected.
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


int32 PLUGIN_API IPlugVST3::getBusCount(vst::MediaType type, vst::BusDirection dir)
{
  if (type != vst::kAudio)
    return 0;
  // Two inputs and one output, as BusSlot maps them.
  return dir == vst::kInput ? 2 : dir == vst::kOutput ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(vst::MediaType type, vst::BusDirection dir, int32 index, vst::BusInfo& bus)
{
  const int slot = BusSlot(type, dir, index);
  if (slot < 0)
    return kInvalidArgument;
  bus.mediaType = vst::kAudio;
  bus.direction = dir;
  // This is the arrangement's full count, not capped the way ConnectedChannels caps it.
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
  // Asking for more buses than exist is a refusal, not a bad argument.
  if (numIns > 2 || numOuts > 1)
    return kResultFalse;

  // A bus the host leaves out counts as zero channels, so a request with only the main input is
  // checked as having no side-chain.
  int channels[kNumBusSlots] = {0, 0, 0};
  for (int32 i = 0; i < numIns; ++i)
    channels[i] = vst::SpeakerArr::getChannelCount(inputs[i]);
  if (numOuts == 1)
    channels[kMainOutputBus] = vst::SpeakerArr::getChannelCount(outputs[0]);
  for (int n : channels)
  {
    // A count above kMaxBusChannels is refused before it is used as an index into mLegalIO.
    if (n > kMaxBusChannels)
      return kResultFalse;
  }
  // For example, stereo in, no side-chain and stereo out is looked up at [2][0][2].
  if (!mLegalIO[channels[kMainInputBus]][channels[kSideChainBus]][channels[kMainOutputBus]])
    return kResultFalse;

  // The arrangements are stored only after the whole request has passed, so a refused request
  // leaves every arrangement unchanged.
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

} // namespace iplug
