#pragma once

#include <mutex>

#include "FObject.h"
#include "VST3Component.h"
#include "VST3Controller.h"
#include "VST3Processor.h"

namespace Steinberg
{
namespace Vst
{
namespace detail
{
/** IComponent and IEditController both declare setState and getState with the same signature. A host calls them
 *  through one interface or the other and means different states, so each gets its own name here. */
class ComponentStateBridge : public IComponent
{
public:
  tresult PLUGIN_API setState(IBStream* state) final { return loadComponentState(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return saveComponentState(state); }

protected:
  virtual tresult loadComponentState(IBStream* state) = 0;
  virtual tresult saveComponentState(IBStream* state) = 0;
};

class ControllerStateBridge : public IEditController
{
public:
  tresult PLUGIN_API setState(IBStream* state) final { return loadControllerState(state); }
  tresult PLUGIN_API getState(IBStream* state) final { return saveControllerState(state); }

protected:
  virtual tresult loadControllerState(IBStream* state) = 0;
  virtual tresult saveControllerState(IBStream* state) = 0;
};
} // namespace detail

/** Component, audio processor, edit controller and process-context requirements in one reference-counted
 *  object. Every interface answers queryInterface for every other and shares the one count, which starts at one. */
class SingleComponentEffect : public FObject,
                              public detail::ComponentStateBridge,
                              public IAudioProcessor,
                              public detail::ControllerStateBridge,
                              public IProcessContextRequirements
{
public:
  SingleComponentEffect() = default;
  ~SingleComponentEffect() override;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  uint32 PLUGIN_API release() override { return FObject::release(); }

  /** Keeps the host context; a second initialize without terminate is refused. */
  tresult PLUGIN_API initialize(FUnknown* context) override;
  /** Drops the host context and the component handler. */
  tresult PLUGIN_API terminate() override;

  // The controller is this object, so there is no separate controller class.
  tresult PLUGIN_API getControllerClassId(TUID /*classId*/) override { return kNotImplemented; }
  tresult PLUGIN_API setIoMode(IoMode /*mode*/) override { return kNotImplemented; }
  tresult PLUGIN_API getRoutingInfo(RoutingInfo& /*inInfo*/, RoutingInfo& /*outInfo*/) override
  {
    return kNotImplemented;
  }
  uint32 PLUGIN_API getTailSamples() override { return kNoTail; }
  uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

  tresult PLUGIN_API setComponentHandler(IComponentHandler* handler) override;

  /** The host's component handler with one reference for the caller, or null. Never on the audio thread. */
  IComponentHandler* acquireComponentHandler();

private:
  bool mInitialized = false;
  FUnknown* mHostContext = nullptr;
  std::mutex mHandlerMutex;
  IComponentHandler* mComponentHandler = nullptr;
};

} // namespace Vst
} // namespace Steinberg
