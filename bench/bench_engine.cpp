// ns per stereo frame of the processing call at 48 kHz in 512-frame blocks, and the engine's
// per-sample building blocks alone. The "ns_per_frame" counter is the figure to compare.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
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

// The cost of silence. Long digital silence after a loud passage (and a silent track from the start) must cost
// what music costs: each case runs 120 s of its history untimed, then times more of the same, and the table
// after the run gives its ratio to steady noise in the same configuration.
enum class history
{
  steadyNoise,
  burstThenSilence,
  silenceFromStart
};

constexpr int kIdleBlocks = 2000; // about 21 s timed at 48 kHz

void idleCost(benchmark::State& state, void (*configure)(Tarvelo&), history h)
{
  auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
  plug->SetSampleRate(kRate);
  plug->SetChannelConnections(iplug::kInput, 0, 4, true);
  plug->SetChannelConnections(iplug::kOutput, 0, 2, true);
  configure(*plug);

  // Noise on all four inputs, so that a side-chain hears what the main input hears.
  const size_t total = static_cast<size_t>(kRate);
  const double amp = h == history::steadyNoise ? 0.25 : 0.9;
  std::vector<double> loud[4] = {noise(total, amp, 1), noise(total, amp, 2), noise(total, amp, 3), noise(total, amp, 4)};
  const std::vector<double> silent(kBlock, 0.0);
  std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  double* outs[2] = {out[0].data(), out[1].data()};
  size_t pos = 0;
  auto block = [&] {
    if (h == history::steadyNoise)
    {
      if (pos + kBlock > total)
        pos = 0;
      double* ins[4] = {loud[0].data() + pos, loud[1].data() + pos, loud[2].data() + pos, loud[3].data() + pos};
      plug->ProcessBlock(ins, outs, kBlock);
      pos += kBlock;
    }
    else
    {
      double* ins[4] = {const_cast<double*>(silent.data()), const_cast<double*>(silent.data()),
                        const_cast<double*>(silent.data()), const_cast<double*>(silent.data())};
      plug->ProcessBlock(ins, outs, kBlock);
    }
  };

  if (h == history::burstThenSilence)
  {
    for (size_t p = 0; p + kBlock <= total; p += kBlock)
    {
      double* ins[4] = {loud[0].data() + p, loud[1].data() + p, loud[2].data() + p, loud[3].data() + p};
      plug->ProcessBlock(ins, outs, kBlock);
    }
  }
  const int historyBlocks = static_cast<int>(120.0 * kRate) / kBlock;
  for (int b = 0; b < historyBlocks; ++b)
    block();

  for (auto _ : state)
  {
    block();
    benchmark::DoNotOptimize(out[0].data());
  }
  perFrame(state, kBlock);
}

void allSidechains(Tarvelo& p)
{
  setParam(p, kLowSidechain, 1);
  setParam(p, kMidSidechain, 1);
  setParam(p, kHighSidechain, 1);
}

void defaults(Tarvelo&) {}
void oversampled(Tarvelo& p) { setParam(p, kOversampling, 1); }

void registerIdleCosts()
{
  const struct
  {
    const char* name;
    void (*configure)(Tarvelo&);
  } configurations[] = {{"Defaults", defaults}, {"AllSidechains", allSidechains}, {"Oversampling", oversampled}};
  const struct
  {
    const char* name;
    history h;
  } histories[] = {{"SteadyNoise", history::steadyNoise},
                   {"BurstThenSilence", history::burstThenSilence},
                   {"SilenceFromStart", history::silenceFromStart}};
  for (const auto& c : configurations)
  {
    for (const auto& h : histories)
    {
      const std::string name = std::string("BM_Idle/") + c.name + "/" + h.name;
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { idleCost(s, c.configure, h.h); })
        ->Iterations(kIdleBlocks)
        ->ComputeStatistics("min", minimum);
    }
  }
}

/** The console output, then per configuration each history's ns per frame and its ratio to steady noise. */
class IdleRatioReporter : public benchmark::ConsoleReporter
{
public:
  void ReportRuns(const std::vector<Run>& runs) override
  {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
    {
      const std::string name = run.benchmark_name();
      if (name.rfind("BM_Idle/", 0) != 0)
        continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "min")
        continue;
      const auto counter = run.counters.find("ns_per_frame");
      if (counter == run.counters.end())
        continue;
      // The fastest of the repetitions, or the only run: the figure least disturbed on a shared machine.
      const std::string key = name.substr(0, name.find("/iterations"));
      const double ns = counter->second.value * 1e9;
      auto it = mNs.find(key);
      if (it == mNs.end() || ns < it->second)
        mNs[key] = ns;
    }
  }

  void Finalize() override
  {
    ConsoleReporter::Finalize();
    if (mNs.empty())
      return;
    std::printf("\n%-42s %14s %18s\n", "idle cost", "ns per frame", "ratio to noise");
    for (const auto& [key, ns] : mNs)
    {
      const std::string configuration = key.substr(0, key.rfind('/'));
      const auto steady = mNs.find(configuration + "/SteadyNoise");
      if (steady == mNs.end())
        std::printf("%-42s %14.1f %18s\n", key.c_str(), ns, "-");
      else
        std::printf("%-42s %14.1f %18.2f\n", key.c_str(), ns, ns / steady->second);
    }
  }

private:
  std::map<std::string, double> mNs;
};
} // namespace

BENCHMARK(BM_ProcessBlock_Defaults)->ComputeStatistics("min", minimum);
BENCHMARK(BM_ProcessBlock_HeavyCompression)->ComputeStatistics("min", minimum);
BENCHMARK(BM_ProcessBlock_Oversampling)->ComputeStatistics("min", minimum);
BENCHMARK(BM_Biquad_Process)->ComputeStatistics("min", minimum);
BENCHMARK(BM_Compressor_GainComputer)->ComputeStatistics("min", minimum);
BENCHMARK(BM_HalfbandFir_Process)->ComputeStatistics("min", minimum);

int main(int argc, char** argv)
{
  registerIdleCosts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  IdleRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
