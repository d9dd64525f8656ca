/*
 * Tests that objects built concurrently by MakePlug on four threads are distinct and fully built,
 * that a parameter change on one leaves another alone, and that each object holds exactly one idle
 * timer for its lifetime.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "PlugFixture.h"

TEST(Instances, MakePlugBuildsIndependentObjectsFromManyThreads)
{
  constexpr int kThreads = 4;
  constexpr int kPerThread = 3;
  std::vector<std::unique_ptr<Tarvelo>> made(kThreads * kPerThread);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    // Thread t writes only slots t*3 to t*3+2, so the shared vector needs no lock.
    threads.emplace_back([&, t] {
      for (int k = 0; k < kPerThread; ++k)
        made[static_cast<size_t>(t * kPerThread + k)].reset(MakePlug(iplug::InstanceInfo{}));
    });
  }
  for (auto& th : threads)
    th.join();
  for (size_t i = 0; i < made.size(); ++i)
  {
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(made[i]->NParams(), kNumParams);
    EXPECT_EQ(made[i]->engine.active.load(), 1);
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(made[i].get(), made[j].get());
  }
  made[0]->GetParam(kMix)->Set(10.0);
  made[0]->OnParamChange(kMix);
  // made[1] keeps mix 1.0 after made[0]'s mix is set to 10.
  EXPECT_EQ(made[1]->engine.mix.load(), 1.0);
}

TEST(Instances, EachOwnsAnIdleTimer)
{
  const int before = iplug::Timer::NTimers();
  {
    Tarvelo a({});
    Tarvelo b({});
    EXPECT_EQ(iplug::Timer::NTimers(), before + 2);
    EXPECT_EQ(a.GetIdleTimer()->GetInterval(), 20);
    iplug::Timer::TickAll(); // no editor open: the meter hand-over does nothing
  }
  EXPECT_EQ(iplug::Timer::NTimers(), before);
}
