/*
 * Implements MemoryStream's reads, writes and seeks over a byte vector, with one position shared
 * by all three. The position may lie past the end, where reads deliver nothing and writes grow the
 * vector.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace vst3host
{
using namespace Steinberg;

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
  // A position beyond the end leaves zero bytes available instead of a negative count.
  const int64 available = mPosition < size ? size - mPosition : 0;
  const int32 n = static_cast<int32>(std::min<int64>(numBytes, available));
  if (n > 0)
    std::memcpy(buffer, mBytes.data() + mPosition, static_cast<size_t>(n));
  mPosition += n;
  if (numBytesRead)
    *numBytesRead = n;
  // Only a read that asked for bytes and got none counts as being at the end. With 10 bytes at
  // position 8, a request for 4 returns 2 bytes and succeeds.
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
  // Growing zero-fills any gap left by seeking past the end. With 4 bytes at position 6, writing 2
  // leaves bytes 4 and 5 zero.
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
  // Only a negative target is refused, and the position is then unchanged.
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

} // namespace vst3host
