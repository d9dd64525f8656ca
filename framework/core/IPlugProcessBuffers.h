#pragma once

#include <algorithm>
#include <limits>
#include <vector>

#include "IPlugConstants.h"

namespace iplug
{
/** The channels ProcessBlock always receives (kNumProcessInputs in, kNumProcessOutputs out) as `sample` buffers,
 *  filled from a host's channels of any sample type and written back to them. A channel the host leaves
 *  unconnected (null) reads as silence. Every buffer is allocated by Reserve; the per-block calls neither
 *  allocate nor fail, so they are safe on the audio thread for any nFrames up to Capacity(). */
class IPlugProcessBuffers
{
public:
  IPlugProcessBuffers() { Point(); }
  IPlugProcessBuffers(const IPlugProcessBuffers&) = delete;
  IPlugProcessBuffers& operator=(const IPlugProcessBuffers&) = delete;

  /** Not on the audio thread. Keeps the storage when it is large enough already; may throw std::bad_alloc. */
  void Reserve(int maxFrames)
  {
    if (maxFrames <= mCapacity)
      return;
    std::vector<sample> storage(static_cast<size_t>(maxFrames) * kNumChannels, 0.0);
    mStorage.swap(storage);
    mCapacity = maxFrames;
    Point();
  }

  int Capacity() const { return mCapacity; }

  /** `hostInputs` holds kNumProcessInputs channel pointers, null for an unconnected channel. */
  template <typename T>
  void ImportInputs(const T* const* hostInputs, int nFrames)
  {
    for (int c = 0; c < kNumProcessInputs; ++c)
    {
      sample* dst = mInputs[c];
      if (const T* src = hostInputs[c])
      {
        for (int s = 0; s < nFrames; ++s)
          dst[s] = static_cast<sample>(src[s]);
      }
      else
      {
        std::fill(dst, dst + nFrames, sample(0));
      }
    }
  }

  /** `hostOutputs` holds kNumProcessOutputs channel pointers; null ones (unconnected) are skipped. Into a
   *  narrower host type, a finite value beyond its range becomes the largest finite value of its sign: a host
   *  must not receive an infinity for a finite result. */
  template <typename T>
  void ExportOutputs(T* const* hostOutputs, int nFrames) const
  {
    for (int c = 0; c < kNumProcessOutputs; ++c)
    {
      if (T* dst = hostOutputs[c])
      {
        const sample* src = mOutputs[c];
        for (int s = 0; s < nFrames; ++s)
          dst[s] = Narrowed<T>(src[s]);
      }
    }
  }

  /** Output scratch starts every block silent, so a channel that the processing leaves alone stays silent. */
  void ClearOutputs(int nFrames)
  {
    for (sample* out : mOutputs)
      std::fill(out, out + nFrames, sample(0));
  }

  sample** Inputs() { return mInputs; }
  sample** Outputs() { return mOutputs; }

private:
  template <typename T>
  static T Narrowed(sample x)
  {
    if constexpr (std::numeric_limits<T>::max() < std::numeric_limits<sample>::max())
    {
      constexpr sample largest = std::numeric_limits<T>::max();
      x = largest < x ? largest : x;
      x = x < -largest ? -largest : x;
    }
    return static_cast<T>(x);
  }

  static constexpr int kNumChannels = kNumProcessInputs + kNumProcessOutputs;

  void Point()
  {
    sample* base = mStorage.empty() ? nullptr : mStorage.data();
    for (int c = 0; c < kNumProcessInputs; ++c)
      mInputs[c] = base ? base + static_cast<size_t>(c) * static_cast<size_t>(mCapacity) : nullptr;
    for (int c = 0; c < kNumProcessOutputs; ++c)
      mOutputs[c] = base ? base + static_cast<size_t>(kNumProcessInputs + c) * static_cast<size_t>(mCapacity) : nullptr;
  }

  std::vector<sample> mStorage;
  int mCapacity = 0;
  sample* mInputs[kNumProcessInputs];
  sample* mOutputs[kNumProcessOutputs];
};

} // namespace iplug
