/*
 * Tests the Timer registry, which is shared static state. Create adds a timer, and Stop removes
 * it. ServiceAll(now) runs the timers whose interval has passed by that time, while TickAll runs
 * each timer regardless of its interval. Tests count timers relative to NTimers at their start and
 * stop every timer they create, so the registry returns to its earlier size.
 */
#include <gtest/gtest.h>

#include <vector>

#include "IPlugTimer.h"

using iplug::Timer;

namespace
{
/** Services the timers every `tickMs` from `fromMs` up to and including `toMs`. */
void runClock(double fromMs, double toMs, double tickMs)
{
  // With whole-millisecond ticks such as 10, the repeated additions stay exact.
  for (double t = fromMs; t <= toMs; t += tickMs)
    Timer::ServiceAll(t);
}
} // namespace

TEST(Timer, ServiceAllCallsDueTimersAtTheirInterval)
{
  const int before = Timer::NTimers();
  std::vector<double> fastCalls, slowCalls;
  double now = 0.0;
  // The callbacks capture now by reference, so each recorded entry is the time of the ServiceAll
  // call that ran it.
  Timer* fast = Timer::Create([&](Timer&) { fastCalls.push_back(now); }, 20);
  Timer* slow = Timer::Create([&](Timer&) { slowCalls.push_back(now); }, 50);
  EXPECT_EQ(Timer::NTimers(), before + 2);
  EXPECT_EQ(fast->GetInterval(), 20);
  EXPECT_EQ(slow->GetInterval(), 50);

  for (now = 0.0; now <= 1000.0; now += 5.0)
    Timer::ServiceAll(now);

  // Over 0 to 1000 ms with 5 ms services, the 20 ms timer should run about 50 times and the 50 ms
  // timer about 20. The bounds allow one call more or fewer.
  ASSERT_GE(fastCalls.size(), 49u);
  ASSERT_LE(fastCalls.size(), 51u);
  ASSERT_GE(slowCalls.size(), 19u);
  ASSERT_LE(slowCalls.size(), 21u);
  // 5 divides both intervals, so each run falls exactly on its interval and consecutive gaps equal
  // it.
  for (size_t i = 1; i < fastCalls.size(); ++i)
    EXPECT_EQ(fastCalls[i] - fastCalls[i - 1], 20.0);
  for (size_t i = 1; i < slowCalls.size(); ++i)
    EXPECT_EQ(slowCalls[i] - slowCalls[i - 1], 50.0);

  fast->Stop();
  slow->Stop();
  EXPECT_EQ(Timer::NTimers(), before);
}

// Serviced at a coarser grain than its interval, a timer runs at the first service once it is due: never
// early, never later than one service period.
TEST(Timer, RunsAtTheFirstServiceOnceDue)
{
  std::vector<double> calls;
  double now = 0.0;
  Timer* timer = Timer::Create([&](Timer&) { calls.push_back(now); }, 20);
  // With 7 ms services, a run is late by less than one service period. For example, from a run at
  // 0 the first service at or past 20 is at 21, a gap of 21.
  for (now = 0.0; now <= 1000.0; now += 7.0)
    Timer::ServiceAll(now);
  ASSERT_GE(calls.size(), 2u);
  for (size_t i = 1; i < calls.size(); ++i)
  {
    EXPECT_GE(calls[i] - calls[i - 1], 20.0);
    EXPECT_LT(calls[i] - calls[i - 1], 27.0);
  }
  timer->Stop();
}

TEST(Timer, CallbackReceivesItsTimer)
{
  Timer* seen = nullptr;
  Timer* timer = Timer::Create([&](Timer& t) { seen = &t; }, 20);
  // TickAll runs the timer without waiting for its interval, and the callback receives the Timer
  // that Create returned.
  Timer::TickAll();
  EXPECT_EQ(seen, timer);
  timer->Stop();
}

TEST(Timer, TickAllCallsEveryTimerOnceWhateverItsInterval)
{
  int a = 0, b = 0;
  Timer* ta = Timer::Create([&](Timer&) { ++a; }, 20);
  // A 100000 ms interval never falls due in this test, yet TickAll still runs it.
  Timer* tb = Timer::Create([&](Timer&) { ++b; }, 100000);
  Timer::TickAll();
  Timer::TickAll();
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  ta->Stop();
  tb->Stop();
}

TEST(Timer, StopRemovesTheTimer)
{
  const int before = Timer::NTimers();
  int stoppedCalls = 0, keptCalls = 0;
  Timer* stopped = Timer::Create([&](Timer&) { ++stoppedCalls; }, 20);
  Timer* kept = Timer::Create([&](Timer&) { ++keptCalls; }, 20);
  // Running the clock first proves the stopped timer did run, so its count staying flat afterwards
  // shows that Stop removed it.
  runClock(0.0, 100.0, 10.0);
  const int callsBeforeStop = stoppedCalls;
  ASSERT_GT(callsBeforeStop, 0);

  stopped->Stop();
  EXPECT_EQ(Timer::NTimers(), before + 1);
  runClock(110.0, 300.0, 10.0);
  // TickAll after the clock checks that a stopped timer is also left out when timers run
  // regardless of interval.
  Timer::TickAll();
  EXPECT_EQ(stoppedCalls, callsBeforeStop);
  EXPECT_GT(keptCalls, callsBeforeStop);

  kept->Stop();
  EXPECT_EQ(Timer::NTimers(), before);
}
