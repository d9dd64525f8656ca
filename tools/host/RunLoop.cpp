/*
 * Keeps the timers and file descriptors that plug-ins register and serves them on whichever thread
 * calls pump() or wait(). Each registration takes one reference to its handler, given back on
 * unregistration or in the destructor. One mutex guards both lists. wait() reads them under the
 * lock only to work out how long poll may sleep and which descriptors to watch, then leaves the
 * serving to pump(), which copies out what is due with references of its own and runs the
 * callbacks after the lock is dropped.
 */
#include "RunLoop.h"

#include <poll.h>

#include <algorithm>

#include "HostRef.h"

namespace vst3host
{
using namespace Steinberg;

// Gives back the reference taken at registration for every handler still listed.
RunLoop::~RunLoop()
{
  for (Timer& timer : mTimers)
    timer.handler->release();
  for (FdHandler& fd : mFdHandlers)
    fd.handler->release();
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  // A null handler or negative descriptor is refused before anything is stored, so no reference is
  // taken.
  if (!handler || fd < 0)
    return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mMutex);
  // The same handler may be registered more than once; each call adds its own entry and its own
  // reference.
  handler->addRef();
  mFdHandlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  std::vector<Linux::IEventHandler*> dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    // Removes every entry of this handler, so one call drops a handler registered on several
    // descriptors.
    for (auto it = mFdHandlers.begin(); it != mFdHandlers.end();)
    {
      if (it->handler == handler)
      {
        dropped.push_back(it->handler);
        it = mFdHandlers.erase(it);
      }
      else
        ++it;
    }
  }
  // Released after the lock is dropped, so whatever a release runs never meets the mutex held.
  for (auto* h : dropped)
    h->release();
  // kResultFalse when the handler had no entry.
  return dropped.empty() ? kResultFalse : kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler)
    return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mMutex);
  handler->addRef();
  // An interval of 0 is raised to 1 ms; the first call comes one interval after registration.
  const auto interval = std::chrono::milliseconds(std::max<Linux::TimerInterval>(milliseconds, 1));
  mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  std::vector<Linux::ITimerHandler*> dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mTimers.begin(); it != mTimers.end();)
    {
      if (it->handler == handler)
      {
        dropped.push_back(it->handler);
        it = mTimers.erase(it);
      }
      else
        ++it;
    }
  }
  for (auto* h : dropped)
    h->release();
  return dropped.empty() ? kResultFalse : kResultOk;
}

int RunLoop::wait(int maxMs, int extraFd)
{
  std::vector<pollfd> fds;
  // A negative maxMs becomes 0, a poll that returns at once.
  int timeout = std::max(maxMs, 0);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto now = std::chrono::steady_clock::now();
    for (const Timer& timer : mTimers)
    {
      // Shortens the timeout to the earliest due timer: with maxMs 50 and a timer due in 7 ms the
      // timeout is 7; an overdue timer gives 0.
      const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now).count();
      timeout = static_cast<int>(std::clamp<long long>(until, 0, timeout));
    }
    for (const FdHandler& fd : mFdHandlers)
      fds.push_back({fd.fd, POLLIN, 0});
  }
  if (extraFd >= 0)
    fds.push_back({extraFd, POLLIN, 0});
  ::poll(fds.data(), static_cast<unsigned long>(fds.size()), timeout);
  return pump();
}

size_t RunLoop::timerCount() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mTimers.size();
}

int RunLoop::pump()
{
  // Callbacks run without the lock and on references of their own: a handler may unregister itself or others.
  std::vector<Ref<Linux::ITimerHandler>> dueTimers;
  std::vector<std::pair<Ref<Linux::IEventHandler>, int>> fdHandlers;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto now = std::chrono::steady_clock::now();
    for (Timer& timer : mTimers)
    {
      // The next due time counts from now, not from the old due time, so a late pump calls a timer
      // once instead of catching up.
      if (timer.due <= now)
      {
        dueTimers.push_back(Ref<Linux::ITimerHandler>::share(timer.handler));
        timer.due = now + timer.interval;
      }
    }
    for (FdHandler& fd : mFdHandlers)
      fdHandlers.emplace_back(Ref<Linux::IEventHandler>::share(fd.handler), fd.fd);
  }

  int calls = 0;
  for (auto& timer : dueTimers)
  {
    timer->onTimer();
    ++calls;
  }
  for (auto& [handler, fd] : fdHandlers)
  {
    pollfd p{fd, POLLIN, 0};
    // A zero-timeout poll at call time, so a descriptor drained by an earlier callback in this
    // pump is skipped.
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
    {
      handler->onFDIsSet(fd);
      ++calls;
    }
  }
  return calls;
}

} // namespace vst3host
