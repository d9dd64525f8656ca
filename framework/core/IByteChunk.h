/*
 * Keeps plug-in state as a growing vector of bytes. Put and PutBytes append raw values at the end
 * and return the new size. Get and GetBytes read from a position the caller carries forward and
 * return the next position, so a reader chains calls by feeding each result into the next.
 */
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace iplug
{
/** Growable little-endian byte buffer in which plug-in state is written and read.
 *  Every Get yields the position after the value, or -1 (target untouched) when the value does not fit. */
class IByteChunk
{
public:
  // Values are copied byte for byte as the machine holds them, so the layout is little-endian only
  // because the build refuses other byte orders.
  static_assert(std::endian::native == std::endian::little, "state layout is little-endian");

  template <typename T>
  int Put(const T* pValue)
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(pValue, static_cast<int>(sizeof(T)));
  }

  template <typename T>
  int Get(T* pDst, int startPos) const
  {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(pDst, static_cast<int>(sizeof(T)), startPos);
  }

  int PutBytes(const void* pSrc, int nBytes)
  {
    if (nBytes <= 0)
      return Size();
    const auto* p = static_cast<const uint8_t*>(pSrc);
    mBytes.insert(mBytes.end(), p, p + nBytes);
    return Size();
  }

  int GetBytes(void* pDst, int nBytes, int startPos) const
  {
    // The sum is taken in 64 bits so a start near the int limit cannot wrap; a read of 0 bytes
    // returns startPos unchanged.
    if (startPos < 0 || nBytes < 0 || static_cast<int64_t>(startPos) + nBytes > Size())
      return -1;
    if (nBytes > 0)
      std::memcpy(pDst, mBytes.data() + startPos, static_cast<size_t>(nBytes));
    return startPos + nBytes;
  }

  int PutChunk(const IByteChunk* pRHS) { return PutBytes(pRHS->GetData(), pRHS->Size()); }

  void Clear() { mBytes.clear(); }
  int Size() const { return static_cast<int>(mBytes.size()); }
  int Resize(int newSize)
  {
    mBytes.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0u, 0);
    return Size();
  }
  uint8_t* GetData() { return mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.data(); }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
