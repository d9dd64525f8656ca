#include "IPlugTimer.h"

#include <algorithm>

namespace iplug
{
std::recursive_mutex Timer::sListMutex;
std::vector<Timer*> Timer::sTimers;

Timer::Timer(ITimerFunction func, int intervalMs) : mFunc(std::move(func)), mIntervalMs(intervalMs) {}

Timer* Timer::Create(ITimerFunction func, int intervalMs)
{
  auto* timer = new Timer(std::move(func), intervalMs);
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  sTimers.push_back(timer);
  return timer;
}

Timer::~Timer()
{
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  sTimers.erase(std::remove(sTimers.begin(), sTimers.end(), this), sTimers.end());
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
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  for (Timer* timer : sTimers)
    timer->RunIfDue(nowMs);
}

void Timer::ServiceIfDue(double nowMs)
{
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  RunIfDue(nowMs);
}

void Timer::TickAll()
{
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  for (Timer* timer : sTimers)
  {
    if (timer->mFunc)
      timer->mFunc(*timer);
  }
}

int Timer::NTimers()
{
  std::lock_guard<std::recursive_mutex> lock(sListMutex);
  return static_cast<int>(sTimers.size());
}

} // namespace iplug
