#pragma once

#include <cstdint>
#include <string>

namespace iplug
{
/** The configuration record a plug-in hands to its per-format base. */
struct Config
{
  int nParams = 0;
  int nPresets = 1;
  std::string channelIOStr;
  std::string pluginName;
  std::string productName;
  std::string mfrName;
  int32_t vendorVersion = 0;
  int32_t uniqueID = 0;
  int32_t mfrID = 0;
  int latency = 0;
  bool plugDoesMidiIn = false;
  bool plugDoesMidiOut = false;
  bool plugDoesMPE = false;
  bool plugDoesChunks = true;
  int plugType = 0;
  bool plugHasUI = false;
  int plugWidth = 0;
  int plugHeight = 0;
  int plugMinWidth = 0;
  int plugMaxWidth = 0;
  int plugMinHeight = 0;
  int plugMaxHeight = 0;
  bool plugHostResize = false;
  std::string bundleID;
};

/** Per-instance data an entry point passes to the plug-in constructor; the VST3 build carries nothing. */
struct InstanceInfo
{
  void* formatData = nullptr;
};

} // namespace iplug
