// The VST3 glue on a Windows host's user-interface thread: the latency notice and the idle timer come from the
// message loop of the thread that created the instance, never from a thread of the plug-in's own, and they stop
// with the instance whichever thread lets it go.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "IPlugVST3.h"
#include "VST3TestHost.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace
{
using namespace Steinberg;
using Clock = std::chrono::steady_clock;

/** What the instance did and on which threads; outlives the instance. */
struct Record
{
  std::mutex mutex;
  std::vector<std::thread::id> idleThreads;
  std::vector<std::thread::id> restartThreads;

  size_t Idles()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return idleThreads.size();
  }
  size_t Restarts()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return restartThreads.size();
  }
};

/** Passes audio through and reports the latency the test asks for. */
class ProbePlug final : public iplug::IPlugVST3
{
public:
  static iplug::Config MakeConfig()
  {
    iplug::Config config;
    config.nParams = 1;
    config.channelIOStr = "2.2-2";
    config.pluginName = config.productName = "Probe";
    config.mfrName = "Corvantis";
    return config;
  }

  explicit ProbePlug(std::shared_ptr<Record> record) : IPlugVST3(iplug::InstanceInfo{}, MakeConfig()), mRecord(std::move(record)) {}

  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    for (int c = 0; c < 2; ++c)
      for (int s = 0; s < nFrames; ++s)
        outputs[c][s] = inputs[c][s];
    const int wanted = wantedLatency.load();
    if (GetLatency() != wanted)
      SetLatency(wanted);
  }

  void OnIdle() override
  {
    std::lock_guard<std::mutex> lock(mRecord->mutex);
    mRecord->idleThreads.push_back(std::this_thread::get_id());
  }

  std::atomic<int> wantedLatency{0};

private:
  std::shared_ptr<Record> mRecord;
};

/** Records each restart; optionally ends the instance from inside the call, as a host may. */
class Handler final : public Vst::IComponentHandler, public vst3test::RefCounted
{
public:
  explicit Handler(std::shared_ptr<Record> record) : mRecord(std::move(record)) {}

  std::function<void()> onRestart;

  tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
  tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
  tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
  tresult PLUGIN_API restartComponent(int32) override
  {
    {
      std::lock_guard<std::mutex> lock(mRecord->mutex);
      mRecord->restartThreads.push_back(std::this_thread::get_id());
    }
    if (onRestart)
      std::exchange(onRestart, nullptr)();
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (vst3test::Is(iid, FUnknown::iid) || vst3test::Is(iid, Vst::IComponentHandler::iid))
    {
      addRef();
      *obj = static_cast<Vst::IComponentHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }

private:
  std::shared_ptr<Record> mRecord;
};

/** Dispatches the thread's messages until `done` holds or the time is up, as a host's message loop does. */
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done())
  {
    if (Clock::now() >= end)
      return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void PumpFor(int ms)
{
  PumpUntil([] { return false; }, ms);
}

/** The timer windows of this process's plug-in instances (other test programs may run beside this one). */
int TimerWindows()
{
  int n = 0;
  for (HWND w = nullptr; (w = FindWindowExW(HWND_MESSAGE, w, L"TarveloMessageLoopTimer", nullptr)) != nullptr;)
  {
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    n += process == GetCurrentProcessId();
  }
  return n;
}

/** An instance as a host makes it: initialised, told of its handler, processing. */
struct Instance
{
  explicit Instance(std::shared_ptr<Record> record) : plug(new ProbePlug(record)), handler(record)
  {
    plug->initialize(&host);
    plug->setComponentHandler(&handler);
    Vst::ProcessSetup setup = vst3test::MakeSetup(48000.0, 128);
    plug->setupProcessing(setup);
    plug->setActive(true);
    plug->setProcessing(true);
  }

  /** The audio thread's part: one block in which the latency changes. */
  void ChangeLatency(int samples)
  {
    plug->wantedLatency = samples;
    vst3test::TestBlock<double> block(128);
    EXPECT_EQ(plug->process(block.data), kResultOk);
    EXPECT_EQ(plug->getLatencySamples(), static_cast<uint32>(samples));
  }

  void End()
  {
    plug->setProcessing(false);
    plug->setActive(false);
    plug->terminate();
    plug->release();
    plug = nullptr;
  }

  vst3test::TestHostApplication host;
  ProbePlug* plug;
  Handler handler;
};

TEST(CreatingThreadTimer, NoticeAndIdleTickComeWhileTheCreatingThreadRunsItsMessageLoop)
{
  auto record = std::make_shared<Record>();
  Instance instance(record);
  ASSERT_EQ(TimerWindows(), 1);

  instance.ChangeLatency(64);
  // No message loop, no notice and no tick: there is no other thread that could send them.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(record->Restarts(), 0u);
  EXPECT_EQ(record->Idles(), 0u);

  ASSERT_TRUE(PumpUntil([&] { return record->Restarts() == 1 && record->Idles() >= 3; }));
  PumpFor(60);
  EXPECT_EQ(record->Restarts(), 1u) << "one change, one notice";
  {
    std::lock_guard<std::mutex> lock(record->mutex);
    EXPECT_EQ(record->restartThreads[0], std::this_thread::get_id());
    for (std::thread::id id : record->idleThreads)
      EXPECT_EQ(id, std::this_thread::get_id());
  }

  instance.End();
  EXPECT_EQ(TimerWindows(), 0);
}

TEST(CreatingThreadTimer, AHostUserInterfaceThreadGetsThemWhileAnotherThreadProcesses)
{
  auto record = std::make_shared<Record>();
  std::unique_ptr<Instance> instance;
  std::atomic<bool> ready{false}, stop{false};
  std::thread::id uiThread;
  std::thread ui([&] {
    uiThread = std::this_thread::get_id();
    instance = std::make_unique<Instance>(record);
    ready = true;
    PumpUntil([&] { return stop.load(); }, 30000);
    instance->End();
  });
  while (!ready)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // This thread plays the audio thread.
  for (int latency : {64, 0, 64})
  {
    const size_t before = record->Restarts();
    instance->ChangeLatency(latency);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (record->Restarts() == before && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(record->Restarts(), before + 1) << "latency " << latency;
  }
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (record->Idles() < 3 && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  stop = true;
  ui.join();

  std::lock_guard<std::mutex> lock(record->mutex);
  ASSERT_GE(record->idleThreads.size(), 3u);
  for (std::thread::id id : record->restartThreads)
    EXPECT_EQ(id, uiThread);
  for (std::thread::id id : record->idleThreads)
    EXPECT_EQ(id, uiThread);
}

TEST(CreatingThreadTimer, ReleasedOnAnotherThreadNothingRunsAfterTheReleaseAndTheWindowGoes)
{
  auto record = std::make_shared<Record>();
  Instance* instance = nullptr;
  std::atomic<bool> ready{false}, released{false};
  std::atomic<size_t> idlesAtRelease{0};
  std::thread ui([&] {
    instance = new Instance(record);
    ready = true;
    PumpUntil([&] { return released.load(); }, 30000);
    PumpFor(150); // the timer's window goes with one of these messages
    EXPECT_EQ(record->Idles(), idlesAtRelease.load());
    EXPECT_EQ(TimerWindows(), 0);
  });
  while (!ready || record->Idles() < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  instance->ChangeLatency(64);
  instance->End(); // a host that breaks the threading rules: terminate and release off the creating thread
  idlesAtRelease = record->Idles();
  released = true;
  ui.join();
  delete instance;
}

TEST(CreatingThreadTimer, AHostMayEndTheInstanceInsideTheNotice)
{
  auto record = std::make_shared<Record>();
  auto* instance = new Instance(record);
  instance->handler.onRestart = [instance] { instance->End(); };
  instance->ChangeLatency(64);
  ASSERT_TRUE(PumpUntil([&] { return record->Restarts() == 1; }));
  const size_t idles = record->Idles();
  PumpFor(100);
  EXPECT_EQ(record->Idles(), idles);
  EXPECT_EQ(TimerWindows(), 0);
  EXPECT_EQ(instance->handler.Refs(), 1);
  delete instance;
}

} // namespace
