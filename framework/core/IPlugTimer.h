#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace iplug
{
/** A periodic callback on the user-interface thread. The timers are not self-driven: the platform's
 *  run loop (a window's message loop, a host's idle call, a test) calls Timer::ServiceAll with the time. */
class Timer
{
public:
  using ITimerFunction = std::function<void(Timer& timer)>;

  static Timer* Create(ITimerFunction func, int intervalMs);
  virtual ~Timer();

  /** Removes the timer from the list; the object is deleted. Never call it from inside its own callback. */
  void Stop();
  int GetInterval() const { return mIntervalMs; }

  /** Calls every due timer's function while holding the timer-list lock (user-interface thread). */
  static void ServiceAll(double nowMs);
  /** Calls this timer's function if it is due, holding the timer-list lock: for a timer that belongs to one
   *  thread's loop while other timers belong to others. Several drivers on one clock never double a tick. */
  void ServiceIfDue(double nowMs);
  /** Calls every timer's function once, due or not (a host's idle call). */
  static void TickAll();
  static int NTimers();

private:
  Timer(ITimerFunction func, int intervalMs);
  void RunIfDue(double nowMs);

  ITimerFunction mFunc;
  int mIntervalMs;
  double mNextDueMs = 0.0;

  struct List;
  static List& TheList();
};

} // namespace iplug
