#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "tarveloEngine.h"

// The engine's block frame, driven through its host interface alone: no plug-in class, no framework.
namespace
{
/** Answers the block frame's questions and records each latency it is told, with the meter values published at
 *  that moment. */
class recordingHost final : public tarveloEngine::host
{
public:
  explicit recordingHost(const tarveloEngine& engine) : engine(engine) {}

  double sampleRate() const override { return 48000.0; }
  int connectedOutputs() const override { return outputs; }
  int latency() const override { return reported; }
  void setLatency(int samples) override
  {
    reported = samples;
    told.push_back(samples);
    metersWhenTold.push_back({engine.meterValues[0].load(), engine.meterValues[1].load(), engine.meterValues[2].load()});
  }

  int outputs = 2;
  int reported = 0;
  std::vector<int> told;
  std::vector<std::array<double, 3>> metersWhenTold;

private:
  const tarveloEngine& engine;
};

/** The settings the parameters' defaults give, with every band compressing hard. */
void settle(tarveloEngine& e)
{
  for (auto* attack : {&e.lowAttack, &e.midAttack, &e.highAttack})
    attack->store(10.0);
  for (auto* release : {&e.lowRelease, &e.midRelease, &e.highRelease})
    release->store(400.0);
  for (auto* input : {&e.lowInput, &e.midInput, &e.highInput})
    input->store(40.0);
  for (auto* fraction : {&e.lowMix, &e.midMix, &e.highMix, &e.mix, &e.inputGain, &e.outputGain})
    fraction->store(1.0);
  for (auto* on : {&e.lowActive, &e.midActive, &e.highActive, &e.active})
    on->store(1);
  e.lowCrossover.store(425.0);
  e.highCrossover.store(5500.0);
}

struct buffers
{
  explicit buffers(int n)
    : in{noisy(n, 1), noisy(n, 2), silent(n, 0.0), silent(n, 0.0)}, out{silent(n, -7.0), silent(n, -7.0)}
  {
  }
  static std::vector<double> silent(int n, double fill) { return std::vector<double>(static_cast<size_t>(n), fill); }
  static std::vector<double> noisy(int n, int seed)
  {
    std::vector<double> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
      v[static_cast<size_t>(i)] = 0.9 * std::sin(0.05 * i * seed + seed);
    return v;
  }
  std::vector<double> in[4];
  std::vector<double> out[2];
  double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
  double* outs[2] = {out[0].data(), out[1].data()};
};
} // namespace

// A processed block publishes its meters before it brings the latency in line; a bypassed block brings the
// latency to 0 before it publishes 1.0.
TEST(BlockFrame, EngineTellsTheLatencyInTheOrderOfEachPath)
{
  tarveloEngine engine;
  settle(engine);
  engine.oversampling.store(2);
  engine.latencySamples.store(64);
  recordingHost host(engine);
  buffers io(4096);

  engine.processBlock(host, io.ins, io.outs, 4096);
  ASSERT_EQ(host.told, std::vector<int>{64});
  for (int b = 0; b < 3; ++b)
  {
    ASSERT_LT(engine.meterStates[b], 0.99) << "band " << b << " should compress";
    EXPECT_EQ(host.metersWhenTold[0][static_cast<size_t>(b)], engine.meterStates[b]) << "band " << b;
  }
  const auto published = host.metersWhenTold[0];

  engine.active.store(0);
  engine.processBlock(host, io.ins, io.outs, 64);
  ASSERT_EQ(host.told, (std::vector<int>{64, 0}));
  EXPECT_EQ(host.metersWhenTold[1], published) << "the bypass reports its latency before it publishes 1.0";
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(engine.meterValues[b].load(), 1.0);
}

// The bypass copies the connected channels of the engine's two outputs, never more, whatever the host reports.
TEST(BlockFrame, EngineBypassCopiesAtMostItsTwoOutputs)
{
  const struct
  {
    int connected;
    bool secondWritten;
  } cases[] = {{0, false}, {1, false}, {2, true}, {8, true}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.connected);
    tarveloEngine engine;
    settle(engine);
    engine.active.store(0);
    recordingHost host(engine);
    host.outputs = c.connected;
    buffers io(32);
    engine.processBlock(host, io.ins, io.outs, 32);
    EXPECT_EQ(io.out[0], c.connected > 0 ? io.in[0] : std::vector<double>(32, -7.0));
    EXPECT_EQ(io.out[1], c.secondWritten ? io.in[1] : std::vector<double>(32, -7.0));
    EXPECT_TRUE(host.told.empty());
  }
}
