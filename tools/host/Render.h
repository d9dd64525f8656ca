#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Automation.h"
#include "PluginInstance.h"

namespace vst3host
{
/** Planar audio in double precision. */
struct AudioBuffer
{
  double sampleRate = 0.0;
  std::vector<std::vector<double>> channels;

  int channelCount() const { return static_cast<int>(channels.size()); }
  int64_t frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels.front().size()); }
};

struct RenderOptions
{
  int blockSize = 512;
  int precision = 64;
  /** Values that hold from the first sample on (delivered at offset 0 of the first block). */
  std::vector<AutomationPoint> initial;
  /** Changes at absolute frames, in time order; those past the end are not delivered. */
  std::vector<AutomationPoint> automation;
  /** Called after each block with the frames done so far and the total. */
  std::function<void(int64_t, int64_t)> progress;
};

/** Runs `input` (and the side-chain, if any) through the plug-in block by block, delivering each change in the
 *  block that contains its frame at its offset within that block; the result has the input's length and the
 *  plug-in's output channels. Between blocks the host's run loop is served, as a host's user-interface thread
 *  would. Throws Error when the plug-in cannot be set up or refuses a block. */
AudioBuffer render(PluginInstance& plugin, const AudioBuffer& input, const AudioBuffer* sidechain,
                   const RenderOptions& options);

} // namespace vst3host
