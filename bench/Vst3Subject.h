#pragma once

// Tarvelo as one side of the comparison: the built VST3 module through tarvelo-host's loader.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostObjects.h"
#include "PluginInstance.h"

namespace benchcompare
{
struct Vst3Subject
{
  std::unique_ptr<vst3host::PluginInstance> plugin;
  vst3host::ParameterChanges* changes = nullptr;
  std::vector<std::pair<Steinberg::Vst::ParamID, double>> initial;
  bool initialSent = false;
  std::vector<std::vector<double>> out;

  ~Vst3Subject()
  {
    if (changes)
      changes->release();
  }
};

/** Loads the module at `bundle`, sets the parameters given by title to plain values and prepares 64-bit stereo
 *  processing of `block` frames. Throws std::runtime_error or vst3host::Error. */
std::shared_ptr<Vst3Subject> makeTarvelo(const std::string& bundle, const std::vector<std::pair<std::string, double>>& params,
                                         int block);
} // namespace benchcompare
