/*
 * Checks the glue between the AAX host interface and the Tarvelo plug-in. An instance comes from
 * the create procedure, is initialised with a test controller, and then gets host calls: parameter
 * updates, editor edits and render calls. The engine settings, host automation log, block size and
 * channel connections must then match. Render tests build one render-info record by hand. It
 * points at local buffers, a frame count, a side-chain index and private data reset through
 * ResetFieldData, and that record is passed to StaticRenderAudio as a one-element range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AAXTestHost.h"
#include "IPlugTimer.h"
#include "ModuleHandle.h"
#include "Tarvelo.h"

using aaxtest::RecordingAutomation;
using aaxtest::TestController;

namespace
{
/** One instance made by the create procedure, owned through its one reference. */
class Instance
{
public:
  // plug is null when the created object is no Tarvelo, since dynamic_cast then yields null, so
  // tests assert on it before use.
  Instance() : unknown(iplug::IPlugAAX::Create()), plug(dynamic_cast<Tarvelo*>(unknown)) {}
  ~Instance()
  {
    // Create hands out one reference and this is its only holder, so this single Release destroys
    // the object.
    if (unknown)
      unknown->Release();
  }
  // Copies are deleted because two holders would each release the one reference, and the second
  // would act on a destroyed object.
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Dereferences plug, so it needs a non-null plug.
  AAX_IACFEffectParameters& effect() { return *plug; }

  IACFUnknown* unknown;
  Tarvelo* plug;
};
} // namespace

// Counts timers and live COM-style objects before and after, so that objects made by earlier tests
// do not affect the result.
TEST(AAXGlue, TheHostsLastReleaseDestroysTheWholeObject)
{
  const int timersBefore = iplug::Timer::NTimers();
  const acfUInt32 objectsBefore = CACFUnknown::GetActiveObjectCount();
  IACFUnknown* unknown = iplug::IPlugAAX::Create();
  ASSERT_NE(unknown, nullptr);
  EXPECT_NE(dynamic_cast<Tarvelo*>(unknown), nullptr);
  EXPECT_EQ(iplug::Timer::NTimers(), timersBefore + 1) << "a complete object holds its idle timer";
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore + 1);

  // Create returned one reference, so AddRef gives 2 and the matching Release gives 1, and the
  // timer still runs.
  EXPECT_EQ(unknown->AddRef(), 2u);
  EXPECT_EQ(unknown->Release(), 1u);
  EXPECT_EQ(iplug::Timer::NTimers(), timersBefore + 1);
  // The count reaches 0 here, which destroys the object.
  EXPECT_EQ(unknown->Release(), 0u);
  // The framework base's destructor, which stops the timer, ran: the object went through Tarvelo's destructor.
  EXPECT_EQ(iplug::Timer::NTimers(), timersBefore);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore);
}

TEST(AAXGlue, InitialisationReadsTheHostsSetUp)
{
  Instance instance;
  ASSERT_NE(instance.plug, nullptr);
  // Before Initialize the block size is the default of 512; the render test below shows it only
  // grows from there.
  EXPECT_EQ(instance.plug->GetBlockSize(), 512);

  TestController controller(96000.0, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance.effect().Initialize(&controller), AAX_SUCCESS);
  EXPECT_EQ(instance.plug->GetSampleRate(), 96000.0);
  EXPECT_EQ(instance.plug->NChannelsConnected(iplug::kInput), 2);
  EXPECT_EQ(instance.plug->NChannelsConnected(iplug::kOutput), 2);

  // A rate of -1 and the stem format None check that Initialize still succeeds, keeping the
  // default rate of 44100 and counting one channel.
  TestController unusable(-1.0, AAX_eStemFormat_None);
  Instance other;
  ASSERT_EQ(other.effect().Initialize(&unusable), AAX_SUCCESS);
  EXPECT_EQ(other.plug->GetSampleRate(), 44100.0) << "a rate that is none keeps the default";
  EXPECT_EQ(other.plug->NChannelsConnected(iplug::kOutput), 1) << "an unknown stem format counts as mono";
  other.effect().Uninitialize();
  instance.effect().Uninitialize();
}

TEST(AAXGlue, HostUpdatesReachTheEngineSettings)
{
  Instance instance;
  TestController controller(48000.0, AAX_eStemFormat_Stereo);
  ASSERT_EQ(instance.effect().Initialize(&controller), AAX_SUCCESS);
  Tarvelo& plug = *instance.plug;

  struct Case
  {
    const char* id;
    double normalized;
    const std::atomic<double>* setting;
    double expected;
  };
  // The ids are the host's parameter ids as strings. Each case pairs a normalized value with the
  // engine setting it should reach. For example, 0.75 on the input gain is +10 dB, and 10^(10/20)
  // = 10^0.5 ≈ 3.162 as a linear factor.
  const Case doubles[] = {
    {"3", 1.0, &plug.engine.lowInput, 40.0},    // kLowInput
    {"4", 1.0, &plug.engine.lowOutput, 20.0},   // kLowOutput, halved
    {"13", 1.0, &plug.engine.highInput, 60.0},  // kHighInput, times 1.5
    {"18", 0.75, &plug.engine.inputGain, std::pow(10.0, 0.5)}, // kInput at +10 dB
    {"20", 0.5, &plug.engine.mix, 0.5},         // kMix
  };
  for (const Case& c : doubles)
  {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(instance.effect().UpdateParameterNormalizedValue(c.id, c.normalized, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    // The tolerance allows for rounding in the normalized-to-real conversion and in pow.
    EXPECT_NEAR(c.setting->load(), c.expected, 1e-12);
  }

  // Setting "31" to 1.0 changes two engine values at once: the oversampling factor and the
  // reported latency in samples.
  EXPECT_EQ(instance.effect().UpdateParameterNormalizedValue("31", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  EXPECT_EQ(plug.engine.oversampling.load(), 2);
  EXPECT_EQ(plug.engine.latencySamples.load(), 64);
  EXPECT_EQ(instance.effect().UpdateParameterNormalizedValue("30", 0.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  EXPECT_EQ(plug.engine.active.load(), 0);

  // Meter slots exist as plug-in parameters but not as host parameters, so the id is refused and
  // the meter value stays 0.
  EXPECT_EQ(instance.effect().UpdateParameterNormalizedValue("21", 1.0, AAX_eUpdateSource_Parameter),
            AAX_ERROR_INVALID_PARAMETER_ID)
    << "the meter slots are no host parameters";
  EXPECT_EQ(plug.GetParam(kLowMeter)->Value(), 0.0);
  // The master bypass id is not one of the numbered ids, yet it is accepted.
  EXPECT_EQ(instance.effect().UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter),
            AAX_SUCCESS);
  instance.effect().Uninitialize();
}

TEST(AAXGlue, EditorEditsGoToTheHostsAutomation)
{
  Instance instance;
  RecordingAutomation automation;
  TestController controller(48000.0, AAX_eStemFormat_Stereo);
  controller.automation = &automation;
  ASSERT_EQ(instance.effect().Initialize(&controller), AAX_SUCCESS);
  Tarvelo& plug = *instance.plug;

  // One editor gesture: begin, send and end produce a touch and a release in the log. The value
  // itself goes to sets, and the engine receives it at once, not when the gesture ends.
  plug.BeginInformHostOfParamChangeFromUI(kLowMix);
  plug.SendParameterValueFromUI(kLowMix, 0.25);
  plug.EndInformHostOfParamChangeFromUI(kLowMix);
  EXPECT_EQ(automation.log, (std::vector<std::string>{"touch 5", "release 5"}));
  ASSERT_EQ(automation.sets.size(), 1u);
  EXPECT_EQ(automation.sets[0].first, "5");
  EXPECT_EQ(automation.sets[0].second, 0.25);
  EXPECT_EQ(plug.engine.lowMix.load(), 0.25) << "the edit is announced at once";

  // The same gesture on a meter slot produces no automation call, so the log stays at its two
  // entries.
  plug.BeginInformHostOfParamChangeFromUI(kMidMeter);
  plug.SendParameterValueFromUI(kMidMeter, 1.0);
  plug.EndInformHostOfParamChangeFromUI(kMidMeter);
  EXPECT_EQ(automation.log.size(), 2u) << "a meter slot is not the host's to automate";
  EXPECT_EQ(automation.sets.size(), 1u);

  // Once the automation pointer is null, the edit is written straight into the host parameter and
  // read back as 0.75.
  controller.automation = nullptr;
  plug.SendParameterValueFromUI(kLowMix, 0.75);
  double value = 0.0;
  EXPECT_EQ(instance.effect().GetParameterNormalizedValue("5", &value), AAX_SUCCESS);
  EXPECT_EQ(value, 0.75) << "without automation the host parameter takes the value itself";
  instance.effect().Uninitialize();
}

TEST(AAXGlue, BlockSizeGrowsWithTheLongestBlock)
{
  Instance instance;
  TestController controller(48000.0, AAX_eStemFormat_Mono);
  ASSERT_EQ(instance.effect().Initialize(&controller), AAX_SUCCESS);

  // The buffers hold 3000 frames, the largest block in the table below, so no render reads past
  // them.
  std::vector<float> in(3000, 0.0f), out(3000, 0.0f);
  float* ins[] = {in.data()};
  float* outs[] = {out.data()};
  int32_t nFrames = 0;
  int32_t sideChain = 0;
  iplug::AAX_SIPlugPrivateData privateData{};
  // The private data must be reset through the effect before the first render call uses it.
  ASSERT_EQ(instance.effect().ResetFieldData(AAX_FIELD_INDEX(iplug::AAX_SIPlugRenderInfo, mPrivateData),
                                             &privateData, sizeof(privateData)),
            AAX_SUCCESS);
  iplug::AAX_SIPlugRenderInfo info{};
  info.mAudioInputs = ins;
  info.mAudioOutputs = outs;
  info.mNumSamples = &nFrames;
  info.mSideChainP = &sideChain;
  info.mPrivateData = &privateData;
  void* instances[] = {&info};

  // Traces the block size through frame counts and checks it only rises. 256 keeps 512, 700 raises
  // it to 700, 300 keeps 700, 3000 raises it to 3000, and 0 leaves it at 3000.
  for (const auto& [frames, blockSize] : std::vector<std::pair<int, int>>{{256, 512}, {512, 512}, {700, 700},
                                                                          {300, 700}, {3000, 3000}, {0, 3000}})
  {
    nFrames = frames;
    // The range is the single render-info record; nFrames is read through its pointer, so changing
    // it alters each call.
    iplug::AAX_CIPlugParameters::StaticRenderAudio(instances, instances + 1);
    EXPECT_EQ(instance.plug->GetBlockSize(), blockSize) << frames;
  }
  instance.effect().Uninitialize();
}

TEST(AAXGlue, TheSideChainIsConnectedAsInputTwoWhileTheHostGivesIt)
{
  Instance instance;
  TestController controller(48000.0, AAX_eStemFormat_Mono);
  ASSERT_EQ(instance.effect().Initialize(&controller), AAX_SUCCESS);
  Tarvelo& plug = *instance.plug;

  std::vector<float> main(64, 0.0f), side(64, 0.0f), out(64, 0.0f);
  float* ins[] = {main.data(), side.data()};
  float* outs[] = {out.data()};
  int32_t nFrames = 64;
  int32_t sideChain = 0;
  iplug::AAX_SIPlugPrivateData privateData{};
  instance.effect().ResetFieldData(AAX_FIELD_INDEX(iplug::AAX_SIPlugRenderInfo, mPrivateData), &privateData,
                                   sizeof(privateData));
  iplug::AAX_SIPlugRenderInfo info{};
  info.mAudioInputs = ins;
  info.mAudioOutputs = outs;
  info.mNumSamples = &nFrames;
  info.mSideChainP = &sideChain;
  info.mPrivateData = &privateData;
  void* instances[] = {&info};

  // A side-chain index of 1 connects input channel 2, while 0 and 2 do not. The final 1 shows a
  // disconnected side chain can connect again.
  for (const auto& [index, connected] : std::vector<std::pair<int32_t, bool>>{{1, true}, {0, false}, {2, false}, {1, true}})
  {
    sideChain = index;
    iplug::AAX_CIPlugParameters::StaticRenderAudio(instances, instances + 1);
    EXPECT_EQ(plug.IsChannelConnected(iplug::kInput, 2), connected) << index;
    // In mono the main bus uses input 0 only, so channel 1 stays unconnected whatever the side
    // chain does.
    EXPECT_FALSE(plug.IsChannelConnected(iplug::kInput, 1)) << "mono: the main bus's second channel stays silent";
    EXPECT_FALSE(plug.IsChannelConnected(iplug::kInput, 3)) << "one side-chain channel only";
  }
  // A null side-chain pointer means the host gives none, so channel 2 is disconnected.
  info.mSideChainP = nullptr;
  iplug::AAX_CIPlugParameters::StaticRenderAudio(instances, instances + 1);
  EXPECT_FALSE(plug.IsChannelConnected(iplug::kInput, 2));
  instance.effect().Uninitialize();
}

TEST(AAXModuleHook, RecordsTheHandleOfTheModuleItIsIn)
{
#if defined(_WIN32)
  GTEST_SKIP() << "DllMain records the handle only inside a DLL; the module tests cover it";
#endif
  // The module handle is recorded at load, so it is non-null. Looking up the module of
  // IPlugAAX::Create's address returns the same handle, and a null address returns null.
  void* handle = iplug::ModuleHandle();
  ASSERT_NE(handle, nullptr) << "recorded when the program was loaded";
  EXPECT_EQ(handle, iplug::ModuleHandleContaining(reinterpret_cast<const void*>(&iplug::IPlugAAX::Create)));
  EXPECT_EQ(iplug::ModuleHandleContaining(nullptr), nullptr);
}
