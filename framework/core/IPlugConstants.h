#pragma once

#include <cstdint>

namespace iplug
{
/** The audio sample type of the processing interface. */
using sample = double;

/** Where a parameter change comes from; handed to the three-argument OnParamChange. */
enum EParamSource
{
  kReset,
  kHost,
  kPresetRecall,
  kUI,
  kDelegate,
  kRecompile,
  kUnknown,
  kNumParamSources
};

/** Direction of a channel or bus. */
enum ERoute
{
  kInput = 0,
  kOutput = 1
};

/** Plug-in types of the configuration record. */
enum EIPlugPluginType
{
  kEffect = 0,
  kInstrument = 1,
  kMIDIEffect = 2
};

constexpr int kNoParameter = -1;

/** Channels the processing interface always hands over: main in L/R, side-chain L/R; out L/R. */
constexpr int kNumProcessInputs = 4;
constexpr int kNumProcessOutputs = 2;

/** A four-character code with its first character in the most significant byte. */
constexpr int32_t MakeFourCC(const char (&code)[5])
{
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                              static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

/** Packs major.minor.bugfix the way the configuration record carries a version. */
constexpr int32_t MakeVersion(int major, int minor, int bugfix)
{
  return static_cast<int32_t>((static_cast<uint32_t>(major) << 16) | ((static_cast<uint32_t>(minor) & 0xFF) << 8) |
                              (static_cast<uint32_t>(bugfix) & 0xFF));
}

} // namespace iplug
