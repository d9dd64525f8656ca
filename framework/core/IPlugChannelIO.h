#pragma once

#include <string>
#include <vector>

#include "IPlugConstants.h"

namespace iplug
{
/** One channel configuration of a channel-I/O string, e.g. "2.1-2": per direction, the channel count of each bus. */
struct IOConfig
{
  std::vector<int> inBuses;
  std::vector<int> outBuses;

  int NBuses(ERoute direction) const { return static_cast<int>(Buses(direction).size()); }
  int NChansOnBusSAFE(ERoute direction, int busIdx) const;
  int GetTotalNChannels(ERoute direction) const;
  const std::vector<int>& Buses(ERoute direction) const { return direction == kInput ? inBuses : outBuses; }
};

/** Parses configurations separated by spaces; each is "<in buses>-<out buses>", buses separated by ".".
 *  Returns the number of configurations; a malformed configuration is skipped. Totals are the maxima over all. */
int ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs, int& totalNInChans, int& totalNOutChans,
                      int& totalNInBuses, int& totalNOutBuses);

/** Whether a host arrangement (channels per bus, 0 for an inactive bus) matches one of the configurations.
 *  Trailing inactive buses count as absent, so a side-chain bus of 0 channels matches a configuration without one. */
bool MatchesIOConfig(const std::vector<IOConfig>& configs, const std::vector<int>& inBuses,
                     const std::vector<int>& outBuses);

} // namespace iplug
