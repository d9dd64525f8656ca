/*
 * Runs the module's description entry points against RecordingCollection and checks the exact
 * sequence of collection and descriptor calls, the properties and fields of each component, and
 * what happens when a host call fails. Failed checks inside the description are reported through
 * AAX_CHostServices. The fixture routes those reports to RecordingHostServices, which writes into
 * the same call log, so each report's place among the calls is visible. Failures are injected by
 * name through the collection's Failures map, and each test compares the result returned, the log
 * and the reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AAXDescription.h"
#include "AAXTestHost.h"
#include "IPlugAAX.h"

using aaxtest::RecordingCollection;
using aaxtest::RecordingComponent;
using aaxtest::RecordingHostServices;
using aaxtest::TestHost;

namespace
{
// The array reference accepts only four-character literals; a longer or shorter code does not
// compile.
constexpr AAX_CTypeID FourCC(const char (&code)[5]) { return static_cast<AAX_CTypeID>(iplug::MakeFourCC(code)); }

/** The host services receive the failed-check reports, entered into the collection's call log. */
class Description : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // services writes its reports into the collection's log, and the host offers those services.
    services.log = &collection.log;
    host.services = &services;
    // Set before any description call so that its checks can report. TearDown clears it, so no
    // later test reaches this fixture's destroyed host.
    AAX_CHostServices::Set(&host);
  }
  void TearDown() override { AAX_CHostServices::Set(nullptr); }

  RecordingCollection collection;
  RecordingHostServices services;
  TestHost host;
};

// The full call log of a successful description: one descriptor, two components, procedures 0 and
// 1, then the effect and the package calls.
const std::vector<std::string> kEffectCalls = {
  "NewDescriptor",
  "AddName Tarvelo",
  "AddPackageName Tarvelo",
  "AddCategory 2",
  "AddComponent",
  "AddComponent",
  "AddProcedure 0",
  "AddProcedure 1",
  "AddEffect com.corvantis.aax.Tarvelo",
  "SetManufacturerName Corvantis",
  "SetPackageVersion 65536",
};
} // namespace

TEST_F(Description, DescribesOneEffectInOrder)
{
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
  EXPECT_EQ(collection.log, kEffectCalls);
  EXPECT_TRUE(services.reports.empty());

  const auto* descriptor = collection.Descriptor();
  ASSERT_NE(descriptor, nullptr);
  EXPECT_EQ(descriptor->procedures.at(AAX_eProcPtrID_Create_EffectParameters), &iplug::IPlugAAX::Create);
  EXPECT_EQ(descriptor->procedures.at(AAX_eProcPtrID_Create_EffectGUI), &iplug::AAX_CEffectGUI_IPLUG::Create);
}

TEST_F(Description, MonoThenStereoEachWithSideChainAndTransport)
{
  ASSERT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
  const auto& components = collection.Descriptor()->components;
  ASSERT_EQ(components.size(), 2u);

  struct Expected
  {
    int32_t stemFormat;
    AAX_CTypeID native;
    AAX_CTypeID audioSuite;
  };
  const Expected expected[] = {
    {0x1, FourCC("IEF1"), FourCC("IEA1")},
    {0x10002, FourCC("IEF2"), FourCC("IEA2")},
  };
  for (size_t k = 0; k < components.size(); ++k)
  {
    SCOPED_TRACE("component " + std::to_string(k + 1));
    const RecordingComponent& c = *components[k];
    const std::map<int32_t, AAX_CPropertyValue> properties = {
      {AAX_eProperty_ManufacturerID, static_cast<int32_t>(FourCC("Crvn"))},
      {AAX_eProperty_ProductID, static_cast<int32_t>(FourCC("Trv1"))},
      {AAX_eProperty_PlugInID_Native, static_cast<int32_t>(expected[k].native)},
      {AAX_eProperty_PlugInID_AudioSuite, static_cast<int32_t>(expected[k].audioSuite)},
      {AAX_eProperty_InputStemFormat, expected[k].stemFormat},
      {AAX_eProperty_OutputStemFormat, expected[k].stemFormat},
      {AAX_eProperty_CanBypass, 1},
      {AAX_eProperty_LatencyContribution, 0},
      {AAX_eProperty_SupportsSideChainInput, 1},
      {AAX_eProperty_UsesTransport, 1},
    };
    // The whole map is compared, so an extra property fails the test just as a wrong one does.
    ASSERT_NE(c.procProperties, nullptr);
    EXPECT_EQ(c.procProperties->values, properties); // no hybrid formats (90, 91), nor 151 or 304
    EXPECT_EQ(c.proc, &iplug::AAX_CIPlugParameters::StaticRenderAudio);

    EXPECT_GE(c.audioIn, 0);
    EXPECT_GE(c.audioOut, 0);
    EXPECT_GE(c.bufferLength, 0);
    EXPECT_GE(c.sideChain, 0);
    EXPECT_GE(c.privateData, 0);
    // At least one pointer's worth of private data.
    EXPECT_GE(c.privateDataSize, static_cast<int32_t>(sizeof(void*)));
    ASSERT_EQ(c.midiNodes.size(), 1u) << "the transport node and no MIDI node";
    EXPECT_EQ(c.midiNodes[0].type, AAX_eMIDINodeType_Transport);
    EXPECT_EQ(c.midiNodes[0].name, "Transport");
    EXPECT_EQ(c.midiNodes[0].mask, 0xffffu);
    EXPECT_TRUE(c.meters.empty());
    EXPECT_TRUE(c.auxStems.empty());
  }
}

TEST_F(Description, ProductNameLinesAreTheNames)
{
  struct Case
  {
    const char* productName;
    std::vector<std::string> names;
  };
  // Names end at the first empty line: the third case gives only its first line, a leading newline
  // gives none, and a trailing newline adds nothing.
  const Case cases[] = {
    {"Tarvelo", {"Tarvelo"}},
    {"Tarvelo\nTrv", {"Tarvelo", "Trv"}},
    {"Tarvelo\n\nTrv", {"Tarvelo"}},
    {"\nTarvelo", {}},
    {"Tarvelo\n", {"Tarvelo"}},
    {"", {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.productName)));
    // A fresh collection per case keeps the logs apart.
    RecordingCollection fresh;
    EXPECT_EQ(DescribeEffect(&fresh, c.productName), AAX_SUCCESS);
    std::vector<std::string> nameCalls;
    for (const std::string& call : fresh.log)
    {
      // rfind with position 0 tests only for the prefix.
      if (call.rfind("AddName ", 0) == 0 || call.rfind("AddPackageName ", 0) == 0)
        nameCalls.push_back(call);
    }
    std::vector<std::string> expected;
    for (const std::string& name : c.names)
    {
      // Each name is expected as an AddName followed by an AddPackageName.
      expected.push_back("AddName " + name);
      expected.push_back("AddPackageName " + name);
    }
    EXPECT_EQ(nameCalls, expected);
  }
}

TEST_F(Description, NoDescriptorStopsAtOnce)
{
  collection.giveDescriptor = false;
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_ERROR_NULL_OBJECT);
  // Nothing follows the refused descriptor, and nothing is reported.
  EXPECT_EQ(collection.log, std::vector<std::string>{"NewDescriptor"});
  EXPECT_TRUE(services.reports.empty());
}

TEST_F(Description, FailedCategoryStillDescribesButEntersNoEffect)
{
  collection.failures["AddCategory"] = -20009;
  // The category failure is returned, but the description goes on.
  EXPECT_EQ(GetEffectDescriptions(&collection), -20009);

  // After each component, and after the procedures, a check reports. AddEffect, which always logs,
  // is never called, yet the package calls still run.
  const std::vector<std::string> expected = {
    "NewDescriptor",
    "AddName Tarvelo",
    "AddPackageName Tarvelo",
    "AddCategory 2",
    "AddComponent",
    "Report",
    "AddComponent",
    "Report",
    "AddProcedure 0",
    "AddProcedure 1",
    "Report",
    "SetManufacturerName Corvantis",
    "SetPackageVersion 65536",
  };
  EXPECT_EQ(collection.log, expected);
  ASSERT_EQ(services.reports.size(), 3u);
  for (const aaxtest::Report& report : services.reports)
  {
    EXPECT_EQ(report.note, "err == AAX_SUCCESS");
    EXPECT_EQ(report.flags, 1);
    EXPECT_NE(report.file.find("AAXDescription.cpp"), std::string::npos) << report.file;
    EXPECT_GT(report.line, 0);
  }
  // Equal lines show one check run twice, once per component.
  EXPECT_EQ(services.reports[0].line, services.reports[1].line) << "both from the check after a component";
  EXPECT_NE(services.reports[1].line, services.reports[2].line) << "the last from the check after the effect";
}

TEST_F(Description, FailedEffectIsReportedOnceAndReturned)
{
  collection.failures["AddEffect"] = -20001;
  EXPECT_EQ(GetEffectDescriptions(&collection), -20001);
  EXPECT_EQ(services.reports.size(), 1u);
  // The package calls still run after the failed effect.
  EXPECT_EQ(collection.log.back(), "SetPackageVersion 65536");
}

TEST_F(Description, ResultsOfPackageCallsAreIgnored)
{
  // None of these three failures changes the result, the log or the reports.
  collection.failures = {{"AddPackageName", -20001}, {"SetManufacturerName", -20001}, {"SetPackageVersion", -20001}};
  EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);
  EXPECT_EQ(collection.log, kEffectCalls);
  EXPECT_TRUE(services.reports.empty());
}

TEST_F(Description, FailingComponentCallRaisesTheResultError)
{
  // A failure in a component call is thrown as ResultError, carrying the result and the call's
  // name, rather than returned.
  collection.failures["AddSideChainIn"] = -20004;
  try
  {
    GetEffectDescriptions(&collection);
    FAIL() << "no exception";
  }
  catch (const AAX::Exception::ResultError& error)
  {
    EXPECT_EQ(error.Result(), -20004);
    EXPECT_NE(std::string(error.what()).find("AddSideChainIn"), std::string::npos) << error.what();
  }
  // Component calls write nothing to the log, so a log ending at the category shows that no
  // AddComponent was reached.
  EXPECT_EQ(collection.log.back(), "AddCategory 2") << "nothing is described after the failing call";
}

TEST(DescriptionWithoutHost, ReportsAreDroppedWithoutHostServices)
{
  // Without host services the reports go nowhere, yet the result is still returned and both
  // components are still added.
  AAX_CHostServices::Set(nullptr);
  RecordingCollection collection;
  collection.failures["AddCategory"] = -20009;
  EXPECT_EQ(GetEffectDescriptions(&collection), -20009);
  EXPECT_EQ(std::count(collection.log.begin(), collection.log.end(), "AddComponent"), 2);
}
