/*
 * Records each IComponentHandler callback as an Event with its calling thread, appending it to a
 * mutex-guarded list. record notifies a condition variable, so waitForRestart wakes and rescans
 * the list. events() returns a copy, and clear() empties the list.
 */
#include "ComponentHandler.h"

namespace vst3host
{
using namespace Steinberg;

void ComponentHandler::record(const Event& event)
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
  }
  // Notifies after the lock is released.
  mChanged.notify_all();
}

tresult PLUGIN_API ComponentHandler::beginEdit(vst::ParamID id)
{
  record({Kind::BeginEdit, id, 0.0, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(vst::ParamID id, vst::ParamValue valueNormalized)
{
  record({Kind::PerformEdit, id, valueNormalized, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(vst::ParamID id)
{
  record({Kind::EndEdit, id, 0.0, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  record({Kind::Restart, vst::kNoParamId, 0.0, flags, std::this_thread::get_id()});
  return kResultOk;
}

std::vector<ComponentHandler::Event> ComponentHandler::events() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mEvents;
}

void ComponentHandler::clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEvents.clear();
}

bool ComponentHandler::waitForRestart(int32 flags, std::chrono::milliseconds timeout, Event* event)
{
  std::unique_lock<std::mutex> lock(mMutex);
  auto found = [&] {
    for (const Event& e : mEvents)
    {
      // Every requested bit must be set, so flags 0 matches any restart. The scan starts at the
      // front, so events recorded before the call count unless clear() ran.
      if (e.kind == Kind::Restart && (e.flags & flags) == flags)
      {
        if (event)
          *event = e;
        return true;
      }
    }
    return false;
  };
  // The predicate is checked before any waiting, so an earlier restart returns true at once. The
  // result is false on timeout.
  return mChanged.wait_for(lock, timeout, found);
}

} // namespace vst3host
