// ns per stereo frame of the processing call at 48 kHz in 512-frame blocks, and the engine's
// per-sample building blocks alone. The "ns_per_frame" counter is the figure to compare.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "Tarvelo.h"

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

std::vector<double> noise(size_t n, double amp, uint32_t seed)
{
  std::vector<double> v(n);
  for (auto& x : v)
  {
    seed = seed * 1664525u + 1013904223u;
    x = amp * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0);
  }
  return v;
}

void perFrame(benchmark::State& state, int64_t framesPerIteration)
{
  // Seconds per frame (shown with an SI prefix: "n" is nanoseconds).
  state.counters["ns_per_frame"] =
    benchmark::Counter(static_cast<double>(framesPerIteration), benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void processBlock(benchmark::State& state, void (*configure)(Tarvelo&))
{
  auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
  plug->SetSampleRate(kRate);
  plug->SetChannelConnections(iplug::kInput, 0, 4, true);
  plug->SetChannelConnections(iplug::kOutput, 0, 2, true);
  configure(*plug);

  // 1 s of noise at about -12 dBFS peak on the main input, read block by block.
  const size_t total = static_cast<size_t>(kRate);
  std::vector<double> in[4] = {noise(total, 0.25, 1), noise(total, 0.25, 2), std::vector<double>(total, 0.0),
                               std::vector<double>(total, 0.0)};
  std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  size_t pos = 0;
  for (auto _ : state)
  {
    if (pos + kBlock > total)
      pos = 0;
    double* ins[4] = {in[0].data() + pos, in[1].data() + pos, in[2].data() + pos, in[3].data() + pos};
    double* outs[2] = {out[0].data(), out[1].data()};
    plug->ProcessBlock(ins, outs, kBlock);
    benchmark::DoNotOptimize(out[0].data());
    pos += kBlock;
  }
  perFrame(state, kBlock);
}

void setParam(Tarvelo& p, int idx, double v)
{
  p.GetParam(idx)->Set(v);
  p.OnParamChange(idx);
}

void BM_ProcessBlock_Defaults(benchmark::State& state)
{
  processBlock(state, [](Tarvelo&) {});
}

void BM_ProcessBlock_HeavyCompression(benchmark::State& state)
{
  processBlock(state, [](Tarvelo& p) {
    setParam(p, kLowInput, 30);
    setParam(p, kMidInput, 35);
    setParam(p, kHighInput, 40);
  });
}

void BM_ProcessBlock_Oversampling(benchmark::State& state)
{
  processBlock(state, [](Tarvelo& p) { setParam(p, kOversampling, 1); });
}

void BM_Biquad_Process(benchmark::State& state)
{
  biquad f;
  f.setBiquad(biquad::peak, 3175.0 / kRate, 0.107, 6.0);
  const auto x = noise(kBlock, 0.5, 3);
  for (auto _ : state)
  {
    for (double v : x)
      benchmark::DoNotOptimize(f.process(static_cast<float>(v)));
  }
  perFrame(state, kBlock);
}

void BM_Compressor_GainComputer(benchmark::State& state)
{
  compressor c;
  c.setThreshold(-29.0);
  c.setKnee(0.4);
  const auto x = noise(kBlock, 0.5, 4);
  for (auto _ : state)
  {
    for (double v : x)
      benchmark::DoNotOptimize(c.gainComputer(v, v));
  }
  perFrame(state, kBlock);
}

void BM_HalfbandFir_Process(benchmark::State& state)
{
  halfbandFir h;
  const auto x = noise(kBlock, 0.5, 5);
  for (auto _ : state)
  {
    for (double v : x)
      benchmark::DoNotOptimize(h.process(v));
  }
  perFrame(state, kBlock);
}

// With --benchmark_repetitions the minimum is reported beside mean and median: on a shared machine it is the
// figure least disturbed by other work.
double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
} // namespace

BENCHMARK(BM_ProcessBlock_Defaults)->ComputeStatistics("min", minimum);
BENCHMARK(BM_ProcessBlock_HeavyCompression)->ComputeStatistics("min", minimum);
BENCHMARK(BM_ProcessBlock_Oversampling)->ComputeStatistics("min", minimum);
BENCHMARK(BM_Biquad_Process)->ComputeStatistics("min", minimum);
BENCHMARK(BM_Compressor_GainComputer)->ComputeStatistics("min", minimum);
BENCHMARK(BM_HalfbandFir_Process)->ComputeStatistics("min", minimum);

BENCHMARK_MAIN();
