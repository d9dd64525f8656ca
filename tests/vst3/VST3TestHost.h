/*
 * Each class implements one VST3 interface together with RefCounted. Its queryInterface answers
 * FUnknown and its own interface, adding a reference on success and clearing `obj` on failure.
 * TestHostApplication passes run-loop queries on to the TestRunLoop it was given. MemoryStream can
 * be set to fail in chosen ways and records the read sizes and seek targets it was asked for.
 * TestBlock points a ProcessData at buffers it owns, and MakeSetup fills the matching
 * ProcessSetup.
 */
#pragma once

// Small host-side objects for driving the VST3 glue through its interfaces: a memory stream with the faults
// real hosts' streams have, a host context (with or without a run loop), a component handler that records what
// it is told, and parameter-change queues. They live on the test's stack; their reference counts are only
// counted, never used to delete.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "VST3.h"
#include "VST3Strings.h"

namespace vst3test
{
using namespace Steinberg;

/** Counts references without owning the object. */
class RefCounted
{
public:
  // Add and Drop return the new count; reaching zero frees nothing.
  uint32 Add() { return ++mRefs; }
  uint32 Drop() { return --mRefs; }
  int Refs() const { return static_cast<int>(mRefs.load()); }

private:
  // Starts at 1 for the test's own reference. It is atomic because the glue may add and release
  // references from several threads.
  std::atomic<uint32> mRefs{1};
};

// Compares an interface id that was asked for with a given FUID's 16 bytes.
inline bool Is(const TUID iid, const FUID& which) { return FUnknownPrivate::iidEqual(iid, which.data); }

class MemoryStream final : public IBStream, public RefCounted
{
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

  std::vector<uint8_t> data;
  // May point past the end of `data`: reads there find nothing, and writes there grow `data` with
  // zero bytes up to `pos`.
  int64 pos = 0;

  // What the glue asked of the stream.
  int largestReadRequest = 0;
  // The `to` argument of every seek, whatever the mode, and whether or not the seek moves.
  std::vector<int64> seeks;

  // Faults. A short read (fewer bytes than asked, including none at the end) reports failure, as some hosts'
  // streams do; every read reports failure (and delivers nothing); a read claims more bytes than it was asked.
  bool shortReadFails = false;
  bool readsFail = false;
  bool overstatesReads = false;
  // How a seek answers: a seek before the start is refused, or lands at the start; or, wherever it is asked to go,
  // the stream reports failure and stays; reports success and stays (saying where it is); or goes to the start
  // and says so. Or it goes where it is asked but leaves the position it reports unwritten.
  enum class Seeking
  {
    RefusesBeforeTheStart,
    ClampsToTheStart,
    Fails,
    StaysPut,
    GoesToTheStart,
    LandsSilently,
  };
  Seeking seeking = Seeking::RefusesBeforeTheStart;

  // A stream that can hold only `writeCapacity` bytes (none below zero: no limit) answers a write that does not fit
  // as `overflow` says.
  enum class Overflow
  {
    WritesNothingAndFails,
    WritesWhatFitsAndFails,
    WritesWhatFitsAndSucceeds,
  };
  // A negative value means writes are never limited.
  int64 writeCapacity = -1;
  Overflow overflow = Overflow::WritesNothingAndFails;

  // The request is recorded and the reported count is cleared before any fault applies, so a
  // failing read still leaves both set. For example, with 10 bytes at position 8, asking for 4
  // delivers 2 and moves to 10. The read reports 2, or 1004 with overstatesReads, and it fails
  // only when shortReadFails is set.
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    largestReadRequest = std::max(largestReadRequest, numBytes);
    if (numBytesRead)
      *numBytesRead = 0;
    if (readsFail)
      return kResultFalse;
    if (numBytes < 0)
      return kInvalidArgument;
    // A position that is negative or at or past the end leaves nothing to read, so n becomes 0.
    const int64 available = pos >= 0 && pos < static_cast<int64>(data.size()) ? static_cast<int64>(data.size()) - pos : 0;
    const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
    if (n > 0)
      std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
    pos += n;
    if (numBytesRead)
      *numBytesRead = overstatesReads && n > 0 ? numBytes + 1000 : n;
    return shortReadFails && n < numBytes ? kResultFalse : kResultOk;
  }

  // For example, at position 10 with a capacity of 12, writing 4 bytes does not fit.
  // WritesNothingAndFails stores nothing. The other two modes store 2 bytes and report 2, and only
  // WritesWhatFitsAndSucceeds returns kResultOk.
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    if (numBytes < 0 || pos < 0)
      return kInvalidArgument;
    if (numBytesWritten)
      *numBytesWritten = 0;
    int32 n = numBytes;
    const bool fits = writeCapacity < 0 || pos + numBytes <= writeCapacity;
    if (!fits)
    {
      if (overflow == Overflow::WritesNothingAndFails)
        return kResultFalse;
      // When `pos` is already past the capacity, this gives 0 instead of a negative count.
      n = static_cast<int32>(std::max<int64>(writeCapacity - pos, 0));
    }
    if (static_cast<size_t>(pos) + static_cast<size_t>(n) > data.size())
      data.resize(static_cast<size_t>(pos) + static_cast<size_t>(n));
    if (n > 0)
      std::memcpy(data.data() + pos, buffer, static_cast<size_t>(n));
    pos += n;
    if (numBytesWritten)
      *numBytesWritten = n;
    return fits || overflow == Overflow::WritesWhatFitsAndSucceeds ? kResultOk : kResultFalse;
  }

  tresult PLUGIN_API seek(int64 to, int32 mode, int64* result) override
  {
    seeks.push_back(to);
    if (seeking == Seeking::Fails)
      return kResultFalse;
    // Any mode other than set or current counts from the end.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? pos : static_cast<int64>(data.size());
    int64 target = base + to;
    // StaysPut and GoesToTheStart replace the target before the negative check, so they never
    // refuse. For example, with pos 4, seek(−6, kIBSeekCur) gives −2: RefusesBeforeTheStart
    // returns kInvalidArgument and stays at 4, while ClampsToTheStart and LandsSilently land at 0.
    if (seeking == Seeking::StaysPut)
      target = pos;
    else if (seeking == Seeking::GoesToTheStart)
      target = 0;
    else if (target < 0 && seeking == Seeking::RefusesBeforeTheStart)
      return kInvalidArgument;
    pos = std::max<int64>(target, 0);
    // LandsSilently moves but leaves *result as the caller had it.
    if (result && seeking != Seeking::LandsSilently)
      *result = pos;
    return kResultOk;
  }

  tresult PLUGIN_API tell(int64* where) override
  {
    if (!where)
      return kInvalidArgument;
    *where = pos;
    return kResultOk;
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, IBStream::iid))
    {
      // The caller gets a counted reference, so Refs() goes up by one.
      addRef();
      *obj = static_cast<IBStream*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }
};

/** A stream that never runs dry. */
class EndlessStream final : public IBStream, public RefCounted
{
public:
  // The sum of the byte counts asked for, so a test can see how much a reader took from a stream
  // that never ends.
  int64 delivered = 0;

  // Fills the whole request with the same byte, reports every byte as read, and always succeeds. A
  // reader that waits for a short read or a failure never stops on its own.
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    std::memset(buffer, 0x7F, static_cast<size_t>(std::max(numBytes, 0)));
    delivered += numBytes;
    if (numBytesRead)
      *numBytesRead = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API write(void*, int32, int32*) override { return kResultFalse; }
  // Seeks succeed without moving, and tell always reports position 0.
  tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultOk; }
  tresult PLUGIN_API tell(int64* where) override
  {
    *where = 0;
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }
};

class TestRunLoop final : public Linux::IRunLoop, public RefCounted
{
public:
  // The registered handlers in order. Each one holds a reference taken at registration.
  std::vector<Linux::ITimerHandler*> timers;

  /** What the host's user-interface thread does when the timers are due. */
  void Fire()
  {
    // Iterates over a copy, so a handler that unregisters itself or another handler inside onTimer
    // does not invalidate the loop.
    const auto due = timers;
    for (Linux::ITimerHandler* timer : due)
      timer->onTimer();
  }

  // Event handlers are accepted but not kept, so they are never called.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval) override
  {
    handler->addRef();
    timers.push_back(handler);
    return kResultOk;
  }
  // Removes only the first matching entry and gives back the reference taken for it. A handler
  // registered twice needs two calls, and an unknown handler gets kInvalidArgument.
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
  {
    for (auto it = timers.begin(); it != timers.end(); ++it)
    {
      if (*it == handler)
      {
        timers.erase(it);
        handler->release();
        return kResultOk;
      }
    }
    return kInvalidArgument;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Linux::IRunLoop::iid))
    {
      addRef();
      *obj = static_cast<Linux::IRunLoop*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }
};

/** The host context: its name and, when given one, its run loop. */
class TestHostApplication final : public Vst::IHostApplication, public RefCounted
{
public:
  // Keeps the name pointer itself, so the text must outlive the host object. Without a run loop,
  // the host does not offer IRunLoop.
  explicit TestHostApplication(const char* name = "Tarvelo Test Host", TestRunLoop* runLoop = nullptr)
  : mName(name), mRunLoop(runLoop)
  {
  }

  tresult PLUGIN_API getName(Vst::String128 name) override
  {
    // Converts the UTF-8 name into the 128-unit UTF-16 array of String128.
    utf8ToUtf16(mName, name, 128);
    return kResultOk;
  }
  // The host creates no objects for the plugin.
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
  {
    *obj = nullptr;
    return kResultFalse;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IHostApplication::iid))
    {
      addRef();
      *obj = static_cast<Vst::IHostApplication*>(this);
      return kResultOk;
    }
    // Answered by the run loop's own queryInterface, so the added reference is counted on the run
    // loop and not on the host.
    if (mRunLoop && Is(iid, Linux::IRunLoop::iid))
      return mRunLoop->queryInterface(iid, obj);
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }

private:
  const char* mName;
  TestRunLoop* mRunLoop;
};

class TestComponentHandler final : public Vst::IComponentHandler, public RefCounted
{
public:
  struct Edit
  {
    // 'b', 'p' or 'e' for beginEdit, performEdit or endEdit.
    char kind;
    Vst::ParamID id;
    double value;
  };

  // Guards edits, restarts and restartThreads, since the glue may call the handler from threads
  // other than the test's.
  std::mutex mutex;
  std::vector<Edit> edits;
  std::vector<int32> restarts;
  // The thread of each restart request, in the same order as `restarts`, so a test can check which
  // thread asked.
  std::vector<std::thread::id> restartThreads;

  size_t RestartCount()
  {
    // Takes the lock, so the count can be read while other threads are still calling.
    std::lock_guard<std::mutex> lock(mutex);
    return restarts.size();
  }

  tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Record('b', id, 0.0); }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override { return Record('p', id, value); }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Record('e', id, 0.0); }
  tresult PLUGIN_API restartComponent(int32 flags) override
  {
    std::lock_guard<std::mutex> lock(mutex);
    restarts.push_back(flags);
    restartThreads.push_back(std::this_thread::get_id());
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IComponentHandler::iid))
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
  tresult Record(char kind, Vst::ParamID id, double value)
  {
    std::lock_guard<std::mutex> lock(mutex);
    edits.push_back({kind, id, value});
    return kResultOk;
  }
};

class TestParamQueue final : public Vst::IParamValueQueue, public RefCounted
{
public:
  // Points are kept in the given order. Neither the constructor nor addPoint sorts them or checks
  // their offsets.
  TestParamQueue(Vst::ParamID id, std::vector<std::pair<int32, double>> points) : mId(id), mPoints(std::move(points)) {}

  Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(mPoints.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value) override
  {
    // An index outside the stored points returns kResultFalse and leaves both outputs untouched.
    if (index < 0 || index >= getPointCount())
      return kResultFalse;
    sampleOffset = mPoints[static_cast<size_t>(index)].first;
    value = mPoints[static_cast<size_t>(index)].second;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index) override
  {
    // The new point's index is the count before it is appended.
    index = getPointCount();
    mPoints.emplace_back(sampleOffset, value);
    return kResultOk;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }

private:
  Vst::ParamID mId;
  std::vector<std::pair<int32, double>> mPoints;
};

// Owns its queues, so the pointers that getParameterData hands out stay valid for as long as this
// object lives.
class TestParamChanges final : public Vst::IParameterChanges, public RefCounted
{
public:
  // This Add hides RefCounted::Add, which is why addRef below has to name the base class
  // explicitly.
  void Add(Vst::ParamID id, std::vector<std::pair<int32, double>> points)
  {
    mQueues.emplace_back(std::make_unique<TestParamQueue>(id, std::move(points)));
  }

  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mQueues.size()); }
  Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
  {
    // An out-of-range index gives nullptr rather than an error code.
    return index >= 0 && index < getParameterCount() ? mQueues[static_cast<size_t>(index)].get() : nullptr;
  }
  Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32& index) override
  {
    // Adding queues is refused: the caller gets nullptr and index 0.
    index = 0;
    return nullptr;
  }
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override
  {
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return RefCounted::Add(); }
  uint32 PLUGIN_API release() override { return Drop(); }

private:
  std::vector<std::unique_ptr<TestParamQueue>> mQueues;
};

/** The buffers and ProcessData of one block: stereo main in, stereo side-chain in, stereo main out. */
template <typename T>
struct TestBlock
{
  // Buffers are zero-filled. inPtrs and outPtrs point into this block's own vectors, and the bus
  // structs point at those arrays, so the block is used where it was built.
  explicit TestBlock(int frames) : nFrames(frames)
  {
    for (auto& ch : in)
      ch.assign(static_cast<size_t>(frames), T(0));
    for (auto& ch : out)
      ch.assign(static_cast<size_t>(frames), T(0));
    for (int c = 0; c < 4; ++c)
      inPtrs[c] = in[c].data();
    for (int c = 0; c < 2; ++c)
      outPtrs[c] = out[c].data();
    for (int b = 0; b < 2; ++b)
    {
      inBuses[b].numChannels = 2;
      inBuses[b].silenceFlags = 0;
      Set(inBuses[b], &inPtrs[2 * b]);
    }
    outBus.numChannels = 2;
    outBus.silenceFlags = 0;
    Set(outBus, outPtrs);

    // Clears every field not set below, so the context, parameter-change and event pointers are
    // null.
    std::memset(&data, 0, sizeof(data));
    data.processMode = Vst::kRealtime;
    // Follows T, so the symbolic size always matches the buffer field that Set filled.
    data.symbolicSampleSize = std::is_same_v<T, float> ? Vst::kSample32 : Vst::kSample64;
    data.numSamples = frames;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inBuses;
    data.outputs = &outBus;
  }

  // Picks the 32-bit or 64-bit buffer field at compile time, leaving the other field as it was.
  static void Set(Vst::AudioBusBuffers& bus, T** channels)
  {
    if constexpr (std::is_same_v<T, float>)
      bus.channelBuffers32 = channels;
    else
      bus.channelBuffers64 = channels;
  }

  int nFrames;
  std::vector<T> in[4];
  std::vector<T> out[2];
  T* inPtrs[4];
  T* outPtrs[2];
  Vst::AudioBusBuffers inBuses[2];
  Vst::AudioBusBuffers outBus;
  Vst::ProcessData data;
};

// Defaults to 64-bit samples. A test that processes float blocks has to pass kSample32 to match
// TestBlock<float>.
inline Vst::ProcessSetup MakeSetup(double sampleRate, int32 maxBlock, int32 sampleSize = Vst::kSample64)
{
  Vst::ProcessSetup setup;
  setup.processMode = Vst::kRealtime;
  setup.symbolicSampleSize = sampleSize;
  setup.maxSamplesPerBlock = maxBlock;
  setup.sampleRate = sampleRate;
  return setup;
}

} // namespace vst3test
