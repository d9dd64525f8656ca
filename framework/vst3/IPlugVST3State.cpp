#include "IPlugVST3.h"

#include <algorithm>

namespace iplug
{
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;

namespace
{
/** One write of `size` bytes that the stream took whole. */
bool WriteAll(Steinberg::IBStream* stream, const void* data, int32 size)
{
  if (size == 0)
    return true;
  int32 written = 0;
  return stream->write(const_cast<void*>(data), size, &written) == kResultOk && written == size;
}
} // namespace


tresult IPlugVST3::saveComponentState(Steinberg::IBStream* state)
{
  if (!state)
    return kInvalidArgument;
  IByteChunk chunk;
  if (!SerializeState(chunk))
    return kResultFalse;
  int32 bypass = IsBypassed() ? 1 : 0;
  // The host keeps whatever the stream holds as the plug-in's state once told of success, so a write that failed
  // or fell short is a failed save; nothing is written after it.
  const bool saved =
    WriteAll(state, chunk.GetData(), chunk.Size()) && WriteAll(state, &bypass, static_cast<int32>(sizeof(bypass)));
  return saved ? kResultOk : kResultFalse;
}

tresult IPlugVST3::loadComponentState(Steinberg::IBStream* state)
{
  if (!state)
    return kInvalidArgument;

  // This host's streams report failure on reads that did deliver the state's bytes.
  const bool readPastFailures = HostNameContains("wavelab") && !HostNameContains("wavelab elements");
  IByteChunk chunk;
  Steinberg::uint8 buffer[kStateReadSize];
  while (chunk.Size() < kMaxStateBytes)
  {
    int32 got = 0;
    const tresult result = state->read(buffer, kStateReadSize, &got);
    got = std::clamp<int32>(got, 0, kStateReadSize);
    if (result != kResultOk && !readPastFailures)
      break;
    if (got == 0)
      break;
    chunk.PutBytes(buffer, got);
  }

  const int pos = UnserializeState(chunk, 0);
  const bool whole = pos >= 0 && ReadBypassWord(state, chunk, pos);
  // The parameters keep what was restored even from a state that was not whole; the editor shows them.
  OnRestoreState();
  return whole ? kResultOk : kResultFalse;
}

bool IPlugVST3::ReadBypassWord(Steinberg::IBStream* state, const IByteChunk& chunk, int pos)
{
  constexpr int32 kWordSize = static_cast<int32>(sizeof(int32));
  int32 bypass = 0;
  constexpr Steinberg::int64 kUnsaid = -1;
  Steinberg::int64 landed = kUnsaid;
  const bool sought = state->seek(pos, Steinberg::IBStream::kIBSeekSet, &landed) == kResultOk;
  // A stream that leaves the position unsaid is asked for it; one that cannot say is taken at its word.
  if (sought && landed == kUnsaid && state->tell(&landed) != kResultOk)
    landed = pos;
  if (!sought || landed != pos)
  {
    // The stream is not where the word is, but the bytes read before hold it. Where they end at pos, an older
    // save cannot be told from a stream that stands elsewhere: that says nothing.
    if (chunk.Get(&bypass, pos) < 0)
      return false;
  }
  else
  {
    int32 got = 0;
    if (state->read(&bypass, kWordSize, &got) != kResultOk)
      return false;
    // Nothing behind the parameters is a state saved before the word existed: the bypass is off. One to three
    // bytes are a word cut short, which says nothing.
    got = std::clamp<int32>(got, 0, kWordSize);
    if (got != 0 && got != kWordSize)
      return false;
  }
  mBypass.store(std::clamp(static_cast<double>(bypass), 0.0, 1.0), std::memory_order_relaxed);
  return true;
}

tresult IPlugVST3::loadControllerState(Steinberg::IBStream* /*state*/) { return kResultOk; }
tresult IPlugVST3::saveControllerState(Steinberg::IBStream* /*state*/) { return kResultOk; }
tresult PLUGIN_API IPlugVST3::setComponentState(Steinberg::IBStream* /*state*/) { return kResultOk; }

} // namespace iplug
