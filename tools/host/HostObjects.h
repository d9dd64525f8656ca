#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "VST3.h"

namespace vst3host
{
namespace vst = Steinberg::Vst;

/** Reference counting and identity for the host's own objects. They are made with new and hold one reference
 *  from birth; the plug-in may keep further references beyond the host's. */
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    if (!obj)
      return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid.data))
      *obj = static_cast<Steinberg::FUnknown*>(static_cast<First*>(this));
    else
      (void)((Steinberg::FUnknownPrivate::iidEqual(iid, Interfaces::iid.data) &&
              (*obj = static_cast<Interfaces*>(this), true)) ||
             ...);
    if (!*obj)
      return queryOther(iid, obj);
    addRef();
    return Steinberg::kResultOk;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const Steinberg::uint32 remaining = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
      delete this;
    return remaining;
  }

protected:
  virtual ~HostObject() = default;
  /** Interfaces offered by another object (the host context hands out its run loop). */
  virtual Steinberg::tresult queryOther(const Steinberg::TUID /*iid*/, void** /*obj*/)
  {
    return Steinberg::kNoInterface;
  }

private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<Steinberg::uint32> mRefs{1};
};

/** The user-interface run loop of a Linux host. Plug-ins register timers and file descriptors; whoever plays
 *  the user-interface thread calls pump() now and then, and the callbacks arrive on that thread. */
class RunLoop final : public HostObject<Steinberg::Linux::IRunLoop>
{
public:
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

  /** Serves due timers and ready file descriptors; returns how many callbacks ran. */
  int pump();
  /** Sleeps until a registered file descriptor (or `extraFd`, when not -1) is readable, the next timer is due
   *  or `maxMs` have passed, then serves what is due as pump() does. */
  int wait(int maxMs, int extraFd = -1);
  size_t timerCount() const;

private:
  ~RunLoop() override;

  struct Timer
  {
    Steinberg::Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    std::chrono::steady_clock::time_point due;
  };
  struct FdHandler
  {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };

  mutable std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<FdHandler> mFdHandlers;
};

/** The host context handed to initialize: the host's name, and on request its run loop. */
class HostApplication final : public HostObject<vst::IHostApplication>
{
public:
  /** Without a run loop the plug-in must find its own way to reach a non-audio thread. */
  explicit HostApplication(std::string name, bool offerRunLoop = true);

  Steinberg::tresult PLUGIN_API getName(vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

  /** Null when the run loop is not offered. */
  RunLoop* runLoop() const { return mRunLoop; }

protected:
  Steinberg::tresult queryOther(const Steinberg::TUID iid, void** obj) override;

private:
  ~HostApplication() override;

  std::string mName;
  RunLoop* mRunLoop = nullptr;
};

/** What the plug-in told the host through its component handler, in order, with the calling thread. */
class ComponentHandler final : public HostObject<vst::IComponentHandler>
{
public:
  enum class Kind
  {
    BeginEdit,
    PerformEdit,
    EndEdit,
    Restart
  };
  struct Event
  {
    Kind kind;
    vst::ParamID id;
    vst::ParamValue value;
    Steinberg::int32 flags;
    std::thread::id thread;
  };

  Steinberg::tresult PLUGIN_API beginEdit(vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(vst::ParamID id, vst::ParamValue valueNormalized) override;
  Steinberg::tresult PLUGIN_API endEdit(vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  std::vector<Event> events() const;
  void clear();
  /** Waits until a restart with all of `flags` has arrived; the first such event, or none after the timeout. */
  bool waitForRestart(Steinberg::int32 flags, std::chrono::milliseconds timeout, Event* event = nullptr);

private:
  ~ComponentHandler() override = default;
  void record(const Event& event);

  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<Event> mEvents;
};

/** A state stream in memory. Reading past the end delivers nothing and, as some hosts' streams do, may report
 *  failure; seeking before the start is refused. */
class MemoryStream : public HostObject<Steinberg::IBStream>
{
public:
  enum class AtEnd
  {
    ReportsSuccess,
    ReportsFailure
  };

  explicit MemoryStream(std::vector<uint8_t> bytes = {}, AtEnd atEnd = AtEnd::ReportsFailure);

  Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
  Steinberg::tresult PLUGIN_API write(void* buffer, Steinberg::int32 numBytes,
                                      Steinberg::int32* numBytesWritten) override;
  Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
  Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override;

  const std::vector<uint8_t>& bytes() const { return mBytes; }
  Steinberg::int64 position() const { return mPosition; }
  void rewind() { mPosition = 0; }

protected:
  ~MemoryStream() override = default;

  std::vector<uint8_t> mBytes;
  Steinberg::int64 mPosition = 0;
  AtEnd mAtEnd;
};

/** The changes of one parameter within one block. Storage is reserved up front so that filling a block's
 *  changes does not allocate. */
class ParamValueQueue final : public HostObject<vst::IParamValueQueue>
{
public:
  explicit ParamValueQueue(int capacity) { mPoints.reserve(static_cast<size_t>(capacity)); }

  vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         vst::ParamValue& value) override;
  /** Keeps the points in sample order; a second point at the same offset replaces the first. */
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, vst::ParamValue value,
                                         Steinberg::int32& index) override;

  void reset(vst::ParamID id)
  {
    mId = id;
    mPoints.clear();
  }

private:
  ~ParamValueQueue() override = default;

  struct Point
  {
    Steinberg::int32 offset;
    vst::ParamValue value;
  };

  vst::ParamID mId = vst::kNoParamId;
  std::vector<Point> mPoints;
};

class ParameterChanges final : public HostObject<vst::IParameterChanges>
{
public:
  ParameterChanges(int maxQueues, int pointsPerQueue);

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
  vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  /** The queue already holding `id`, else a new one; null once every reserved queue is taken. */
  vst::IParamValueQueue* PLUGIN_API addParameterData(const vst::ParamID& id, Steinberg::int32& index) override;

  /** A point for `id`; false when the reserved storage is full. */
  bool add(vst::ParamID id, Steinberg::int32 sampleOffset, vst::ParamValue value);
  void clear() { mUsed = 0; }

private:
  ~ParameterChanges() override;

  std::vector<ParamValueQueue*> mQueues;
  Steinberg::int32 mUsed = 0;
};

} // namespace vst3host
