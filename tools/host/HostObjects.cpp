/*
 * Implements the host-side VST3 objects a plug-in is handed: a run loop of timers and descriptor
 * handlers, the host application that names the host and passes IRunLoop requests to that run
 * loop, a component handler that records edits and restart requests with their calling thread, an
 * in-memory byte stream, and parameter change queues of fixed capacity. The run loop and the
 * component handler guard their lists with a mutex, since a plug-in may call them from other
 * threads. Run-loop callbacks run only when the host calls wait or pump. Each registration holds
 * one added reference, which is given back when that registration is removed or the run loop is
 * destroyed.
 */
#include "HostObjects.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "HostRef.h"

namespace vst3host
{
using namespace Steinberg;

// ---- run loop ----

RunLoop::~RunLoop()
{
  // Each registration still present gives back the reference it took when it was registered.
  for (Timer& timer : mTimers)
    timer.handler->release();
  for (FdHandler& fd : mFdHandlers)
    fd.handler->release();
}

tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mMutex);
  // The same handler may be registered for several descriptors, and each entry holds its own
  // reference.
  handler->addRef();
  mFdHandlers.push_back({handler, fd});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  // References are released only after the lock is dropped, so no plug-in code runs while the
  // non-recursive mutex is held.
  std::vector<Linux::IEventHandler*> dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mFdHandlers.begin(); it != mFdHandlers.end();)
    {
      // Every entry for this handler goes, whatever its descriptor, and each one drops one
      // reference.
      if (it->handler == handler)
      {
        dropped.push_back(it->handler);
        it = mFdHandlers.erase(it);
      }
      else
        ++it;
    }
  }
  for (auto* h : dropped)
    h->release();
  // kResultFalse tells the caller that the handler was not registered.
  return dropped.empty() ? kResultFalse : kResultOk;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler)
    return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mMutex);
  handler->addRef();
  // A zero interval is raised to 1 ms, so 0 becomes 1 and 16 stays 16. The first firing comes one
  // interval after registration.
  const auto interval = std::chrono::milliseconds(std::max<Linux::TimerInterval>(milliseconds, 1));
  mTimers.push_back({handler, interval, std::chrono::steady_clock::now() + interval});
  return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  std::vector<Linux::ITimerHandler*> dropped;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mTimers.begin(); it != mTimers.end();)
    {
      if (it->handler == handler)
      {
        dropped.push_back(it->handler);
        it = mTimers.erase(it);
      }
      else
        ++it;
    }
  }
  for (auto* h : dropped)
    h->release();
  return dropped.empty() ? kResultFalse : kResultOk;
}

// Blocks in poll until a registered descriptor or extraFd is readable, the earliest timer falls
// due, or maxMs passes. It then runs whatever is ready through pump and returns the number of
// callbacks made.
int RunLoop::wait(int maxMs, int extraFd)
{
  std::vector<pollfd> fds;
  // A negative maxMs becomes 0, so poll returns at once instead of waiting without limit.
  int timeout = std::max(maxMs, 0);
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto now = std::chrono::steady_clock::now();
    for (const Timer& timer : mTimers)
    {
      const auto until = std::chrono::duration_cast<std::chrono::milliseconds>(timer.due - now).count();
      // Each timer can only shorten the wait. With maxMs 100 and timers due in 30 ms and 5 ms
      // overdue, the timeout goes from 100 to 30 to 0, because an overdue timer clamps to 0.
      timeout = static_cast<int>(std::clamp<long long>(until, 0, timeout));
    }
    for (const FdHandler& fd : mFdHandlers)
      fds.push_back({fd.fd, POLLIN, 0});
  }
  // extraFd only wakes the wait; pump neither tests it nor calls anything for it.
  if (extraFd >= 0)
    fds.push_back({extraFd, POLLIN, 0});
  ::poll(fds.data(), static_cast<unsigned long>(fds.size()), timeout);
  // The result of poll is not used. pump reads the lists again and tests each descriptor itself.
  return pump();
}

size_t RunLoop::timerCount() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mTimers.size();
}

// Runs every timer that has fallen due and every handler whose descriptor is readable at this
// moment, and returns how many callbacks ran.
int RunLoop::pump()
{
  // Callbacks run without the lock and on references of their own: a handler may unregister itself or others.
  std::vector<Ref<Linux::ITimerHandler>> dueTimers;
  std::vector<std::pair<Ref<Linux::IEventHandler>, int>> fdHandlers;
  {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto now = std::chrono::steady_clock::now();
    for (Timer& timer : mTimers)
    {
      if (timer.due <= now)
      {
        dueTimers.push_back(Ref<Linux::ITimerHandler>::share(timer.handler));
        // The next due time counts from now, not from the old due time, so a timer that fell
        // behind fires once instead of once per missed interval.
        timer.due = now + timer.interval;
      }
    }
    for (FdHandler& fd : mFdHandlers)
      fdHandlers.emplace_back(Ref<Linux::IEventHandler>::share(fd.handler), fd.fd);
  }

  int calls = 0;
  for (auto& timer : dueTimers)
  {
    timer->onTimer();
    ++calls;
  }
  for (auto& [handler, fd] : fdHandlers)
  {
    pollfd p{fd, POLLIN, 0};
    // Each descriptor is tested again with a zero timeout, because pump may be called without
    // wait.
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
    {
      handler->onFDIsSet(fd);
      ++calls;
    }
  }
  return calls;
}

// ---- host application ----

HostApplication::HostApplication(std::string name, bool offerRunLoop)
: mName(std::move(name))
, mRunLoop(offerRunLoop ? new RunLoop : nullptr)
{
}

// Gives back the host's single reference. The run loop lives on while the plug-in still holds
// references it got through queryInterface.
HostApplication::~HostApplication()
{
  if (mRunLoop)
    mRunLoop->release();
}

tresult PLUGIN_API HostApplication::getName(vst::String128 name)
{
  if (!name)
    return kInvalidArgument;
  // The name is cut to fit 128 units, terminator included.
  toUtf16(mName, name, 128);
  return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance(TUID /*cid*/, TUID /*iid*/, void** obj)
{
  // No host-made messages or attribute lists: plug-ins fall back to talking without them.
  if (obj)
    *obj = nullptr;
  return kResultFalse;
}

tresult HostApplication::queryOther(const TUID iid, void** obj)
{
  // The run loop is offered only when the host was made with offerRunLoop. Its own queryInterface
  // adds the reference the caller receives.
  if (mRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid.data))
    return mRunLoop->queryInterface(iid, obj);
  return kNoInterface;
}

// ---- component handler ----

void ComponentHandler::record(const Event& event)
{
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mEvents.push_back(event);
  }
  // Wakes every waitForRestart caller so that each one checks the list again.
  mChanged.notify_all();
}

tresult PLUGIN_API ComponentHandler::beginEdit(vst::ParamID id)
{
  // Each callback is recorded with the calling thread, so the thread the plug-in edited from can
  // be checked. Fields that do not apply are zero.
  record({Kind::BeginEdit, id, 0.0, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(vst::ParamID id, vst::ParamValue valueNormalized)
{
  record({Kind::PerformEdit, id, valueNormalized, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(vst::ParamID id)
{
  record({Kind::EndEdit, id, 0.0, 0, std::this_thread::get_id()});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags)
{
  record({Kind::Restart, vst::kNoParamId, 0.0, flags, std::this_thread::get_id()});
  return kResultOk;
}

std::vector<ComponentHandler::Event> ComponentHandler::events() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mEvents;
}

void ComponentHandler::clear()
{
  std::lock_guard<std::mutex> lock(mMutex);
  mEvents.clear();
}

// Returns true once any recorded restart carries every bit of flags, and copies the first such
// event to event when one is given. Events recorded before the call count, and flags 0 matches any
// restart. Returns false if timeout passes first.
bool ComponentHandler::waitForRestart(int32 flags, std::chrono::milliseconds timeout, Event* event)
{
  std::unique_lock<std::mutex> lock(mMutex);
  auto found = [&] {
    for (const Event& e : mEvents)
    {
      if (e.kind == Kind::Restart && (e.flags & flags) == flags)
      {
        if (event)
          *event = e;
        return true;
      }
    }
    return false;
  };
  // The predicate is checked before any waiting and again after each wakeup, spurious ones
  // included.
  return mChanged.wait_for(lock, timeout, found);
}

// ---- memory stream ----

MemoryStream::MemoryStream(std::vector<uint8_t> bytes, AtEnd atEnd)
: mBytes(std::move(bytes))
, mAtEnd(atEnd)
{
}

tresult PLUGIN_API MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytesRead)
    *numBytesRead = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const int64 size = static_cast<int64>(mBytes.size());
  // A position past the end, which seek allows, leaves nothing available instead of a negative
  // count.
  const int64 available = mPosition < size ? size - mPosition : 0;
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0)
    std::memcpy(buffer, mBytes.data() + mPosition, static_cast<size_t>(n));
  mPosition += n;
  if (numBytesRead)
    *numBytesRead = n;
  // Only a read that asked for bytes and got none counts as being at the end. A short read still
  // succeeds: 10 bytes at position 8 with a request for 4 gives 2 bytes and kResultOk.
  if (n == 0 && numBytes > 0 && mAtEnd == AtEnd::ReportsFailure)
    return kResultFalse;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytesWritten)
    *numBytesWritten = 0;
  if (numBytes < 0 || (numBytes > 0 && !buffer))
    return kInvalidArgument;
  const size_t end = static_cast<size_t>(mPosition) + static_cast<size_t>(numBytes);
  // A write past the end grows the vector and zero-fills any gap. With 4 bytes at position 6,
  // writing 2 bytes leaves 8 bytes, of which bytes 4 and 5 are zero.
  if (end > mBytes.size())
    mBytes.resize(end);
  if (numBytes > 0)
    std::memcpy(mBytes.data() + mPosition, buffer, static_cast<size_t>(numBytes));
  mPosition = static_cast<int64>(end);
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base = 0;
  switch (mode)
  {
    case kIBSeekSet: base = 0; break;
    case kIBSeekCur: base = mPosition; break;
    case kIBSeekEnd: base = static_cast<int64>(mBytes.size()); break;
    default: return kInvalidArgument;
  }
  const int64 target = base + pos;
  // Only a negative target is refused, and the position is then left as it was.
  if (target < 0)
    return kInvalidArgument;
  mPosition = target;
  if (result)
    *result = mPosition;
  return kResultOk;
}

tresult PLUGIN_API MemoryStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = mPosition;
  return kResultOk;
}

// ---- parameter changes ----

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, vst::ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kInvalidArgument;
  sampleOffset = mPoints[static_cast<size_t>(index)].offset;
  value = mPoints[static_cast<size_t>(index)].value;
  return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, vst::ParamValue value, int32& index)
{
  // Points stay sorted by sample offset, and an existing point at the same offset has its value
  // replaced instead of being duplicated. With points at 0 and 64, adding 32 inserts it at index
  // 1.
  auto it = std::lower_bound(mPoints.begin(), mPoints.end(), sampleOffset,
                             [](const Point& p, int32 offset) { return p.offset < offset; });
  if (it != mPoints.end() && it->offset == sampleOffset)
  {
    it->value = value;
    index = static_cast<int32>(it - mPoints.begin());
    return kResultOk;
  }
  // A full queue refuses a new offset rather than growing, while a value at an existing offset can
  // still be replaced.
  if (mPoints.size() == mPoints.capacity())
    return kOutOfMemory;
  index = static_cast<int32>(it - mPoints.begin());
  mPoints.insert(it, {sampleOffset, value});
  return kResultOk;
}

ParameterChanges::ParameterChanges(int maxQueues, int pointsPerQueue)
{
  // All queues are made up front. mUsed counts how many of them addParameterData has handed out.
  mQueues.reserve(static_cast<size_t>(maxQueues));
  for (int i = 0; i < maxQueues; ++i)
    mQueues.push_back(new ParamValueQueue(pointsPerQueue));
}

ParameterChanges::~ParameterChanges()
{
  // Each queue was made with new and holds one reference, which is given back here.
  for (ParamValueQueue* queue : mQueues)
    queue->release();
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
  // Only queues handed out by addParameterData are visible; the rest stay spare.
  if (index < 0 || index >= mUsed)
    return nullptr;
  return mQueues[static_cast<size_t>(index)];
}

vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const vst::ParamID& id, int32& index)
{
  for (int32 i = 0; i < mUsed; ++i)
  {
    // A parameter already present gets its existing queue, so each id has at most one queue.
    if (mQueues[static_cast<size_t>(i)]->getParameterId() == id)
    {
      index = i;
      return mQueues[static_cast<size_t>(i)];
    }
  }
  // Once every queue is in use, a new parameter gets null.
  if (mUsed >= static_cast<int32>(mQueues.size()))
    return nullptr;
  index = mUsed;
  ParamValueQueue* queue = mQueues[static_cast<size_t>(mUsed++)];
  queue->reset(id);
  return queue;
}

bool ParameterChanges::add(vst::ParamID id, int32 sampleOffset, vst::ParamValue value)
{
  int32 index = 0;
  vst::IParamValueQueue* queue = addParameterData(id, index);
  // Fails when no queue is free or the queue has no room. index is reused as the out-parameter for
  // the point's index.
  return queue && queue->addPoint(sampleOffset, value, index) == kResultOk;
}

} // namespace vst3host
