#include "VST3RestartNotifier.h"

#include <chrono>
#include <condition_variable>
#include <new>
#include <thread>
#include <vector>

#include "FObject.h"
#include "NoDestructor.h"

namespace iplug
{
using namespace Steinberg;

/** The timer registered with the host's run loop; the host may hold references to it beyond Stop, so it is an
 *  object of its own that forgets its notifier on Detach. */
class VST3RestartNotifier::RunLoopTimer final : public FObject, public Linux::ITimerHandler
{
public:
  explicit RunLoopTimer(VST3RestartNotifier* notifier) : mNotifier(notifier) {}

  void Detach()
  {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mNotifier = nullptr;
  }

  void PLUGIN_API onTimer() override
  {
    // Recursive: the host may terminate the plug-in from inside restartComponent on this same thread.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (!mNotifier)
      return;
    Delivery delivery = mNotifier->Take();
    Send(delivery);
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data) || FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid.data))
    {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  uint32 PLUGIN_API release() override { return FObject::release(); }

private:
  std::recursive_mutex mMutex;
  VST3RestartNotifier* mNotifier;
};

namespace
{
/** One thread per module for the notifiers of hosts without a run loop. It runs while such instances exist and
 *  ends with the last of them: a thread still running when the module unloads would have to be joined from a
 *  static destructor, which on Windows runs under the loader lock that the ending thread needs too. The object
 *  itself is never destroyed, as a host may stop its last instance after the module's static destructors ran;
 *  with no instance left it holds no thread and no heap memory, so an unloaded module leaves nothing behind. */
class RestartThread
{
public:
  static RestartThread& Instance()
  {
    static NoDestructor<RestartThread> instance;
    return *instance;
  }

  void Add(VST3RestartNotifier* notifier)
  {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mClients.push_back(notifier);
    if (!mRun)
    {
      mRun = new Run;
      mThread = std::thread([this, run = mRun] { Serve(run); });
    }
    mRun->wake.notify_all();
  }

  /** After it returns no delivery for `notifier` is under way: deliveries run with the lock held. */
  void Remove(VST3RestartNotifier* notifier)
  {
    std::thread ending;
    {
      std::lock_guard<std::recursive_mutex> lock(mMutex);
      for (auto it = mClients.begin(); it != mClients.end(); ++it)
      {
        if (*it == notifier)
        {
          mClients.erase(it);
          break;
        }
      }
      if (!mClients.empty())
        return;
      std::vector<VST3RestartNotifier*>().swap(mClients);
      if (!mRun)
        return;
      // Under the lock: the ending thread frees its run once it sees the flag, which needs the lock.
      mRun->shutdown = true;
      mRun->wake.notify_all();
      mRun = nullptr;
      ending = std::move(mThread);
    }
    // A host may terminate the last instance from inside restartComponent, on this very thread: it ends by itself
    // as soon as that delivery returns.
    if (ending.get_id() == std::this_thread::get_id())
      ending.detach();
    else
      ending.join();
  }

private:
  friend class NoDestructor<RestartThread>;
  RestartThread() = default;

  /** What one helper thread owns, from its start to its end: a thread that has been told to end keeps its own
   *  flag even when a new instance starts the next thread before it woke. */
  struct Run
  {
    std::condition_variable_any wake;
    bool shutdown = false;
  };

  void Serve(Run* run)
  {
    std::unique_lock<std::recursive_mutex> lock(mMutex);
    while (!run->shutdown)
    {
      if (mClients.empty())
        run->wake.wait(lock, [this, run] { return run->shutdown || !mClients.empty(); });
      else
        run->wake.wait_for(lock, std::chrono::milliseconds(VST3RestartNotifier::kIntervalMs));
      if (run->shutdown)
        break;
      // By index: a host that terminates an instance inside restartComponent shortens the list under us.
      for (size_t i = 0; i < mClients.size(); ++i)
      {
        VST3RestartNotifier::Delivery delivery = mClients[i]->Take();
        VST3RestartNotifier::Send(delivery);
      }
    }
    delete run;
  }

  std::recursive_mutex mMutex;
  std::vector<VST3RestartNotifier*> mClients;
  Run* mRun = nullptr; // the running thread's, owned by it
  std::thread mThread;
};
} // namespace

void VST3RestartNotifier::Start(FUnknown* hostContext, MessageLoopTimer* ownerTimer)
{
  Stop();
  mPending.store(0, std::memory_order_release);

#if defined(__linux__)
  void* runLoop = nullptr;
  if (hostContext && hostContext->queryInterface(Linux::IRunLoop::iid.data, &runLoop) == kResultOk && runLoop)
  {
    mRunLoop = static_cast<Linux::IRunLoop*>(runLoop);
    mTimer = new (std::nothrow) RunLoopTimer(this);
    if (mTimer && mRunLoop->registerTimer(mTimer, kIntervalMs) == kResultOk)
      return;
    if (mTimer)
    {
      mTimer->Detach();
      mTimer->release();
      mTimer = nullptr;
    }
    mRunLoop->release();
    mRunLoop = nullptr;
  }
#else
  (void)hostContext;
#endif

  if (ownerTimer && ownerTimer->Running())
  {
    mOwnerTimer = ownerTimer;
    auto hold = mOwnerTimer->HoldCallback();
    mOnOwnerTimer = true;
    return;
  }

  RestartThread::Instance().Add(this);
  mOnHelperThread = true;
}

void VST3RestartNotifier::Stop()
{
  if (mTimer)
  {
    mTimer->Detach();
    mRunLoop->unregisterTimer(mTimer);
    mTimer->release();
    mTimer = nullptr;
  }
  if (mRunLoop)
  {
    mRunLoop->release();
    mRunLoop = nullptr;
  }
  if (mOwnerTimer)
  {
    // Waits for a delivery under way on the creating thread when the host stops on another one.
    auto hold = mOwnerTimer->HoldCallback();
    mOnOwnerTimer = false;
    mOwnerTimer = nullptr;
  }
  if (mOnHelperThread)
  {
    RestartThread::Instance().Remove(this);
    mOnHelperThread = false;
  }
}

void VST3RestartNotifier::OnOwnerTimer()
{
  if (!mOnOwnerTimer)
    return;
  Delivery delivery = Take();
  Send(delivery);
}

VST3RestartNotifier::Delivery VST3RestartNotifier::Take()
{
  Delivery delivery;
  const int32 flags = mPending.exchange(0, std::memory_order_acq_rel);
  if (flags == 0)
    return delivery;
  delivery.handler = mOwner.acquireComponentHandler();
  delivery.flags = delivery.handler ? flags : 0;
  return delivery;
}

void VST3RestartNotifier::Send(Delivery& delivery)
{
  if (!delivery.handler)
    return;
  delivery.handler->restartComponent(delivery.flags);
  delivery.handler->release();
  delivery.handler = nullptr;
}

} // namespace iplug
