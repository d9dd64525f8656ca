#include "IPlugTimer.h"

#include <algorithm>

#include "NoDestructor.h"

namespace iplug
{
struct Timer::List
{
  std::recursive_mutex mutex;
  std::vector<Timer*> timers;
};

// Never destroyed: a host may release an instance, which stops its timer, after the module's static destructors
// have run.
Timer::List& Timer::TheList()
{
  static NoDestructor<List> list;
  return *list;
}

Timer::Timer(ITimerFunction func, int intervalMs) : mFunc(std::move(func)), mIntervalMs(intervalMs) {}

Timer* Timer::Create(ITimerFunction func, int intervalMs)
{
  auto* timer = new Timer(std::move(func), intervalMs);
  List& list = TheList();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  list.timers.push_back(timer);
  return timer;
}

Timer::~Timer()
{
  List& list = TheList();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  list.timers.erase(std::remove(list.timers.begin(), list.timers.end(), this), list.timers.end());
  // The last timer gone, the list gives its memory back: nothing stays on the heap when the module unloads.
  if (list.timers.empty())
    std::vector<Timer*>().swap(list.timers);
}

void Timer::Stop() { delete this; }

void Timer::RunIfDue(double nowMs)
{
  if (nowMs >= mNextDueMs)
  {
    mNextDueMs = nowMs + mIntervalMs;
    if (mFunc)
      mFunc(*this);
  }
}

void Timer::ServiceAll(double nowMs)
{
  List& list = TheList();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  for (Timer* timer : list.timers)
    timer->RunIfDue(nowMs);
}

void Timer::ServiceIfDue(double nowMs)
{
  std::lock_guard<std::recursive_mutex> lock(TheList().mutex);
  RunIfDue(nowMs);
}

void Timer::TickAll()
{
  List& list = TheList();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  for (Timer* timer : list.timers)
  {
    if (timer->mFunc)
      timer->mFunc(*timer);
  }
}

int Timer::NTimers()
{
  List& list = TheList();
  std::lock_guard<std::recursive_mutex> lock(list.mutex);
  return static_cast<int>(list.timers.size());
}

} // namespace iplug
