#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "Tarvelo.h"

/** A plug-in object with four input and two output channels connected, and helpers to run blocks. */
struct PlugHarness
{
  explicit PlugHarness(int nOut = 2, double sampleRate = 44100.0) : plug(std::make_unique<Tarvelo>(iplug::InstanceInfo{}))
  {
    plug->SetChannelConnections(iplug::kInput, 0, 4, true);
    plug->SetChannelConnections(iplug::kOutput, 0, nOut, true);
    plug->SetSampleRate(sampleRate);
  }

  void set(int paramIdx, double value)
  {
    plug->GetParam(paramIdx)->Set(value);
    plug->OnParamChange(paramIdx);
  }

  /** Processes the given channels (missing ones silent); returns the two output channels, pre-filled with `fill`. */
  std::array<std::vector<double>, 2> run(std::array<std::vector<double>, 4> in, int nFrames, double fill = 0.0)
  {
    for (auto& ch : in)
      ch.resize(static_cast<size_t>(std::max(nFrames, 1)), 0.0);
    std::array<std::vector<double>, 2> out;
    for (auto& ch : out)
      ch.assign(static_cast<size_t>(std::max(nFrames, 1)), fill);
    double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    plug->ProcessBlock(ins, outs, nFrames);
    return out;
  }

  std::unique_ptr<Tarvelo> plug;
};

/** Deterministic noise in [-amp, amp]. */
inline std::vector<double> noise(int n, double amp, unsigned seed = 1)
{
  std::vector<double> v(static_cast<size_t>(n));
  uint32_t s = seed * 2654435761u + 1u;
  for (auto& x : v)
  {
    s = s * 1664525u + 1013904223u;
    x = amp * ((static_cast<double>(s >> 8) / 8388608.0) - 1.0);
  }
  return v;
}

inline std::vector<double> sine(int n, double amp, double hz, double fs)
{
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = amp * std::sin(2.0 * 3.141592653589793 * hz * i / fs);
  return v;
}
