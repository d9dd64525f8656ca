/*
 * Drives the module's exported entry points as a host would, with a recording collection and
 * recording host services that log every call and report. The fixture starts the module in SetUp
 * and shuts it down in TearDown, so each test runs between the two. TearDown then checks that the
 * services were handed back. Tests cover the unimplemented exports, a successful registration, a
 * description that fails at a chosen step, and hosts with missing pointers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "AAXModule.h"

using aaxtest::AAXModule;
using aaxtest::RecordingCollection;
using aaxtest::RecordingHostServices;
using aaxtest::TestHost;

namespace
{
/** A host that has loaded and started the module but not registered it yet. */
class ModuleHost : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_NE(module.handle, nullptr) << dlerror();
    host.collection = &collection;
    host.services = &services;
    ASSERT_EQ(module.startup(&host), ACF_OK);
  }
  void TearDown() override
  {
    EXPECT_EQ(module.shutdown(&host), ACF_OK);
    EXPECT_EQ(services.refs, 0) << "shut-down gives the host services back";
  }

  // Clears definition first so each test can tell whether registerPlugin wrote to it.
  ACFRESULT Register()
  {
    definition = nullptr;
    return module.registerPlugin(&host, &definition);
  }

  AAXModule& module = AAXModule::Get();
  RecordingCollection collection;
  RecordingHostServices services;
  TestHost host;
  IACFPluginDefinition* definition = nullptr;
};
} // namespace

TEST_F(ModuleHost, ExportsAnswerAsAHostExpects)
{
  ASSERT_NE(module.registerComponent, nullptr);
  ASSERT_NE(module.getClassFactory, nullptr);
  ASSERT_NE(module.canUnloadNow, nullptr);
  ASSERT_NE(module.getSDKVersion, nullptr);

  acfUInt64 version = 0;
  EXPECT_EQ(module.getSDKVersion(&version), ACF_OK);
  EXPECT_NE(version, 0u);
  EXPECT_EQ(module.getSDKVersion(nullptr), ACF_E_POINTER);

  // Outputs are prefilled with non-null pointers so the checks prove the unimplemented exports
  // clear them.
  IACFComponentDefinition* component = reinterpret_cast<IACFComponentDefinition*>(&host);
  EXPECT_EQ(module.registerComponent(&host, 0, &component), ACF_E_NOTIMPL);
  EXPECT_EQ(component, nullptr);
  void* factory = &host;
  EXPECT_EQ(module.getClassFactory(&host, IID_IACFUnknown, IID_IACFUnknown, &factory), ACF_E_NOTIMPL);
  EXPECT_EQ(factory, nullptr);
  EXPECT_EQ(module.canUnloadNow(&host), ACF_OK);
  EXPECT_EQ(services.refs, 1) << "start-up keeps the host services";
}

TEST_F(ModuleHost, RegistrationHandsBackTheDescribedDefinition)
{
  ASSERT_EQ(Register(), ACF_OK);
  // The definition handed back is the host's own collection object, not a new one.
  EXPECT_EQ(definition, static_cast<IACFPluginDefinition*>(&collection));
  EXPECT_EQ(collection.refs, 1) << "the host holds the definition's one reference";
  definition->Release();
  ASSERT_NE(collection.Descriptor(), nullptr);
  EXPECT_EQ(collection.Descriptor()->components.size(), 2u);
  EXPECT_EQ(std::count(collection.log.begin(), collection.log.end(), "AddEffect com.corvantis.aax.Tarvelo"), 1);
  EXPECT_TRUE(services.traces.empty());
  EXPECT_TRUE(services.reports.empty());
}

TEST_F(ModuleHost, NonZeroDescriptionResultIsLoggedAndReturned)
{
  // Makes the recording collection return this result from its AddCategory call, so describing
  // fails partway.
  collection.failures["AddCategory"] = -20009;
  EXPECT_EQ(Register(), -20009);
  EXPECT_EQ(definition, nullptr);
  EXPECT_EQ(collection.refs, 0);
  ASSERT_EQ(services.traces.size(), 1u);
  EXPECT_EQ(services.traces[0], "AAXRegisterPlugin exception caught: GetEffectDescriptions failed with -20009");
  // The reports counted here arrive through the services that startup stored, not through anything
  // passed to registerPlugin.
  EXPECT_EQ(services.reports.size(), 3u) << "the failed checks reach the services given at start-up";
}

TEST_F(ModuleHost, ExceptionOfTheDescribeFunctionIsCaughtLoggedAndReturned)
{
  collection.failures["AddAudioIn"] = -20004;
  EXPECT_EQ(Register(), -20004);
  EXPECT_EQ(definition, nullptr);
  EXPECT_EQ(collection.refs, 0);
  ASSERT_EQ(services.traces.size(), 1u);
  EXPECT_EQ(services.traces[0], "AAXRegisterPlugin exception caught: AddAudioIn failed with -20004");
  // The failure stops the description before the effect is added, so no AddEffect call is logged.
  EXPECT_EQ(std::count(collection.log.begin(), collection.log.end(), "AddEffect com.corvantis.aax.Tarvelo"), 0);
}

TEST_F(ModuleHost, HostWithoutCollectionOrPointersIsRefused)
{
  host.collection = nullptr;
  // Without a collection to describe into, registration refuses before calling anything, which the
  // empty log at the end confirms.
  EXPECT_EQ(Register(), ACF_E_NOINTERFACE);
  EXPECT_EQ(definition, nullptr);
  EXPECT_EQ(module.registerPlugin(nullptr, &definition), ACF_E_POINTER);
  EXPECT_EQ(module.registerPlugin(&host, nullptr), ACF_E_POINTER);
  EXPECT_TRUE(collection.log.empty());
}
