#pragma once

#include <algorithm>
#include <bit>
#include <vector>

#include "IPlugConstants.h"

namespace iplug
{
/** A delay of a whole number of samples per channel, for a format's own bypass: while bypassed the output is
 *  the input delayed by the current latency, so switching the bypass keeps the host's delay compensation right.
 *  The line is fed on every block, bypassed or not, so the first bypassed block already carries real input.
 *  Storage comes from Reserve; Process and Reset neither allocate nor fail (audio thread). */
class IPlugLatencyDelay
{
public:
  /** Not on the audio thread; may throw std::bad_alloc. A delay longer than maxDelay is limited to it. */
  void Reserve(int nChannels, int maxDelay)
  {
    const size_t length = std::bit_ceil(static_cast<size_t>(std::max(maxDelay, 0)) + 1);
    if (nChannels <= mChannels && length <= mLength)
      return;
    std::vector<sample> storage(length * static_cast<size_t>(nChannels), 0.0);
    mStorage.swap(storage);
    mChannels = nChannels;
    mLength = length;
    mWritePos = 0;
  }

  int MaxDelay() const { return mLength > 0 ? static_cast<int>(mLength - 1) : 0; }

  void Reset()
  {
    std::fill(mStorage.begin(), mStorage.end(), sample(0));
    mWritePos = 0;
  }

  /** Feeds nFrames of inputs[0 .. nChannels-1]; when `outputs` is not null, writes each output channel as its
   *  input delayed by `delay` samples. Inputs and outputs must not share storage. */
  void Process(sample* const* inputs, sample* const* outputs, int nChannels, int nFrames, int delay)
  {
    if (mLength == 0 || nFrames <= 0)
      return;
    nChannels = std::min(nChannels, mChannels);
    const size_t mask = mLength - 1;
    const size_t lag = static_cast<size_t>(std::clamp(delay, 0, MaxDelay()));
    for (int c = 0; c < nChannels; ++c)
    {
      sample* line = mStorage.data() + static_cast<size_t>(c) * mLength;
      const sample* in = inputs[c];
      sample* out = outputs ? outputs[c] : nullptr;
      size_t w = mWritePos;
      for (int s = 0; s < nFrames; ++s, ++w)
      {
        line[w & mask] = in[s];
        if (out)
          out[s] = line[(w - lag) & mask];
      }
    }
    mWritePos = (mWritePos + static_cast<size_t>(nFrames)) & mask;
  }

private:
  std::vector<sample> mStorage;
  int mChannels = 0;
  size_t mLength = 0;
  size_t mWritePos = 0;
};

} // namespace iplug
