/*
 * Gives a plug-in the host's context: the host's name, no objects made for the plug-in, and the
 * run loop through queryOther only when one was created.
 */
#include "HostApplication.h"

#include "HostRef.h"

namespace vst3host
{
using namespace Steinberg;

HostApplication::HostApplication(std::string name, bool offerRunLoop)
: mName(std::move(name))
, mRunLoop(offerRunLoop ? new RunLoop : nullptr)
{
}

HostApplication::~HostApplication()
{
  // The host holds one reference to the run loop it made and gives it up here.
  if (mRunLoop)
    mRunLoop->release();
}

tresult PLUGIN_API HostApplication::getName(vst::String128 name)
{
  if (!name)
    return kInvalidArgument;
  toUtf16(mName, name, 128);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID /*cid*/, TUID /*iid*/, void** obj)
{
  // No host-made messages or attribute lists: plug-ins fall back to talking without them.
  if (obj)
    *obj = nullptr;
  return kResultFalse;
}

tresult HostApplication::queryOther(const TUID iid, void** obj)
{
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid.data))
    return mRunLoop->queryInterface(iid, obj);
  return kNoInterface;
}

} // namespace vst3host
