// Tarvelo (the built VST3 module, through tarvelo-host's loader) side by side with LV2 plug-ins (through lilv):
// the same pink noise, the same block size, one pinned core, the plug-ins taking turns round by round.
//
//   tarvelo-bench-compare <Tarvelo.vst3> [options] [<LV2 URI>[,symbol=value...] ...]
//
// Options: --seconds S (60), --block N (256), --rounds R (9), --cpu C (the last CPU this process may use).
// Tarvelo runs with band inputs 30 / 35 / 40 dB (oversampling off and on) and with all its defaults. Without a
// URI the reference is ZaMultiCompX2 with its three compressors on and thresholds at -36 dB. Each
// plug-in's ns per stereo frame is the wall time of one pass over the whole signal divided by its frames; the
// program prints median, min and max over the rounds, each one's median over the first LV2 plug-in's and, from
// one more pass that is not timed, the output level (the input is at -22 dBFS RMS).

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "CompareRate.h"
#include "HostError.h"
#include "Lv2Host.h"
#include "Vst3Subject.h"

namespace
{
using namespace benchcompare;

constexpr char kZam[] = "urn:zamaudio:ZaMultiCompX2";

/** Stereo pink noise (Paul Kellett's refined filter on white noise), scaled to the given RMS level. */
std::vector<std::vector<double>> pinkNoise(size_t frames, double rmsDb)
{
  std::vector<std::vector<double>> out(2, std::vector<double>(frames));
  uint64_t seed = 0x243F6A8885A308D3ull;
  for (auto& ch : out)
  {
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    double sum = 0.0;
    for (auto& y : ch)
    {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      const double white = static_cast<double>(seed >> 11) / 4503599627370496.0 - 1.0;
      b0 = 0.99886 * b0 + white * 0.0555179;
      b1 = 0.99332 * b1 + white * 0.0750759;
      b2 = 0.96900 * b2 + white * 0.1538520;
      b3 = 0.86650 * b3 + white * 0.3104856;
      b4 = 0.55000 * b4 + white * 0.5329522;
      b5 = -0.7616 * b5 - white * 0.0168980;
      y = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
      b6 = white * 0.115926;
      sum += y * y;
    }
    const double scale = std::pow(10.0, rmsDb / 20.0) / std::sqrt(sum / static_cast<double>(frames));
    for (auto& y : ch)
      y *= scale;
  }
  return out;
}

/** A plug-in under test: processes one block of the stereo signal starting at a frame. */
struct Subject
{
  std::string name;
  std::function<void(size_t start, int frames)> process;
  /** The sum of squares of both output channels of the block just processed. */
  std::function<double(int frames)> energy;
  std::vector<double> nsPerFrame;
  double outputDb = 0.0;
};

template <typename T>
double sumOfSquares(const T* a, const T* b, int n)
{
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += static_cast<double>(a[i]) * a[i] + static_cast<double>(b[i]) * b[i];
  return sum;
}

double median(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

void pinToCpu(int cpu)
{
  cpu_set_t set;
  CPU_ZERO(&set);
  if (cpu < 0)
  {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    {
      for (int c = CPU_SETSIZE - 1; c >= 0; --c)
      {
        if (CPU_ISSET(c, &allowed))
        {
          cpu = c;
          break;
        }
      }
    }
  }
  if (cpu < 0)
    return;
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0)
    std::fprintf(stderr, "warning: cannot pin to CPU %d; running unpinned\n", cpu);
  else
    std::printf("pinned to CPU %d\n", cpu);
}

[[noreturn]] void usage(const char* argv0)
{
  std::fprintf(stderr,
               "usage: %s <Tarvelo.vst3> [--seconds S] [--block N] [--rounds R] [--cpu C] [<LV2 URI>[,symbol=value...]"
               " ...]\n",
               argv0);
  std::exit(2);
}
} // namespace

int main(int argc, char** argv)
{
  if (argc < 2)
    usage(argv[0]);
  const std::string bundle = argv[1];
  double seconds = 60.0;
  int block = 256;
  int rounds = 9;
  int cpu = -1;
  std::vector<std::string> lv2Plugins;
  for (int i = 2; i < argc; ++i)
  {
    const std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc)
        usage(argv[0]);
      return argv[++i];
    };
    if (a == "--seconds")
      seconds = std::atof(value());
    else if (a == "--block")
      block = std::atoi(value());
    else if (a == "--rounds")
      rounds = std::atoi(value());
    else if (a == "--cpu")
      cpu = std::atoi(value());
    else if (!a.empty() && a[0] == '-')
      usage(argv[0]);
    else
      lv2Plugins.push_back(a);
  }
  if (seconds <= 0 || block <= 0 || rounds <= 0)
    usage(argv[0]);
  if (lv2Plugins.empty())
    lv2Plugins.push_back(std::string(kZam) + ",toggle1=1,toggle2=1,toggle3=1,thr1=-36,thr2=-36,thr3=-36");

  pinToCpu(cpu);
  const size_t frames = static_cast<size_t>(seconds * kRate);
  const auto signal = pinkNoise(frames, -22.0);
  std::vector<std::vector<float>> signalF(2, std::vector<float>(frames));
  for (int c = 0; c < 2; ++c)
    std::transform(signal[c].begin(), signal[c].end(), signalF[c].begin(), [](double x) { return static_cast<float>(x); });
  std::printf("pink noise, %.0f s, stereo, %.0f Hz, -22 dBFS RMS, %d-frame blocks, %d rounds\n", seconds, kRate, block,
              rounds);
  std::fflush(stdout);

  // The LV2 world outlives the instances made from it (members are destroyed in reverse order).
  std::unique_ptr<Lv2Host> lv2;
  std::vector<std::shared_ptr<void>> keep;
  std::vector<Subject> subjects;
  try
  {
    const std::vector<std::pair<std::string, double>> heavy = {{"Low Input", 30.0}, {"Mid Input", 35.0},
                                                                {"High Input", 40.0}};
    const std::pair<std::string, std::vector<std::pair<std::string, double>>> setups[] = {
      {"Tarvelo, oversampling off", heavy},
      {"Tarvelo, oversampling on", {heavy[0], heavy[1], heavy[2], {"Oversampling", 1.0}}},
      {"Tarvelo, defaults", {}},
    };
    for (const auto& [title, params] : setups)
    {
      auto t = makeTarvelo(bundle, params, block);
      keep.push_back(t);
      Vst3Subject* raw = t.get();
      const auto* sig = &signal;
      subjects.push_back({title,
                          [raw, sig](size_t start, int n) {
                            const double* main[2] = {(*sig)[0].data() + start, (*sig)[1].data() + start};
                            double* out[2] = {raw->out[0].data(), raw->out[raw->out.size() > 1 ? 1 : 0].data()};
                            raw->changes->clear();
                            if (!raw->initialSent)
                            {
                              for (const auto& [id, v] : raw->initial)
                                raw->changes->add(id, 0, v);
                              raw->initialSent = true;
                            }
                            raw->plugin->process(main, nullptr, out, n, raw->changes);
                          },
                          [raw](int n) { return sumOfSquares(raw->out[0].data(), raw->out.back().data(), n); },
                          {}});
    }

    lv2 = std::make_unique<Lv2Host>(block);
    for (const std::string& request : lv2Plugins)
    {
      std::string uri = request.substr(0, request.find(','));
      std::map<std::string, float> settings;
      for (size_t pos = request.find(','); pos != std::string::npos;)
      {
        const size_t next = request.find(',', pos + 1);
        const std::string item = request.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
        const size_t eq = item.find('=');
        if (eq == std::string::npos)
          usage(argv[0]);
        settings[item.substr(0, eq)] = std::strtof(item.c_str() + eq + 1, nullptr);
        pos = next;
      }
      std::string name;
      auto s = lv2->make(uri, settings, block, name);
      if (!s)
      {
        std::printf("%s: not installed, left out\n", uri.c_str());
        continue;
      }
      keep.push_back(s);
      Lv2Subject* raw = s.get();
      const auto* sig = &signalF;
      subjects.push_back({name + " (LV2)",
                          [raw, sig](size_t start, int n) {
                            const auto count = static_cast<size_t>(n);
                            std::memcpy(raw->in[0].data(), (*sig)[0].data() + start, count * sizeof(float));
                            std::memcpy(raw->in[1].data(), (*sig)[1].data() + start, count * sizeof(float));
                            for (auto& [atom, capacity] : raw->atomOutputs)
                              atom->size = capacity;
                            lilv_instance_run(raw->instance, static_cast<uint32_t>(n));
                          },
                          [raw](int n) { return sumOfSquares(raw->out[0].data(), raw->out[1].data(), n); },
                          {}});
    }
  }
  catch (const std::exception& e)
  {
    std::fprintf(stderr, "tarvelo-bench-compare: %s\n", e.what());
    return 1;
  }

  // One pass over the signal per subject and round; the first round warms caches and is not counted.
  for (int round = 0; round <= rounds; ++round)
  {
    for (Subject& s : subjects)
    {
      const auto t0 = std::chrono::steady_clock::now();
      for (size_t start = 0; start < frames; start += static_cast<size_t>(block))
        s.process(start, static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - start)));
      const auto t1 = std::chrono::steady_clock::now();
      if (round > 0)
        s.nsPerFrame.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(frames));
    }
  }

  // One more pass, not timed, for the output level: it shows that each plug-in compresses as set.
  for (Subject& s : subjects)
  {
    double sum = 0.0;
    for (size_t start = 0; start < frames; start += static_cast<size_t>(block))
    {
      const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), frames - start));
      s.process(start, n);
      sum += s.energy(n);
    }
    s.outputDb = 10.0 * std::log10(std::max(sum / (2.0 * static_cast<double>(frames)), 1e-30));
  }

  const Subject* reference = nullptr;
  for (const Subject& s : subjects)
  {
    if (s.name.find("(LV2)") != std::string::npos)
    {
      reference = &s;
      break;
    }
  }
  std::printf("\n%-44s %10s %10s %10s %8s %12s\n", "ns per stereo frame", "median", "min", "max", "ratio",
              "output dBFS");
  for (const Subject& s : subjects)
  {
    const double med = median(s.nsPerFrame);
    const auto [lo, hi] = std::minmax_element(s.nsPerFrame.begin(), s.nsPerFrame.end());
    if (reference)
      std::printf("%-44s %10.1f %10.1f %10.1f %8.3f %12.1f\n", s.name.c_str(), med, *lo, *hi,
                  med / median(reference->nsPerFrame), s.outputDb);
    else
      std::printf("%-44s %10.1f %10.1f %10.1f %8s %12.1f\n", s.name.c_str(), med, *lo, *hi, "-", s.outputDb);
  }
  if (reference)
    std::printf("(ratio: median over the median of %s)\n", reference->name.c_str());
  return 0;
}
