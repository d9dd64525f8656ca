// Hosts make, run and drop instances on several threads at once, drop factory references on a thread of their
// own, and edit and save an instance while its audio thread processes. Run under ThreadSanitizer too (label
// "threads").

#include <atomic>
#include <random>
#include <thread>

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;

std::vector<std::vector<double>> render(PluginInstance& plugin, uint32_t seed)
{
  plugin.prepare(stereoConfig(64, 256));
  Changes changes;
  changes->add(2, 0, (seed % 8) / 8.0);
  changes->add(18, 0, (seed % 5) / 5.0);
  const auto out = runBlocks(plugin, {noise(1024, 0.5, seed), noise(1024, 0.5, seed + 1)}, 256, changes.get());
  plugin.stop();
  return out;
}

TEST(Threads, InstancesAreMadeRunAndReleasedOnSeveralThreadsAtOnce)
{
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  Ref<IPluginFactory> factory = bundle()->factory();
  const ClassInfo cls = findAudioClass(describeFactory(factory.get()));

  std::vector<std::vector<std::vector<double>>> expected(kThreads);
  for (int t = 0; t < kThreads; ++t)
    expected[static_cast<size_t>(t)] = render(*PluginInstance::create(bundle(), factory.get(), cls), 100u + t);

  std::atomic<int> mismatches{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
      {
        try
        {
          // Two alive at once per thread, released in the other order.
          auto a = PluginInstance::create(bundle(), factory.get(), cls);
          auto b = PluginInstance::create(bundle(), factory.get(), cls);
          if (render(*a, 100u + t) != expected[static_cast<size_t>(t)])
            ++mismatches;
          const std::vector<uint8_t> state = a->saveState();
          if (b->loadState(state) != kResultOk || b->saveState() != state)
            ++mismatches;
          a.reset();
          if (render(*b, 100u + t) != expected[static_cast<size_t>(t)])
            ++mismatches;
        }
        catch (const std::exception&)
        {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(mismatches.load(), 0);
}

TEST(Threads, FactoryReferencesAreDroppedOnAnotherThreadWhileTheLoaderAsksForMore)
{
  // One thread is the only caller of GetPluginFactory and hands each reference over at once; a second thread
  // only releases. Each release may be the last one while the next call is looking up the current factory.
  constexpr int kRounds = 20000;
  std::atomic<IPluginFactory*> handedOver{nullptr};
  std::atomic<bool> done{false};
  std::atomic<int> released{0};
  std::thread releaser([&] {
    while (!done.load() || handedOver.load())
    {
      if (IPluginFactory* factory = handedOver.exchange(nullptr))
      {
        factory->release();
        ++released;
      }
      else
      {
        std::this_thread::yield();
      }
    }
  });

  int wrongClassCount = 0;
  for (int round = 0; round < kRounds; ++round)
  {
    IPluginFactory* factory = bundle()->callGetPluginFactory();
    ASSERT_NE(factory, nullptr);
    wrongClassCount += factory->countClasses() != 1;
    IPluginFactory* expected = nullptr;
    while (!handedOver.compare_exchange_weak(expected, factory))
    {
      expected = nullptr;
      std::this_thread::yield();
    }
  }
  done = true;
  releaser.join();
  EXPECT_EQ(released.load(), kRounds);
  EXPECT_EQ(wrongClassCount, 0);

  // Every reference is gone: the next one is that of a new factory, with the one class.
  IPluginFactory* last = bundle()->callGetPluginFactory();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->countClasses(), 1);
  EXPECT_EQ(last->release(), 0u);
}

TEST(Threads, TheHostEditsAndSavesWhileTheAudioThreadProcesses)
{
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  plugin->prepare(stereoConfig(64, 128));
  Vst::IEditController* controller = plugin->controller();
  const auto in = std::vector<std::vector<double>>{noise(128, 0.8, 1), noise(128, 0.8, 2)};
  std::atomic<bool> audioDone{false};
  std::atomic<bool> finite{true};

  std::thread audio([&] {
    std::vector<std::vector<double>> out(2, std::vector<double>(128));
    Changes changes;
    for (int block = 0; block < 1500; ++block)
    {
      changes->clear();
      changes->add(static_cast<Vst::ParamID>(block % 20), block % 64, (block % 11) / 10.0);
      changes->add(30, 0, (block / 100) % 2);
      changes->add(kHostBypassID, 0, (block / 250) % 2);
      const double* ins[2] = {in[0].data(), in[1].data()};
      double* outs[2] = {out[0].data(), out[1].data()};
      if (plugin->process(ins, nullptr, outs, 1 + block % 128, changes.get()) != kResultOk)
        finite = false;
      for (int i = 0; i < 1 + block % 128; ++i)
      {
        if (!std::isfinite(out[0][static_cast<size_t>(i)]))
          finite = false;
      }
    }
    audioDone = true;
  });

  // This thread is the host's user-interface thread: knob moves, display texts, saves and loads.
  std::mt19937 random(7);
  int rounds = 0;
  while (!audioDone)
  {
    const auto id = static_cast<Vst::ParamID>(random() % 31);
    const double value = (random() % 1000) / 999.0;
    controller->setParamNormalized(id, value);
    Vst::String128 text = {};
    controller->getParamStringByValue(id, controller->getParamNormalized(id), text);
    const std::vector<uint8_t> state = plugin->saveState();
    EXPECT_EQ(state.size(), 264u);
    EXPECT_EQ(plugin->loadState(state), kResultOk);
    if (RunLoop* loop = plugin->runLoop())
      loop->pump();
    ++rounds;
  }
  audio.join();
  EXPECT_TRUE(finite);
  EXPECT_GT(rounds, 0);
  for (const ParameterInfo& p : plugin->parameters())
  {
    const double n = controller->getParamNormalized(p.id);
    EXPECT_TRUE(n >= 0.0 && n <= 1.0) << p.id;
  }
}

} // namespace
} // namespace integration
