/*
 * Exercises the module from several threads at once. In the first test, four threads are released
 * together by a latch, and each creates an instance that must be distinct and fully usable. In the
 * second, rendering, parameter updates and chunk saves run concurrently on one effect. Races would
 * show as crashes, wrong chunk sizes or unexpected latencies.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AAXModule.h"

using aaxtest::AAXModule;
using aaxtest::Effect;
using aaxtest::RegisteredModule;
using aaxtest::Renderer;

using ModuleThreads = RegisteredModule;

TEST_F(ModuleThreads, CreatedFromSeveralThreadsAtOnceEachIsComplete)
{
  constexpr int kThreads = 4;
  std::vector<IACFUnknown*> made(kThreads, nullptr);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&, t] {
      // All threads wait here until every one has arrived, so the create calls overlap.
      start.arrive_and_wait();
      made[static_cast<size_t>(t)] = create();
    });
  }
  for (auto& thread : threads)
    thread.join();

  std::set<IACFUnknown*> distinct(made.begin(), made.end());
  EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads));
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_FALSE);
  for (IACFUnknown* unknown : made)
  {
    ASSERT_NE(unknown, nullptr);
    void* queried = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_AAX_IACFEffectParameters, &queried), ACF_OK);
    auto* effect = static_cast<AAX_IACFEffectParameters*>(queried);
    aaxtest::TestController controller(44100.0, AAX_eStemFormat_Mono);
    EXPECT_EQ(effect->Initialize(&controller), AAX_SUCCESS);
    int32_t n = 0;
    EXPECT_EQ(effect->GetNumberOfParameters(&n), AAX_SUCCESS);
    EXPECT_EQ(n, 29);
    uint32_t size = 0;
    EXPECT_EQ(effect->GetChunkSize(Effect::ChunkID(), &size), AAX_SUCCESS);
    EXPECT_EQ(size, 260u);
    effect->Uninitialize();
    // Returns 1 because the queried interface added a reference that the create pointer still
    // holds.
    EXPECT_EQ(effect->Release(), 1u);
    EXPECT_EQ(unknown->Release(), 0u);
  }
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_OK) << "the last releases destroyed every object";
}

TEST_F(ModuleThreads, HostUpdatesAndSavesRunBesideTheAudioThread)
{
  Effect effect(create, 48000.0, AAX_eStemFormat_Stereo);
  ASSERT_TRUE(effect.initialized);
  Renderer renderer(Component(1), *effect);
  constexpr int n = 512;
  const std::vector<float> l(n, 0.25f), r(n, -0.25f), side(n, 0.5f);

  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int block = 0; block < 200; ++block)
      renderer.Run({l.data(), r.data(), side.data()}, 2, block % 2 ? n : n / 2, 2);
    done = true;
  });
  std::thread host([&] {
    for (int i = 0; !done; ++i)
    {
      const std::string id = std::to_string(1 + i % 20);
      // Values step through 0, 1/6, ..., 1 over ids 1 to 20.
      effect->UpdateParameterNormalizedValue(id.c_str(), (i % 7) / 6.0, AAX_eUpdateSource_Parameter);
      // Oversampling flips every iteration, so latency changes while audio runs.
      effect->UpdateParameterNormalizedValue("31", i % 2, AAX_eUpdateSource_Parameter);
    }
  });
  std::thread save([&] {
    while (!done)
    {
      EXPECT_EQ(effect.Chunk().size(), 260u);
      aaxtest::ChunkRecord chunk(260, Effect::ChunkID());
      chunk.Assign(effect.Chunk());
      AAX_CBoolean equal = 0;
      effect->CompareActiveChunk(&chunk.record, &equal);
    }
  });
  audio.join();
  host.join();
  save.join();

  for (int32_t latency : effect.controller.latencies)
    EXPECT_TRUE(latency == 0 || latency == 64) << latency;
}
