#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Config.h"
#include "IPlugChannelIO.h"
#include "IPlugConstants.h"

namespace iplug
{
/** The processing base: sample rate, block size, latency, channel configurations and connections,
 *  and the two processing hooks. */
class IPlugProcessor
{
public:
  explicit IPlugProcessor(const Config& config);
  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;
  virtual ~IPlugProcessor();

  /** One audio block on the audio thread: kNumProcessInputs input and kNumProcessOutputs output channels.
   *  The default copies each connected output channel from the input channel of the same number. */
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  /** Between blocks: processing set up or stopped. */
  virtual void OnReset() {}

  double GetSampleRate() const { return mSampleRate.load(std::memory_order_relaxed); }
  int GetBlockSize() const { return mBlockSize.load(std::memory_order_relaxed); }
  int GetLatency() const { return mLatency.load(std::memory_order_relaxed); }
  /** Stores the latency and tells the host through OnHostLatencyChange (audio thread allowed). */
  virtual void SetLatency(int samples);

  /** Connected channels per direction (a bit per channel); written by the glue outside processing. */
  int NChannelsConnected(ERoute direction) const;
  bool IsChannelConnected(ERoute direction, int chIdx) const;
  void SetChannelConnections(ERoute direction, int idx, int n, bool connected);

  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  const IOConfig* GetIOConfig(int idx) const;
  const std::vector<IOConfig>& GetIOConfigs() const { return mIOConfigs; }
  int MaxNChannels(ERoute direction) const { return direction == kInput ? mMaxNInChans : mMaxNOutChans; }
  int MaxNBuses(ERoute direction) const { return direction == kInput ? mMaxNInBuses : mMaxNOutBuses; }
  /** Whether a host arrangement (channels per bus) matches one of the configurations. */
  bool LegalIO(const std::vector<int>& inBuses, const std::vector<int>& outBuses) const;

  /** Format glue: set up by the host. */
  void SetSampleRate(double sampleRate) { mSampleRate.store(sampleRate, std::memory_order_relaxed); }
  void SetBlockSize(int blockSize) { mBlockSize.store(blockSize, std::memory_order_relaxed); }

protected:
  /** The glue's hook to pass a latency change on to its host. */
  virtual void OnHostLatencyChange(int /*samples*/) {}

private:
  std::atomic<double> mSampleRate{44100.0};
  std::atomic<int> mBlockSize{512};
  std::atomic<int> mLatency{0};
  std::atomic<uint32_t> mConnected[2] = {0u, 0u};
  std::vector<IOConfig> mIOConfigs;
  int mMaxNInChans = 0;
  int mMaxNOutChans = 0;
  int mMaxNInBuses = 0;
  int mMaxNOutBuses = 0;
};

} // namespace iplug
