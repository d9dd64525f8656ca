/*
 * Sets the default state of the VST3 glue's buses, fills the table of legal channel layouts, and
 * drives the idle and restart notices from the thread that created the instance. initialize reads
 * the host name and starts the restart notifier after the base initialize succeeds. terminate
 * stops the notifier before the base terminate, and the destructor stops both timers.
 */
#include "IPlugVST3.h"

#include <string>

#include "VST3Strings.h"

namespace iplug
{
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace vst = Steinberg::Vst;

IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config)
: IPlugAPIBase(config)
, IPlugProcessor(config)
, mCreatingThreadTimer([this](double nowMs) { OnCreatingThreadTimer(nowMs); }, kIdleTimerMs)
, mRestart(*this)
{
  mBuses[kMainInputBus].arrangement = vst::SpeakerArr::kStereo;
  mBuses[kMainInputBus].active = true;
  mBuses[kSideChainBus].arrangement = vst::SpeakerArr::kStereo;
  // All three buses start stereo, but the side chain starts inactive.
  mBuses[kSideChainBus].active = false;
  mBuses[kMainOutputBus].arrangement = vst::SpeakerArr::kStereo;
  mBuses[kMainOutputBus].active = true;

  // Hosts may change arrangements from their audio thread, so the checks against the channel configurations
  // are made once, here, for every arrangement that could be legal.
  for (int in = 0; in <= kMaxBusChannels; ++in)
  {
    for (int side = 0; side <= kMaxBusChannels; ++side)
    {
      // The table has 27 entries, indexed by the main input, side-chain and output channel counts,
      // each from 0 to kMaxBusChannels.
      for (int out = 0; out <= kMaxBusChannels; ++out)
        mLegalIO[in][side][out] = LegalIO({in, side}, {out});
    }
  }
}

IPlugVST3::~IPlugVST3()
{
  // The timers are stopped before the members go, because their callbacks reach into this object.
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


tresult PLUGIN_API IPlugVST3::initialize(Steinberg::FUnknown* context)
{
  const tresult result = SingleComponentEffect::initialize(context);
  if (result != kResultOk)
    return result;

  std::string hostName;
  void* app = nullptr;
  // A host without IHostApplication leaves the name empty; the reference the query adds is
  // released once the name has been read.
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
  // Every parameter is announced with kReset once the host is known.
  OnParamReset(kReset);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate()
{
  mRestart.Stop();
  return SingleComponentEffect::terminate();
}

} // namespace iplug
