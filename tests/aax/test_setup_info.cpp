/*
 * Tests the helpers that turn a channel configuration into AAX setup data, and the description
 * step that turns setup data into a component. StemFormatForChannels and FillSetupInfo are called
 * directly. The Describe fixture runs StaticDescribe on a recording descriptor with recording host
 * services installed. Failed checks there appear as reports, and failing descriptor calls surface
 * as thrown result errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AAXDescription.h"
#include "AAXTestHost.h"

using aaxtest::RecordingCollection;
using aaxtest::RecordingComponent;
using aaxtest::RecordingDescriptor;
using aaxtest::RecordingHostServices;
using aaxtest::TestHost;

namespace
{
// Builds a configuration from per-bus channel counts, inputs first, then outputs.
ChannelConfig Config(std::vector<int> in, std::vector<int> out)
{
  ChannelConfig config;
  config.inBuses = std::move(in);
  config.outBuses = std::move(out);
  return config;
}
} // namespace

TEST(StemFormatForChannels, MapsEveryChannelCount)
{
  const int32_t none = static_cast<int32_t>(0xFF9C0000u);
  // Indexed by channel count 0 to 17, and counts without a format map to none.
  const int32_t expected[] = {none,    0x1,      0x10002, 0x20003, 0xE0004, 0x50005, 0x60006, 0xB0007, 0xC0008,
                              0x120009, 0xD000A, none,    none,    none,    none,    none,    0x130010, none};
  for (int channels = 0; channels <= 17; ++channels)
  {
    SCOPED_TRACE(channels);
    // The first argument picks the input buses (0) or output buses (1), and both must map each
    // count the same way.
    EXPECT_EQ(StemFormatForChannels(0, 0, Config({channels}, {1})), expected[channels]);
    EXPECT_EQ(StemFormatForChannels(1, 0, Config({1}, {channels})), expected[channels]);
  }
  // A negative count maps like an unsupported one.
  EXPECT_EQ(StemFormatForChannels(0, 0, Config({-2}, {1})), none);
  EXPECT_EQ(StemFormatForChannels(0, 1, Config({2, 1}, {2})), 0x1) << "the bus asked for, not bus 0";
}

TEST(FillSetupInfo, SetsTheDescribedFieldsAndLeavesTheRest)
{
  iplug::SetupInfo info;
  // The type IDs are distinct bit patterns, so swapping the native and AudioSuite IDs would show.
  FillSetupInfo(Config({2}, {2}), 0x11111111, 0x22222222, info);

  EXPECT_EQ(info.mMainInputStemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(info.mMainOutputStemFormat, AAX_eStemFormat_Stereo);
  EXPECT_EQ(info.mNumAuxOutputStems, 0);
  EXPECT_EQ(info.mManufacturerCode, static_cast<AAX_CTypeID>(iplug::MakeFourCC("Crvn")));
  EXPECT_EQ(info.mProductCode, static_cast<AAX_CTypeID>(iplug::MakeFourCC("Trv1")));
  EXPECT_EQ(info.mNativeTypeID, 0x11111111u);
  EXPECT_EQ(info.mAudioSuiteTypeID, 0x22222222u);
  EXPECT_TRUE(info.mBypassAllowed);
  EXPECT_FALSE(info.mInputMIDIWanted);
  EXPECT_STREQ(info.mInputMIDIName, "Tarvelo Midi");
  EXPECT_EQ(info.mInputMIDIMask, 1u);
  EXPECT_FALSE(info.mOutputMIDIWanted);
  EXPECT_STREQ(info.mOutputMIDIName, "Tarvelo Midi");
  EXPECT_EQ(info.mOutputMIDIMask, 1u);
  EXPECT_TRUE(info.mTransportWanted);
  EXPECT_EQ(info.mLatencySamples, 0);

  EXPECT_FALSE(info.mSideChainWanted) << "set by the description, not here";
  // From here on, fields keep what a default SetupInfo holds.
  EXPECT_FALSE(info.mGlobalMIDIWanted);
  EXPECT_STREQ(info.mGlobalMIDIName, "GlobalMIDI");
  EXPECT_EQ(info.mGlobalMIDIMask, 0xffffu);
  EXPECT_STREQ(info.mTransportName, "Transport");
  EXPECT_EQ(info.mMeterCount, 0);
  EXPECT_EQ(info.mHybridInputStemFormat, AAX_eStemFormat_None);
  EXPECT_EQ(info.mHybridOutputStemFormat, AAX_eStemFormat_None);
  EXPECT_FALSE(info.mProperty151Flag);
  EXPECT_TRUE(info.mProperty304Flag);

  // Reusing info checks that the aux count is recomputed: three output buses give two aux stems.
  FillSetupInfo(Config({1}, {1, 2, 2}), 0, 0, info);
  EXPECT_EQ(info.mNumAuxOutputStems, 2) << "every output bus after the main one is an aux stem";
}

/** StaticDescribe on a descriptor of our own, with the host services listening. */
class Describe : public ::testing::Test
{
protected:
  void SetUp() override
  {
    host.services = &services;
    // Installs the host globally so StaticDescribe's checks report to the recording services;
    // TearDown removes it so no other test sees it.
    AAX_CHostServices::Set(&host);
  }
  void TearDown() override { AAX_CHostServices::Set(nullptr); }

  const RecordingComponent& DescribeOne(const iplug::SetupInfo& info)
  {
    EXPECT_EQ(iplug::AAX_CIPlugParameters::StaticDescribe(&descriptor, info), AAX_SUCCESS);
    EXPECT_EQ(descriptor.components.size(), 1u);
    // made holds every component the descriptor created, and the last one is the one just added.
    return *descriptor.made.back();
  }

  std::vector<std::string> notes() const
  {
    std::vector<std::string> out;
    for (const auto& r : services.reports)
      out.push_back(r.note);
    return out;
  }

  std::vector<std::string> log;
  aaxtest::Failures failures;
  // The descriptor logs into log and looks up failures by call name, so a test makes a call fail
  // by changing failures.
  RecordingDescriptor descriptor{log, failures};
  RecordingHostServices services;
  TestHost host;
};

TEST_F(Describe, RecordAtItsLimitsIsDescribedWhole)
{
  static const AAX_CTypeID meters[] = {1, 2, 3};
  iplug::SetupInfo info;
  // Every count is at its maximum, hybrid formats are set on both sides, and both property flags
  // are flipped from their defaults.
  info.mNumAdditionalInputMIDINodes = iplug::kMaxAdditionalMIDINodes;
  info.mNumAuxOutputStems = iplug::kMaxAuxOutputStems;
  info.mMeterCount = 3;
  info.mMeterIDList = meters;
  info.mHybridInputStemFormat = AAX_eStemFormat_Stereo;
  info.mHybridOutputStemFormat = AAX_eStemFormat_Stereo;
  info.mProperty151Flag = true;
  info.mProperty304Flag = false;

  const RecordingComponent& c = DescribeOne(info);
  EXPECT_TRUE(services.reports.empty());
  EXPECT_EQ(c.midiNodes.size(), 15u);
  EXPECT_EQ(c.auxStems.size(), 32u);
  EXPECT_EQ(c.meters, std::vector<AAX_CTypeID>(meters, meters + 3));
  const auto& p = c.procProperties->values;
  EXPECT_EQ(p.at(AAX_eProperty_HybridInputStemFormat), AAX_eStemFormat_Stereo);
  EXPECT_EQ(p.at(AAX_eProperty_HybridOutputStemFormat), AAX_eStemFormat_Stereo);
  EXPECT_EQ(p.at(AAX_eProperty_151), 1);
  EXPECT_EQ(p.at(AAX_eProperty_304), 0);
  EXPECT_EQ(p.count(AAX_eProperty_PlugInID_AudioSuite), 0u) << "an AudioSuite ID of 'none' is left out";
  // -1 means no side-chain input was added, since mSideChainWanted stays false.
  EXPECT_EQ(c.sideChain, -1);
  EXPECT_EQ(p.count(AAX_eProperty_SupportsSideChainInput), 0u);
}

TEST_F(Describe, RecordBeyondItsLimitsIsReportedAndClipped)
{
  iplug::SetupInfo info;
  // One over each limit, and a hybrid input without a hybrid output.
  info.mNumAdditionalInputMIDINodes = iplug::kMaxAdditionalMIDINodes + 1;
  info.mNumAuxOutputStems = iplug::kMaxAuxOutputStems + 1;
  info.mHybridInputStemFormat = AAX_eStemFormat_Stereo;

  const RecordingComponent& c = DescribeOne(info);
  const std::vector<std::string> expected = {
    "setupInfo.mNumAdditionalInputMIDINodes <= kMaxAdditionalMIDINodes",
    "setupInfo.mNumAuxOutputStems <= kMaxAuxOutputStems",
    "(AAX_eStemFormat_None != setupInfo.mHybridInputStemFormat) == "
    "(AAX_eStemFormat_None != setupInfo.mHybridOutputStemFormat)",
  };
  // Each failed check is reported with its condition text, in the order checked.
  EXPECT_EQ(notes(), expected);
  // Counts beyond the limits are cut to the limits rather than refused.
  EXPECT_EQ(c.midiNodes.size(), 15u);
  EXPECT_EQ(c.auxStems.size(), 32u);
}

TEST_F(Describe, EveryFailingCallRaisesItsResult)
{
  for (const char* call : {"NewComponentDescriptor", "AddAudioIn", "AddAudioOut", "AddAudioBufferLength",
                           "AddSideChainIn", "AddMIDINode", "AddPrivateData", "NewPropertyMap", "AddProperty",
                           "AddProcessProc_Native", "AddComponent"})
  {
    SCOPED_TRACE(call);
    // Only the call under test fails; the rest of the descriptor works.
    failures = {{call, -20009}};
    iplug::SetupInfo info;
    // Side-chain and transport are wanted so those parts of the description run too.
    info.mSideChainWanted = true;
    info.mTransportWanted = true;
    const size_t before = descriptor.components.size();
    try
    {
      iplug::AAX_CIPlugParameters::StaticDescribe(&descriptor, info);
      ADD_FAILURE() << "no exception";
    }
    catch (const AAX::Exception::ResultError& error)
    {
      // The two factory calls yield no object when they fail, which surfaces as
      // AAX_ERROR_NULL_OBJECT rather than the injected result.
      const AAX_Result expected =
        std::string(call) == "NewComponentDescriptor" || std::string(call) == "NewPropertyMap" ? AAX_ERROR_NULL_OBJECT
                                                                                               : -20009;
      EXPECT_EQ(error.Result(), expected);
    }
    // The component count grows by one only when AddComponent itself is the failing call.
    EXPECT_EQ(descriptor.components.size(), before + (std::string(call) == "AddComponent" ? 1 : 0));
  }
}
