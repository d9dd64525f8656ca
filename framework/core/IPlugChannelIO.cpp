/*
 * Turns a channel-I/O string into a list of IOConfig entries, each holding per-bus channel counts
 * for input and output. It also compares a host's bus arrangement against that list.
 * ParseChannelIOStr splits on whitespace, then on the single dash, then on dots through ParseSide.
 * MatchesIOConfig trims trailing zero buses from the host side before an exact comparison.
 */
#include "IPlugChannelIO.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace iplug
{
int IOConfig::NChansOnBusSAFE(ERoute direction, int busIdx) const
{
  const auto& buses = Buses(direction);
  // A bus index outside the list counts as 0 channels.
  return busIdx >= 0 && busIdx < static_cast<int>(buses.size()) ? buses[static_cast<size_t>(busIdx)] : 0;
}

int IOConfig::GetTotalNChannels(ERoute direction) const
{
  int total = 0;
  for (int n : Buses(direction))
    total += n;
  return total;
}

namespace
{
bool ParseSide(const std::string& side, std::vector<int>& buses)
{
  if (side.empty())
    return false;
  std::string token;
  std::stringstream stream(side);
  while (std::getline(stream, token, '.'))
  {
    // Only tokens of one to three digits pass, so stoi cannot overflow; "2..1" fails on its empty
    // token.
    if (token.empty() || token.size() > 3 ||
        !std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
      return false;
    buses.push_back(std::stoi(token));
  }
  // getline yields no empty token after a final dot, so without this check "2." would parse as
  // "2".
  return side.back() != '.';
}

std::vector<int> WithoutTrailingInactive(std::vector<int> buses)
{
  while (!buses.empty() && buses.back() == 0)
    buses.pop_back();
  return buses;
}
} // namespace

int ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs, int& totalNInChans, int& totalNOutChans,
                      int& totalNInBuses, int& totalNOutBuses)
{
  configs.clear();
  totalNInChans = totalNOutChans = totalNInBuses = totalNOutBuses = 0;
  if (!str)
    return 0;

  std::stringstream stream(str);
  std::string item;
  while (stream >> item)
  {
    const auto dash = item.find('-');
    // Items with no dash or more than one are skipped.
    if (dash == std::string::npos || item.find('-', dash + 1) != std::string::npos)
      continue;
    IOConfig config;
    if (!ParseSide(item.substr(0, dash), config.inBuses) || !ParseSide(item.substr(dash + 1), config.outBuses))
      continue;
    // For "1-1 2.1-2" this gives two configurations, 3 input channels, 2 output channels, 2 input
    // buses and 1 output bus.
    totalNInChans = std::max(totalNInChans, config.GetTotalNChannels(kInput));
    totalNOutChans = std::max(totalNOutChans, config.GetTotalNChannels(kOutput));
    totalNInBuses = std::max(totalNInBuses, config.NBuses(kInput));
    totalNOutBuses = std::max(totalNOutBuses, config.NBuses(kOutput));
    configs.push_back(std::move(config));
  }
  return static_cast<int>(configs.size());
}

bool MatchesIOConfig(const std::vector<IOConfig>& configs, const std::vector<int>& inBuses,
                     const std::vector<int>& outBuses)
{
  const auto in = WithoutTrailingInactive(inBuses);
  const auto out = WithoutTrailingInactive(outBuses);
  return std::any_of(configs.begin(), configs.end(),
                     [&](const IOConfig& c) { return c.inBuses == in && c.outBuses == out; });
}

} // namespace iplug
