#pragma once

#include <string>

#include "HostObject.h"
#include "RunLoop.h"

namespace vst3host
{
/** The host context handed to initialize: the host's name, and on request its run loop. */
class HostApplication final : public HostObject<vst::IHostApplication>
{
public:
  /** Without a run loop the plug-in must find its own way to reach a non-audio thread. */
  explicit HostApplication(std::string name, bool offerRunLoop = true);

  Steinberg::tresult PLUGIN_API getName(vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

  /** Null when the run loop is not offered. */
  RunLoop* runLoop() const { return mRunLoop; }

protected:
  Steinberg::tresult queryOther(const Steinberg::TUID iid, void** obj) override;

private:
  ~HostApplication() override;

  std::string mName;
  RunLoop* mRunLoop = nullptr;
};

} // namespace vst3host
