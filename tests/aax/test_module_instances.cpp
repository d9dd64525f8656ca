/*
 * Checks reference counting of instances made by the registered module's create procedure. A
 * successful QueryInterface adds a reference that either pointer can release, and a failed query
 * leaves a null output. The module reports it can unload only once every reference is gone. A
 * second test makes and destroys pairs of instances over several rounds to show their values and
 * saved state stay separate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AAXModule.h"

using aaxtest::AAXModule;
using aaxtest::Effect;
using aaxtest::RegisteredModule;

using ModuleInstances = RegisteredModule;

TEST_F(ModuleInstances, ReferencesAreCountedAcrossInterfaces)
{
  IACFUnknown* unknown = create();
  ASSERT_NE(unknown, nullptr);
  void* asUnknown = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IACFUnknown, &asUnknown), ACF_OK);
  EXPECT_EQ(asUnknown, unknown);
  // Prefilled with a non-null pointer so the check below proves a failed query clears the output.
  void* other = &host;
  EXPECT_EQ(unknown->QueryInterface(IID_AAX_ICollection, &other), ACF_E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_IACFUnknown, nullptr), ACF_E_POINTER);

  // Returns 1 because the query added a reference, so the first pointer still holds one.
  EXPECT_EQ(static_cast<IACFUnknown*>(asUnknown)->Release(), 1u);
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_FALSE);
  EXPECT_EQ(unknown->Release(), 0u);
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_OK);
}

TEST_F(ModuleInstances, InstancesMadeReleasedAndMadeAgainAreIndependent)
{
  for (int round = 0; round < 3; ++round)
  {
    Effect a(create), b(create);
    ASSERT_TRUE(a.initialized && b.initialized);
    EXPECT_EQ(a->UpdateParameterNormalizedValue("1", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    double va = 0.0, vb = 0.0;
    a->GetParameterNormalizedValue("1", &va);
    b->GetParameterNormalizedValue("1", &vb);
    EXPECT_EQ(va, 1.0);
    EXPECT_NE(vb, 1.0);
    EXPECT_NE(a.Chunk(), b.Chunk());
  }
  EXPECT_EQ(AAXModule::Get().canUnloadNow(&host), ACF_OK);
}
