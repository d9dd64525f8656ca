#pragma once

#include <cstdint>

#include "AAX_CIPlugParameters.h"
#include "IPlugChannelIO.h"
#include "IPlugConstants.h"

/** One configuration of the channel-I/O string: its input and output buses, each with its channel count. */
using ChannelConfig = iplug::IOConfig;

/** The type IDs of the described configurations: the k-th configuration (from 1) takes the k-th entry. */
inline constexpr AAX_CTypeID nativeTypeIDs[] = {
  static_cast<AAX_CTypeID>(iplug::MakeFourCC("IEF1")),
  static_cast<AAX_CTypeID>(iplug::MakeFourCC("IEF2")),
};
inline constexpr AAX_CTypeID audioSuiteTypeIDs[] = {
  static_cast<AAX_CTypeID>(iplug::MakeFourCC("IEA1")),
  static_cast<AAX_CTypeID>(iplug::MakeFourCC("IEA2")),
};

/** The effect's identifier in the host's plug-in list. */
inline constexpr const char* kAAXBundleID = "com.corvantis.aax.Tarvelo";

/** The stem format of bus `busIdx` on `side` (0 input, 1 output) of `config`; AAX_eStemFormat_None for a
 *  channel count that no stem format has. */
int32_t StemFormatForChannels(int side, int busIdx, const ChannelConfig& config);

/** Fills every field that a described configuration sets, all but mSideChainWanted. */
void FillSetupInfo(const ChannelConfig& config, AAX_CTypeID nativeTypeID, AAX_CTypeID audioSuiteTypeID,
                   iplug::SetupInfo& setupInfo);

/** GetEffectDescriptions with the product name given: each of its lines, up to the first empty one, is a name of
 *  the effect and of the package. */
AAX_Result DescribeEffect(AAX_ICollection* collection, const char* productName);
