#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostError.h"
#include "HostObjects.h"
#include "Module.h"
#include "PluginInstance.h"

namespace integration
{
using namespace vst3host;
using Steinberg::int32;
using Steinberg::kResultOk;
using Steinberg::kResultTrue;
using Steinberg::tresult;

/** The built bundle, loaded once per test program as a host loads it. */
inline std::shared_ptr<Module> bundle()
{
  static std::shared_ptr<Module> module = Module::load(TARVELO_VST3_BUNDLE);
  return module;
}

inline ClassInfo tarveloClass()
{
  Ref<Steinberg::IPluginFactory> factory = bundle()->factory();
  return findAudioClass(describeFactory(factory.get()));
}

/** A new, initialised instance; the factory reference it came from is dropped at once. */
inline std::unique_ptr<PluginInstance> makeInstance(const PluginInstance::Options& options = {})
{
  Ref<Steinberg::IPluginFactory> factory = bundle()->factory();
  return PluginInstance::create(bundle(), factory.get(), findAudioClass(describeFactory(factory.get())), options);
}

inline ProcessConfig stereoConfig(int precision = 64, int maxBlock = 256, double sampleRate = 48000.0)
{
  ProcessConfig config;
  config.sampleRate = sampleRate;
  config.maxBlock = maxBlock;
  config.precision = precision;
  config.mainChannels = 2;
  return config;
}

/** Deterministic noise of float-exact values in [-amp, amp]. */
inline std::vector<double> noise(size_t n, double amp, uint32_t seed)
{
  std::vector<double> v(n);
  uint32_t s = seed * 2654435761u + 12345u;
  for (double& x : v)
  {
    s = s * 1664525u + 1013904223u;
    x = static_cast<float>(amp * (static_cast<double>(s >> 8) / 8388608.0 - 1.0));
  }
  return v;
}

/** Runs stereo `in` through a prepared instance in blocks of `block`, with `changes` given to the first block. */
inline std::vector<std::vector<double>> runBlocks(PluginInstance& plugin, const std::vector<std::vector<double>>& in,
                                                  int block, ParameterChanges* firstChanges = nullptr)
{
  const size_t total = in[0].size();
  std::vector<std::vector<double>> out(2, std::vector<double>(total, 0.0));
  for (size_t start = 0; start < total; start += static_cast<size_t>(block))
  {
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), total - start));
    const double* ins[2] = {in[0].data() + start, in[1].data() + start};
    double* outs[2] = {out[0].data() + start, out[1].data() + start};
    EXPECT_EQ(plugin.process(ins, nullptr, outs, n, start == 0 ? firstChanges : nullptr), kResultOk);
  }
  return out;
}

/** A parameter change list owned by the test. */
struct Changes
{
  explicit Changes(int queues = 40, int points = 64) : list(new ParameterChanges(queues, points)) {}
  ~Changes() { list->release(); }
  Changes(const Changes&) = delete;
  Changes& operator=(const Changes&) = delete;
  ParameterChanges* operator->() const { return list; }
  ParameterChanges* get() const { return list; }
  ParameterChanges* list;
};

/** A stream owned by the test. */
template <typename S = MemoryStream>
struct Stream
{
  template <typename... Args>
  explicit Stream(Args&&... args) : stream(new S(std::forward<Args>(args)...))
  {
  }
  ~Stream() { stream->release(); }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  S* operator->() const { return stream; }
  S* get() const { return stream; }
  S* stream;
};

/** The float64 at `offset` of a saved state. */
inline double stateValue(const std::vector<uint8_t>& state, size_t offset)
{
  double v = 0.0;
  std::memcpy(&v, state.data() + offset, sizeof(v));
  return v;
}

constexpr Steinberg::Vst::ParamID kHostBypassID = 65536;

} // namespace integration
