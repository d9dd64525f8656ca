/*
 * Describes the effect to an AAX host. GetEffectDescriptions passes the product name to
 * DescribeEffect, which turns each line into a name, parses the configuration's channel-I/O string
 * and, for each configuration with a single input bus, fills a SetupInfo through FillSetupInfo and
 * StemFormatForChannels and hands it to StaticDescribe. The creation procedures for the parameters
 * and GUI objects are then registered. The descriptor is added to the collection only if every
 * step so far succeeded. Type IDs are taken in order from nativeTypeIDs and audioSuiteTypeIDs, so
 * their length caps how many configurations are described.
 */
#include "AAXDescription.h"

#include <iterator>
#include <string>
#include <vector>

#include "IPlugAAX.h"
#include "Tarvelo.h"

namespace
{
/** The name of the MIDI nodes: the product name and " Midi". It must outlive the description, which borrows it. */
const char* MidiNodeName()
{
  // A static, so the pointer handed to both MIDI name fields stays valid for the module's lifetime
  // rather than only for the call.
  static const std::string name = Tarvelo::MakeConfig().productName + " Midi";
  return name.c_str();
}
} // namespace

int32_t StemFormatForChannels(int side, int busIdx, const ChannelConfig& config)
{
  // Side 0 reads the input buses and any other value reads the outputs. Example: 2 channels give
  // AAX_eStemFormat_Stereo, while 11 or 12 fall to the default and give AAX_eStemFormat_None.
  switch (config.NChansOnBusSAFE(side == 0 ? iplug::kInput : iplug::kOutput, busIdx))
  {
    case 1: return AAX_eStemFormat_Mono;
    case 2: return AAX_eStemFormat_Stereo;
    case 3: return AAX_eStemFormat_LCR;
    case 4: return AAX_eStemFormat_Ambi_1_ACN;
    case 5: return AAX_eStemFormat_5_0;
    case 6: return AAX_eStemFormat_5_1;
    case 7: return AAX_eStemFormat_7_0_DTS;
    case 8: return AAX_eStemFormat_7_1_DTS;
    case 9: return AAX_eStemFormat_Ambi_2_ACN;
    case 10: return AAX_eStemFormat_7_1_2;
    case 16: return AAX_eStemFormat_Ambi_3_ACN;
    default: return AAX_eStemFormat_None;
  }
}

void FillSetupInfo(const ChannelConfig& config, AAX_CTypeID nativeTypeID, AAX_CTypeID audioSuiteTypeID,
                   iplug::SetupInfo& setupInfo)
{
  const iplug::Config plugConfig = Tarvelo::MakeConfig();

  setupInfo.mMainInputStemFormat = StemFormatForChannels(0, 0, config);
  setupInfo.mMainOutputStemFormat = StemFormatForChannels(1, 0, config);
  // Every output bus after the main one becomes an auxiliary output stem.
  setupInfo.mNumAuxOutputStems = config.NBuses(iplug::kOutput) - 1;
  setupInfo.mManufacturerCode = static_cast<AAX_CTypeID>(plugConfig.mfrID);
  setupInfo.mProductCode = static_cast<AAX_CTypeID>(plugConfig.uniqueID);
  setupInfo.mNativeTypeID = nativeTypeID;
  setupInfo.mAudioSuiteTypeID = audioSuiteTypeID;
  setupInfo.mBypassAllowed = true;
  setupInfo.mInputMIDIWanted = false;
  setupInfo.mInputMIDIName = MidiNodeName();
  setupInfo.mInputMIDIMask = 1;
  setupInfo.mOutputMIDIWanted = false;
  setupInfo.mOutputMIDIName = MidiNodeName();
  setupInfo.mOutputMIDIMask = 1;
  setupInfo.mTransportWanted = true;
  setupInfo.mLatencySamples = plugConfig.latency;
}

AAX_Result DescribeEffect(AAX_ICollection* collection, const char* productName)
{
  if (!collection)
    return AAX_ERROR_NULL_OBJECT;
  AAX_IEffectDescriptor* descriptor = collection->NewDescriptor();
  if (!descriptor)
    return AAX_ERROR_NULL_OBJECT;

  AAX_Result err = AAX_SUCCESS;

  // A null product name becomes empty, so no name is added. Example: "A\nB" adds A then B;
  // "A\n\nB" stops at the empty second line and adds only A.
  const std::string names = productName ? productName : "";
  for (size_t start = 0;;)
  {
    const size_t newline = names.find('\n', start);
    const std::string name = names.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
    if (name.empty())
      break;
    // Results are OR-ed together, so any nonzero result leaves err nonzero from here on.
    err |= descriptor->AddName(name.c_str());
    collection->AddPackageName(name.c_str());
    if (newline == std::string::npos)
      break;
    start = newline + 1;
  }

  err |= descriptor->AddCategory(AAX_ePlugInCategory_Dynamics);

  const iplug::Config plugConfig = Tarvelo::MakeConfig();
  std::vector<ChannelConfig> configs;
  int totalNInChans = 0, totalNOutChans = 0, maxNInBuses = 0, maxNOutBuses = 0;
  iplug::ParseChannelIOStr(plugConfig.channelIOStr.c_str(), configs, totalNInChans, totalNOutChans, maxNInBuses,
                           maxNOutBuses);

  // With a second input bus anywhere in the string, that bus is a side-chain: each configuration with the main
  // bus alone is described with a side-chain input, and those that list the second bus are not described.
  const bool sideChainBus = maxNInBuses > 1;
  size_t described = 0;
  for (const ChannelConfig& config : configs)
  {
    if (config.NBuses(iplug::kInput) != 1)
      continue;
    // Only as many configurations as there are type IDs are described; any later single-bus
    // configurations are dropped.
    if (described == std::size(nativeTypeIDs))
      break;
    iplug::SetupInfo setupInfo;
    FillSetupInfo(config, nativeTypeIDs[described], audioSuiteTypeIDs[described], setupInfo);
    setupInfo.mSideChainWanted = sideChainBus;
    err |= iplug::AAX_CIPlugParameters::StaticDescribe(descriptor, setupInfo);
    AAX_ASSERT(err == AAX_SUCCESS);
    ++described;
  }

  err |= descriptor->AddProcedure(&iplug::IPlugAAX::Create, AAX_eProcPtrID_Create_EffectParameters);
  err |= descriptor->AddProcedure(&iplug::AAX_CEffectGUI_IPLUG::Create, AAX_eProcPtrID_Create_EffectGUI);

  // The effect is added only when every earlier call succeeded; the manufacturer name and version
  // below are set either way.
  if (err == AAX_SUCCESS)
    err = collection->AddEffect(kAAXBundleID, descriptor);
  AAX_ASSERT(err == AAX_SUCCESS);

  collection->SetManufacturerName(plugConfig.mfrName.c_str());
  collection->SetPackageVersion(static_cast<uint32_t>(plugConfig.vendorVersion));
  return err;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection)
{
  return DescribeEffect(outCollection, Tarvelo::MakeConfig().productName.c_str());
}
