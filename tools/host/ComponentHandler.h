#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "HostObject.h"

namespace vst3host
{
/** What the plug-in told the host through its component handler, in order, with the calling thread. */
class ComponentHandler final : public HostObject<vst::IComponentHandler>
{
public:
  enum class Kind
  {
    BeginEdit,
    PerformEdit,
    EndEdit,
    Restart
  };
  struct Event
  {
    Kind kind;
    vst::ParamID id;
    vst::ParamValue value;
    Steinberg::int32 flags;
    std::thread::id thread;
  };

  Steinberg::tresult PLUGIN_API beginEdit(vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(vst::ParamID id, vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<Event> events() const;
  void clear();
  /** Waits until a restart with all of `flags` has arrived; the first such event, or none after the timeout. */
  bool waitForRestart(Steinberg::int32 flags, std::chrono::milliseconds timeout, Event* event = nullptr);

private:
  ~ComponentHandler() override = default;
  void record(const Event& event);

  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<Event> mEvents;
};

} // namespace vst3host
