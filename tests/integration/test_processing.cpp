// Audio through the module: both sample sizes, the host's bypass, parameter queues and the reported latency.

#include <thread>

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;
using std::chrono::milliseconds;

// Parameter IDs of the plug-in, matching the rows of the parameter table.
constexpr Vst::ParamID kLowInput = 2, kMidInput = 7, kHighInput = 12, kLowOutput = 3, kOutput = 18, kBypass = 29,
                       kOversampling = 30;

std::vector<std::vector<double>> stereoNoise(size_t n, double amp = 0.7)
{
  return {noise(n, amp, 11), noise(n, amp, 12)};
}

// Uses the controller's own plain-to-normalized curve, so the tests need not repeat each
// parameter's shape.
double normalized(PluginInstance& plugin, Vst::ParamID id, double plain)
{
  return plugin.controller()->plainParamToNormalized(id, plain);
}

TEST(Processing, SinglePrecisionOutputIsTheDoubleOutputRounded)
{
  const auto in = stereoNoise(8192);
  // Index 0 holds the 32-bit run and index 1 the 64-bit run.
  std::vector<std::vector<double>> outputs[2];
  for (int precision : {32, 64})
  {
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    plugin->prepare(stereoConfig(precision, 512));
    Changes changes;
    // Compressing in every band, through the oversampled waveshaper.
    for (auto [id, plain] : {std::pair{kLowInput, 24.0}, {kMidInput, 24.0}, {kHighInput, 24.0}, {kLowOutput, 12.0},
                             {kOversampling, 1.0}})
      changes->add(id, 0, normalized(*plugin, id, plain));
    outputs[precision == 64] = runBlocks(*plugin, in, 512, changes.get());
  }
  for (int c = 0; c < 2; ++c)
  {
    for (size_t i = 0; i < in[0].size(); ++i)
      ASSERT_EQ(outputs[0][c][i], static_cast<double>(static_cast<float>(outputs[1][c][i]))) << c << ":" << i;
  }
}

// Parameter: the oversampling switch's normalized value and the sample size in bits, giving four
// combinations.
class HostBypass : public ::testing::TestWithParam<std::tuple<double, int>>
{
};

TEST_P(HostBypass, IsTheInputDelayedByTheLatency)
{
  const auto [oversampling, precision] = GetParam();
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  const int block = 128;
  plugin->prepare(stereoConfig(precision, block));
  const auto in = stereoNoise(static_cast<size_t>(block) * 8);

  std::vector<std::vector<double>> out(2, std::vector<double>(in[0].size()));
  for (size_t start = 0; start < in[0].size(); start += block)
  {
    Changes changes;
    if (start == 0)
      changes->add(kOversampling, 0, oversampling);
    // The host bypass starts with the second block, and only frames from there on are checked.
    if (start == block)
      changes->add(kHostBypassID, 0, 1.0);
    const double* ins[2] = {in[0].data() + start, in[1].data() + start};
    double* outs[2] = {out[0].data() + start, out[1].data() + start};
    ASSERT_EQ(plugin->process(ins, nullptr, outs, block, changes.get()), kResultOk);
  }
  const size_t latency = plugin->processor()->getLatencySamples();
  // With oversampling on, the reported latency is 64 samples, so out[128] must equal in[64]. With
  // it off, the input passes through undelayed.
  EXPECT_EQ(latency, oversampling == 1.0 ? 64u : 0u);
  for (int c = 0; c < 2; ++c)
  {
    for (size_t t = block; t < in[0].size(); ++t)
      ASSERT_EQ(out[c][t], in[c][t - latency]) << "channel " << c << ", frame " << t;
  }
}

INSTANTIATE_TEST_SUITE_P(LatencyAndPrecision, HostBypass,
                         ::testing::Combine(::testing::Values(0.0, 1.0), ::testing::Values(32, 64)));

// Both runs end with the same last point in each queue. One run also carries earlier points,
// including two for Low Input at offsets 0 and 17. Equal outputs show that the earlier points
// leave no trace in the audio.
TEST(Processing, EachQueueDeliversItsLastPoint)
{
  const auto in = stereoNoise(2048);
  std::vector<std::vector<double>> outputs[2];
  for (int withEarlierPoints : {0, 1})
  {
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    plugin->prepare(stereoConfig(64, 256));
    Changes changes;
    if (withEarlierPoints)
    {
      changes->add(kOutput, 0, normalized(*plugin, kOutput, -20.0));
      changes->add(kLowInput, 0, normalized(*plugin, kLowInput, 40.0));
      changes->add(kLowInput, 17, normalized(*plugin, kLowInput, 0.0));
    }
    changes->add(kOutput, 100, normalized(*plugin, kOutput, 6.0));
    changes->add(kLowInput, 255, normalized(*plugin, kLowInput, 20.0));
    outputs[withEarlierPoints] = runBlocks(*plugin, in, 256, changes.get());
  }
  EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(Processing, ABlockWithoutAudioStillDeliversItsChanges)
{
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  plugin->prepare(stereoConfig());
  Changes changes;
  changes->add(kLowInput, 0, 12.5 / 40.0);
  changes->add(kHostBypassID, 0, 1.0);
  // A zeroed ProcessData has no samples and no buffers; only the sample size and the changes are
  // set.
  Vst::ProcessData flush = {};
  flush.symbolicSampleSize = Vst::kSample64;
  flush.inputParameterChanges = changes.get();
  ASSERT_EQ(plugin->processor()->process(flush), kResultOk);

  EXPECT_DOUBLE_EQ(plugin->controller()->getParamNormalized(kLowInput), 12.5 / 40.0);
  const std::vector<uint8_t> state = plugin->saveState();
  // Offset 12 + 8 * 2 = 28 holds Low Input's plain value, and byte 260 starts the host bypass
  // word.
  ASSERT_EQ(state.size(), 264u);
  EXPECT_EQ(stateValue(state, 12 + 8 * kLowInput), 12.5);
  EXPECT_EQ(state[260], 1) << "the host bypass word";
}

// Plays the host's user-interface thread for up to 5 s: pumps the run loop, checks for a latency
// restart without waiting, then sleeps 2 ms before trying again.
bool pumpUntilRestart(PluginInstance& plugin, ComponentHandler::Event& event)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline)
  {
    plugin.runLoop()->pump();
    if (plugin.handler().waitForRestart(Vst::kLatencyChanged, milliseconds(0), &event))
      return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

// Parameter: whether the host offers a run loop to the plug-in.
class LatencyChange : public ::testing::TestWithParam<bool>
{
};

TEST_P(LatencyChange, ReachesTheHostOffTheAudioThread)
{
  const bool hostHasRunLoop = GetParam();
  PluginInstance::Options options;
  options.offerRunLoop = hostHasRunLoop;
  std::unique_ptr<PluginInstance> plugin = makeInstance(options);
  plugin->prepare(stereoConfig(64, 256));
  const auto in = stereoNoise(256);
  EXPECT_EQ(plugin->processor()->getLatencySamples(), 0u);

  // The test thread plays the audio thread, and with a run loop also the host's user-interface thread.
  struct Step
  {
    Vst::ParamID id;
    double value;
    uint32 latency;
  };
  // Turning oversampling on reports 64. With it still on, parameter 29 at 0 reports 0, and back at
  // 1 it reports 64 again. Turning oversampling off returns to 0.
  for (const Step& step : {Step{kOversampling, 1.0, 64}, Step{kBypass, 0.0, 0}, Step{kBypass, 1.0, 64},
                           Step{kOversampling, 0.0, 0}})
  {
    SCOPED_TRACE("parameter " + std::to_string(step.id) + " = " + std::to_string(step.value));
    // Cleared first, so each step's checks see only the restart that step caused.
    plugin->handler().clear();
    Changes changes;
    changes->add(step.id, 0, step.value);
    runBlocks(*plugin, in, 256, changes.get());
    EXPECT_EQ(plugin->processor()->getLatencySamples(), step.latency);

    ComponentHandler::Event event = {};
    if (hostHasRunLoop)
    {
      // With a run loop, the restart is held back from the process call. It arrives only when the
      // test thread pumps the loop, so it comes on that thread.
      EXPECT_TRUE(plugin->handler().events().empty()) << "no restart from inside the process call";
      ASSERT_TRUE(pumpUntilRestart(*plugin, event));
      EXPECT_EQ(event.thread, std::this_thread::get_id());
    }
    else
    {
      // Without a run loop, the restart arrives on its own within 5 s, from a thread other than
      // the test thread.
      ASSERT_TRUE(plugin->handler().waitForRestart(Vst::kLatencyChanged, milliseconds(5000), &event));
      EXPECT_NE(event.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(event.kind, ComponentHandler::Kind::Restart);
    EXPECT_TRUE(event.flags & Vst::kLatencyChanged);
  }
}

INSTANTIATE_TEST_SUITE_P(HostRunLoop, LatencyChange, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithRunLoop" : "WithoutRunLoop"; });

} // namespace
} // namespace integration
