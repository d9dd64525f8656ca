/*
 * Loads the plug-in module with dlopen once per test program and resolves its seven ACF entry
 * points, then builds three helpers on top of it. RegisteredModule starts the module with a
 * TestHost wired to a recording collection and services, registers it, and keeps procedure 0 of
 * the recorded description. Effect turns that procedure's object into an initialised
 * effect-parameters interface, then uninitialises and releases it on destruction. Renderer lays
 * out one instance's context as a table of pointers indexed by the component's field indices, and
 * calls the recorded process procedure on it.
 */
#pragma once

// The built Tarvelo.aaxplugin, loaded as a host loads it, and one registration through its exports.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "AAXTestHost.h"
#include "IPlugConstants.h"

namespace aaxtest
{
struct AAXModule
{
  using RegisterPlugin = ACFRESULT(ACFMETHODCALLTYPE*)(IACFUnknown*, IACFPluginDefinition**);
  using RegisterComponent = ACFRESULT(ACFMETHODCALLTYPE*)(IACFUnknown*, acfUInt32, IACFComponentDefinition**);
  using GetClassFactory = ACFRESULT(ACFMETHODCALLTYPE*)(IACFUnknown*, const acfCLSID&, const acfIID&, void**);
  using WithHost = ACFRESULT(ACFMETHODCALLTYPE*)(IACFUnknown*);
  using GetSDKVersion = ACFRESULT(ACFMETHODCALLTYPE*)(acfUInt64*);

  /** Loaded once for the whole test program, as a host keeps a module while it uses it. */
  static AAXModule& Get()
  {
    // A function-local static, built on the first call and shared by every test. Nothing here
    // calls dlclose, so the module stays mapped until the process exits.
    static AAXModule module;
    return module;
  }

  void* handle = nullptr;
  RegisterPlugin registerPlugin = nullptr;
  RegisterComponent registerComponent = nullptr;
  GetClassFactory getClassFactory = nullptr;
  WithHost canUnloadNow = nullptr;
  WithHost startup = nullptr;
  WithHost shutdown = nullptr;
  GetSDKVersion getSDKVersion = nullptr;

private:
  AAXModule()
  {
    // RTLD_NOW resolves every undefined symbol now, so a missing import fails here rather than in
    // the middle of a test. On failure every pointer stays null, and the fixture's assertion
    // prints dlerror().
    handle = dlopen(TARVELO_AAX_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
      return;
    // dlsym yields null for an export the module lacks.
    registerPlugin = reinterpret_cast<RegisterPlugin>(dlsym(handle, "ACFRegisterPlugin"));
    registerComponent = reinterpret_cast<RegisterComponent>(dlsym(handle, "ACFRegisterComponent"));
    getClassFactory = reinterpret_cast<GetClassFactory>(dlsym(handle, "ACFGetClassFactory"));
    canUnloadNow = reinterpret_cast<WithHost>(dlsym(handle, "ACFCanUnloadNow"));
    startup = reinterpret_cast<WithHost>(dlsym(handle, "ACFStartup"));
    shutdown = reinterpret_cast<WithHost>(dlsym(handle, "ACFShutdown"));
    getSDKVersion = reinterpret_cast<GetSDKVersion>(dlsym(handle, "ACFGetSDKVersion"));
  }
};

/** A host that has started the module and registered it: the description is in `collection`. */
class RegisteredModule : public ::testing::Test
{
protected:
  // The host is wired to the collection and services before start-up, so the module can query
  // either from its first call. Registration must hand back the collection itself as the plug-in
  // definition.
  void SetUp() override
  {
    AAXModule& module = AAXModule::Get();
    ASSERT_NE(module.handle, nullptr) << dlerror();
    ASSERT_NE(module.registerPlugin, nullptr);
    host.collection = &collection;
    host.services = &services;
    ASSERT_EQ(module.startup(&host), ACF_OK);
    IACFPluginDefinition* definition = nullptr;
    ASSERT_EQ(module.registerPlugin(&host, &definition), ACF_OK);
    ASSERT_EQ(definition, static_cast<IACFPluginDefinition*>(&collection));
    // Drops the reference that came back with the definition; the collection only counts
    // references and never deletes.
    definition->Release();
    ASSERT_NE(collection.Descriptor(), nullptr);
    // .at throws std::out_of_range if the description added no procedure 0.
    create = collection.Descriptor()->procedures.at(AAX_eProcPtrID_Create_EffectParameters);
    ASSERT_NE(create, nullptr);
  }
  // Shuts the module down with the same host it was started with, once per test.
  void TearDown() override { AAXModule::Get().shutdown(&host); }

  /** The k-th described component (0: mono, 1: stereo). */
  const RecordingComponent& Component(size_t k) const { return *collection.Descriptor()->components.at(k); }

  // Declared before host, which keeps raw pointers to both.
  RecordingCollection collection;
  RecordingHostServices services;
  TestHost host;
  AAXCreateObjectProc create = nullptr;
};

/** An effect-parameters object from procedure 0, held by one reference, initialised with its controller. */
class Effect
{
public:
  Effect(AAXCreateObjectProc create, double sampleRate = 48000.0, int32_t stemFormat = AAX_eStemFormat_Stereo)
  : controller(sampleRate, stemFormat)
  {
    // The query adds its own reference and the creation reference is then released, so effect is
    // left as the only holder. If create returns null or the query fails, effect stays null and
    // initialized stays false, so operator-> then yields null.
    IACFUnknown* unknown = create();
    if (!unknown)
      return;
    void* queried = nullptr;
    if (unknown->QueryInterface(IID_AAX_IACFEffectParameters, &queried) == ACF_OK)
      effect = static_cast<AAX_IACFEffectParameters*>(queried);
    unknown->Release();
    if (effect)
      initialized = effect->Initialize(&controller) == AAX_SUCCESS;
  }
  ~Effect()
  {
    if (effect)
    {
      effect->Uninitialize();
      effect->Release();
    }
  }
  // Copies are deleted because the destructor releases effect; two copies would release it twice.
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  AAX_IACFEffectParameters* operator->() const { return effect; }
  AAX_IACFEffectParameters& operator*() const { return *effect; }

  std::vector<unsigned char> Chunk() const
  {
    // A 1024-byte data area; a failed GetChunk gives an empty vector.
    ChunkRecord chunk(1024);
    return effect->GetChunk(ChunkID(), &chunk.record) == AAX_SUCCESS ? chunk.Bytes() : std::vector<unsigned char>{};
  }

  static AAX_CTypeID ChunkID() { return static_cast<AAX_CTypeID>(iplug::MakeFourCC("Trv1")); }

  TestController controller;
  AAX_IACFEffectParameters* effect = nullptr;
  bool initialized = false;
};

/** The host's side of one instance's render context, laid out by the fields the component described. */
using Block = std::array<std::vector<float>, 2>;

class Renderer
{
public:
  // mPrivateData is counted in pointers and rounded up by one, so the field's bytes always fit.
  // For example, 12 bytes on a 64-bit build gets 12/8+1 = 2 pointers, which is 16 bytes;
  // ResetFieldData then fills them.
  Renderer(const RecordingComponent& component, AAX_IACFEffectParameters& effect)
  : mSlots(64, nullptr), mPrivateData(static_cast<size_t>(component.privateDataSize) / sizeof(void*) + 1), mProc(component.proc)
  {
    EXPECT_EQ(effect.ResetFieldData(component.privateData, mPrivateData.data(),
                                    static_cast<uint32_t>(component.privateDataSize)),
              AAX_SUCCESS);
    // Slots are indexed by the field indices the component described. A field left at -1 casts to
    // a huge size_t and .at throws, as does any index of 64 or more.
    mSlots.at(static_cast<size_t>(component.privateData)) = mPrivateData.data();
    mSlots.at(static_cast<size_t>(component.audioIn)) = mIns.data();
    mSlots.at(static_cast<size_t>(component.audioOut)) = mOuts.data();
    mSlots.at(static_cast<size_t>(component.bufferLength)) = &mFrames;
    mSlots.at(static_cast<size_t>(component.sideChain)) = &mSideChainIdx;
  }

  /** `inputs` is the host's input array (main channels, then the side-chain); `sideChainIdx` 0 for none. */
  Block Run(std::vector<const float*> inputs, int nOut, int n, int sideChainIdx, int offset = 0)
  {
    // Cleared on each run so the inputs of an earlier, wider run don't linger; at most eight
    // inputs fit.
    std::fill(mIns.begin(), mIns.end(), nullptr);
    for (size_t c = 0; c < inputs.size(); ++c)
      mIns[c] = inputs[c] ? const_cast<float*>(inputs[c]) + offset : nullptr;
    Block out;
    for (int c = 0; c < nOut; ++c)
    {
      // Outputs are prefilled with -7 so that a sample the process procedure never wrote stands
      // out; nOut is at most 2.
      out[static_cast<size_t>(c)].assign(static_cast<size_t>(n), -7.0f);
      mOuts[static_cast<size_t>(c)] = out[static_cast<size_t>(c)].data();
    }
    // Frame count and side-chain index live in members because their slots hold pointers to them.
    mFrames = n;
    mSideChainIdx = sideChainIdx;
    // One instance: the procedure gets the begin and end of an array holding this slot table.
    void* instances[] = {mSlots.data()};
    mProc(instances, instances + 1);
    return out;
  }

private:
  std::vector<void*> mSlots;
  std::vector<void*> mPrivateData;
  AAX_CProcessProc mProc;
  std::array<float*, 8> mIns{};
  std::array<float*, 2> mOuts{};
  int32_t mFrames = 0;
  int32_t mSideChainIdx = 0;
};

} // namespace aaxtest
