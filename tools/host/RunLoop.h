#pragma once

#include <chrono>
#include <mutex>
#include <vector>

#include "HostObject.h"

namespace vst3host
{
/** The user-interface run loop of a Linux host. Plug-ins register timers and file descriptors; whoever plays
 *  the user-interface thread calls pump() now and then, and the callbacks arrive on that thread. */
class RunLoop final : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  /** Serves due timers and ready file descriptors; returns how many callbacks ran. */
  int pump();
  /** Sleeps until a registered file descriptor (or `extraFd`, when not -1) is readable, the next timer is due
   *  or `maxMs` have passed, then serves what is due as pump() does. */
  int wait(int maxMs, int extraFd = -1);
  size_t timerCount() const;

private:
  ~RunLoop() override;

  struct Timer
  {
    Steinberg::Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
  };
  struct FdHandler
  {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };

  mutable std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<FdHandler> mFdHandlers;
};

} // namespace vst3host
