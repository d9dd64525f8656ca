/*
 * Implements the processing base. The constructor parses the channel I/O string into
 * configurations and per-direction channel and bus maxima. The default block passes inputs
 * through. Connections are one 32-bit mask per direction, read and written with relaxed atomics.
 */
#include "IPlugProcessor.h"

#include <bit>

namespace iplug
{
IPlugProcessor::IPlugProcessor(const Config& config) : mLatency(config.latency)
{
  ParseChannelIOStr(config.channelIOStr.c_str(), mIOConfigs, mMaxNInChans, mMaxNOutChans, mMaxNInBuses,
                    mMaxNOutBuses);
}

IPlugProcessor::~IPlugProcessor() = default;

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  const int n = NChannelsConnected(kOutput);
  // Copies the first n channels, where n is the count of connected outputs, and never goes past
  // kNumProcessOutputs.
  for (int c = 0; c < n && c < kNumProcessOutputs; ++c)
  {
    for (int s = 0; s < nFrames; ++s)
      outputs[c][s] = inputs[c][s];
  }
}

void IPlugProcessor::SetLatency(int samples)
{
  mLatency.store(samples, std::memory_order_relaxed);
  // The value is stored before the hook runs, so GetLatency already returns it inside
  // OnHostLatencyChange.
  OnHostLatencyChange(samples);
}

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
  return std::popcount(mConnected[direction].load(std::memory_order_relaxed));
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int chIdx) const
{
  // An index outside 0 to 31 reads as unconnected instead of shifting past the width of the mask.
  return chIdx >= 0 && chIdx < 32 && ((mConnected[direction].load(std::memory_order_relaxed) >> chIdx) & 1u);
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int idx, int n, bool connected)
{
  uint32_t mask = mConnected[direction].load(std::memory_order_relaxed);
  for (int c = idx; c < idx + n; ++c)
  {
    // Indexes beyond the mask are skipped: idx 30 with n 4 changes bits 30 and 31 only.
    if (c < 0 || c >= 32)
      continue;
    if (connected)
      mask |= (1u << c);
    else
      mask &= ~(1u << c);
  }
  mConnected[direction].store(mask, std::memory_order_relaxed);
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
  return idx >= 0 && idx < NIOConfigs() ? &mIOConfigs[static_cast<size_t>(idx)] : nullptr;
}

bool IPlugProcessor::LegalIO(const std::vector<int>& inBuses, const std::vector<int>& outBuses) const
{
  return MatchesIOConfig(mIOConfigs, inBuses, outBuses);
}

} // namespace iplug
