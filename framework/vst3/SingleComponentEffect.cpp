/*
 * Connects the combined plug-in object to its host through interface lookup, the initialize and
 * terminate cycle, and the stored component handler. Each host pointer kept here holds one
 * reference, taken on the way in and released by terminate, by a handler swap or by the
 * destructor. acquireComponentHandler gives each caller its own extra reference.
 */
#include "SingleComponentEffect.h"

namespace Steinberg
{
namespace Vst
{
SingleComponentEffect::~SingleComponentEffect()
{
  // Releases whatever terminate did not, so an object destroyed without terminate still gives back
  // its references.
  if (mComponentHandler)
    mComponentHandler->release();
  if (mHostContext)
    mHostContext->release();
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;

  void* result = nullptr;
  // FUnknown and IPluginBase always resolve through IComponent, so the object has one identity.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data))
    result = static_cast<FUnknown*>(static_cast<IComponent*>(this));
  else if (FUnknownPrivate::iidEqual(iid, IPluginBase::iid.data))
    result = static_cast<IPluginBase*>(static_cast<IComponent*>(this));
  else if (FUnknownPrivate::iidEqual(iid, IComponent::iid.data))
    result = static_cast<IComponent*>(this);
  else if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid.data))
    result = static_cast<IAudioProcessor*>(this);
  else if (FUnknownPrivate::iidEqual(iid, IEditController::iid.data))
    result = static_cast<IEditController*>(this);
  else if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid.data))
    result = static_cast<IProcessContextRequirements*>(this);

  *obj = result;
  // On an unknown ID, *obj is still written, as null, before kNoInterface is returned.
  if (!result)
    return kNoInterface;
  // A found interface comes back with one reference the caller must release, counted on the
  // object's single shared count.
  addRef();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  if (mInitialized)
    return kResultFalse;
  mInitialized = true;
  mHostContext = context;
  if (mHostContext)
    mHostContext->addRef();
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  setComponentHandler(nullptr);
  if (mHostContext)
    mHostContext->release();
  mHostContext = nullptr;
  mInitialized = false;
  return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setComponentHandler(IComponentHandler* handler)
{
  IComponentHandler* previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(mHandlerMutex);
    // Setting the current handler again, null included, changes nothing and takes no reference.
    if (handler == mComponentHandler)
      return kResultTrue;
    previous = mComponentHandler;
    mComponentHandler = handler;
    if (handler)
      handler->addRef();
  }
  // Released outside the lock: the host's release may call back into this object.
  if (previous)
    previous->release();
  return kResultTrue;
}

IComponentHandler* SingleComponentEffect::acquireComponentHandler()
{
  // The addRef happens under the lock, so a concurrent setComponentHandler cannot release the
  // handler between reading it and referencing it.
  std::lock_guard<std::mutex> lock(mHandlerMutex);
  if (mComponentHandler)
    mComponentHandler->addRef();
  return mComponentHandler;
}

} // namespace Vst
} // namespace Steinberg
