#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tarveloEngine.h"

/** The values the engine carries from one frame to the next, named for a failure message: the eleven filters'
 *  states, the three envelopes and gain reductions, and the meter states. Not the half-band lines, which only the
 *  output shows, nor the ratios, which each frame sets anew from its own input. */
inline std::vector<std::pair<std::string, double>> engineStates(const tarveloEngine& p)
{
  std::vector<std::pair<std::string, double>> states;
  const std::pair<const char*, const biquad*> filters[] = {
    {"lowBandFilter", &p.lowBandFilter}, {"midBandFilter", &p.midBandFilter}, {"highBandFilter", &p.highBandFilter},
    {"lowShelfL", &p.lowShelfL},         {"lowShelfR", &p.lowShelfR},         {"midPeakL", &p.midPeakL},
    {"midPeakR", &p.midPeakR},           {"highShelfL", &p.highShelfL},       {"highShelfR", &p.highShelfR},
    {"inputFilterL", &p.inputFilterL},   {"inputFilterR", &p.inputFilterR}};
  for (const auto& [name, f] : filters)
  {
    states.emplace_back(std::string(name) + ".z1", f->z1);
    states.emplace_back(std::string(name) + ".z2", f->z2);
  }
  const std::pair<const char*, const compressor*> comps[] = {
    {"lowComp", &p.lowComp}, {"midComp", &p.midComp}, {"highComp", &p.highComp}};
  for (const auto& [name, c] : comps)
  {
    states.emplace_back(std::string(name) + ".envelope", c->envelope);
    states.emplace_back(std::string(name) + ".gainReduction", c->gainReduction);
  }
  for (int b = 0; b < 3; ++b)
  {
    states.emplace_back("reductionDb[" + std::to_string(b) + "]", p.reductionDb[b]);
    states.emplace_back("meterStates[" + std::to_string(b) + "]", p.meterStates[b]);
  }
  return states;
}
