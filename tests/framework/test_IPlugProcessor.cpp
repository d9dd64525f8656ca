/*
 * Tests for IPlugProcessor's latency reporting, its bookkeeping of connected channels, its default
 * block processing and the sample rate and block size it is given. A small subclass records every
 * latency that OnHostLatencyChange receives, so the tests can check that SetLatency reaches it and
 * that construction does not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "IPlugProcessor.h"

using iplug::kInput;
using iplug::kOutput;

namespace
{
/** A processor whose format glue only records what it would tell the host. */
class RecordingProcessor : public iplug::IPlugProcessor
{
public:
  explicit RecordingProcessor(const iplug::Config& config) : IPlugProcessor(config) {}
  // Every latency passed to OnHostLatencyChange, in call order.
  std::vector<int> toldHost;

protected:
  void OnHostLatencyChange(int samples) override { toldHost.push_back(samples); }
};

// Builds a Config with the fixed "2-2" channel string; only the starting latency varies.
iplug::Config configWithLatency(int latency)
{
  iplug::Config c;
  c.channelIOStr = "2-2";
  c.latency = latency;
  return c;
}
} // namespace

TEST(IPlugProcessor, SetLatencyStoresAndTellsTheHost)
{
  RecordingProcessor p(configWithLatency(0));
  EXPECT_EQ(p.GetLatency(), 0);
  EXPECT_TRUE(p.toldHost.empty()) << "construction tells the host nothing";

  // Each call must be passed on, including 0, which equals the configured latency.
  for (int samples : {64, 0, 64})
  {
    p.SetLatency(samples);
    EXPECT_EQ(p.GetLatency(), samples);
  }
  EXPECT_EQ(p.toldHost, (std::vector<int>{64, 0, 64}));

  // Through the base class, as the plug-in calls it.
  iplug::IPlugProcessor& base = p;
  // SetLatency called through a base reference must still reach the subclass's override.
  base.SetLatency(32);
  EXPECT_EQ(p.toldHost, (std::vector<int>{64, 0, 64, 32}));
}

TEST(IPlugProcessor, StartsWithTheConfiguredLatency)
{
  RecordingProcessor p(configWithLatency(64));
  // The configured latency is stored without telling the host.
  EXPECT_EQ(p.GetLatency(), 64);
  EXPECT_TRUE(p.toldHost.empty());
}

TEST(IPlugProcessor, CountsConnectedChannels)
{
  iplug::IPlugProcessor p(configWithLatency(0));
  EXPECT_EQ(p.NChannelsConnected(kInput), 0);
  EXPECT_EQ(p.NChannelsConnected(kOutput), 0);

  const struct
  {
    iplug::ERoute direction;
    int idx, n;
    bool connected;
    int inputs, outputs;
  } steps[] = {
    {kInput, 0, 4, true, 4, 0},  {kOutput, 0, 1, true, 4, 1}, {kInput, 2, 2, false, 2, 1},
    {kInput, 1, 1, false, 1, 1}, {kOutput, 1, 1, true, 1, 2},
    {kInput, 30, 5, true, 3, 2}, // channels 32 and up do not exist
    {kInput, -3, 5, true, 4, 2}, // nor do negative ones
    {kOutput, 0, 2, false, 4, 0},
  };
  // The steps apply in order, and each row gives the totals after it. Connecting inputs 0 to 3
  // gives 4, and disconnecting 2 and 3 leaves 2. Index 30 with 5 channels touches only 30 and 31,
  // giving 3 inputs. Index -3 with 5 touches only 0 and 1, which brings input 1 back for a total
  // of 4.
  for (const auto& s : steps)
  {
    p.SetChannelConnections(s.direction, s.idx, s.n, s.connected);
    EXPECT_EQ(p.NChannelsConnected(kInput), s.inputs) << s.idx << " " << s.n;
    EXPECT_EQ(p.NChannelsConnected(kOutput), s.outputs) << s.idx << " " << s.n;
  }
  EXPECT_TRUE(p.IsChannelConnected(kInput, 0));
  EXPECT_TRUE(p.IsChannelConnected(kInput, 1));
  EXPECT_FALSE(p.IsChannelConnected(kInput, 2));
  // 31 is the highest channel kept, as the row at index 30 showed; 32 and -1 read as unconnected.
  EXPECT_TRUE(p.IsChannelConnected(kInput, 31));
  EXPECT_FALSE(p.IsChannelConnected(kInput, 32));
  EXPECT_FALSE(p.IsChannelConnected(kInput, -1));
}

TEST(IPlugProcessor, DefaultProcessingCopiesConnectedOutputsOnly)
{
  iplug::IPlugProcessor p(configWithLatency(0));
  p.SetChannelConnections(kInput, 0, 4, true);
  p.SetChannelConnections(kOutput, 0, 1, true);
  std::vector<double> in[4] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<double> out[2] = {{-1, -1, -1}, {-1, -1, -1}};
  double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
  // With 4 inputs and only output 0 connected, the base ProcessBlock copies input 0 to output 0
  // and leaves output 1 alone, so its -1 markers remain.
  p.ProcessBlock(ins, outs, 3);
  EXPECT_EQ(out[0], in[0]);
  EXPECT_EQ(out[1], (std::vector<double>{-1, -1, -1}));
}

TEST(IPlugProcessor, SampleRateAndBlockSizeComeFromTheGlue)
{
  iplug::IPlugProcessor p(configWithLatency(0));
  p.SetSampleRate(48000.0);
  p.SetBlockSize(256);
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetBlockSize(), 256);
}
