#pragma once

#include <atomic>
#include <mutex>

#include "MessageLoopTimer.h"
#include "SingleComponentEffect.h"
#include "VST3Linux.h"

namespace iplug
{
/** Hands restart requests (the latency change that the audio thread reports) to the host's component handler on a
 *  thread other than the audio thread. Hosts deactivate and reactivate the plug-in inside restartComponent, which
 *  must not happen within a process call, and expect it from their user-interface thread. The host's own run loop
 *  is used when the host context offers one (Linux: IRunLoop); else the instance's own message-loop timer on the
 *  thread that created it (Windows); else a module-wide helper thread delivers. */
class VST3RestartNotifier
{
public:
  static constexpr int kIntervalMs = 20;

  struct Delivery
  {
    Steinberg::Vst::IComponentHandler* handler = nullptr;
    Steinberg::int32 flags = 0;
  };

  explicit VST3RestartNotifier(Steinberg::Vst::SingleComponentEffect& owner) : mOwner(owner) {}
  VST3RestartNotifier(const VST3RestartNotifier&) = delete;
  VST3RestartNotifier& operator=(const VST3RestartNotifier&) = delete;
  ~VST3RestartNotifier() { Stop(); }

  /** User-interface thread (initialize). `ownerTimer`: the instance's timer on its creating thread, which calls
   *  OnOwnerTimer; used when it runs and the host offers no run loop. It must outlive Stop. */
  void Start(Steinberg::FUnknown* hostContext, MessageLoopTimer* ownerTimer);
  /** User-interface thread (terminate, destruction). No delivery touches the owner after it returns. */
  void Stop();

  /** Any thread, the audio thread included: lock-free, no system call. */
  void Request(Steinberg::int32 flags) noexcept { mPending.fetch_or(flags, std::memory_order_acq_rel); }

  /** The owner's message-loop timer (its creating thread): delivers what is pending when that timer was chosen.
   *  The host may release the instance inside restartComponent: nothing of it is touched after this returns. */
  void OnOwnerTimer();

  /** Takes the pending flags together with a referenced handler; Send calls the host and drops the reference. */
  Delivery Take();
  static void Send(Delivery& delivery);

private:
  class RunLoopTimer;

  Steinberg::Vst::SingleComponentEffect& mOwner;
  std::atomic<Steinberg::int32> mPending{0};
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  RunLoopTimer* mTimer = nullptr;
  MessageLoopTimer* mOwnerTimer = nullptr;
  bool mOnOwnerTimer = false; // written and read with the owner timer's callback held off
  bool mOnHelperThread = false;
};

} // namespace iplug
