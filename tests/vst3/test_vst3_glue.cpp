// IPlugVST3 driven through its VST3 interfaces with a small probe plug-in whose processing and hooks are
// transparent: the announcements, the host's parameter changes, buses, processing, bypass and latency.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <thread>
#include <vector>

#include "IPlugVST3.h"
#include "VST3TestHost.h"

namespace
{
using namespace Steinberg;
using vst3test::TestBlock;

/** Output = main input + side-chain input, channel by channel; a latency of its choosing. */
class ProbePlug final : public iplug::IPlugVST3
{
public:
  // One record per OnParamChange call. The value is read during the call, so tests see the value
  // the plug-in saw at that moment.
  struct Announcement
  {
    int idx;
    iplug::EParamSource source;
    double value;
    int offset;
  };

  static iplug::Config MakeConfig()
  {
    iplug::Config config;
    config.nParams = 3;
    // Each entry gives the main input channels, then after a dot the side-chain channels, then
    // after the dash the output channels, as the row names of the arrangement test show.
    config.channelIOStr = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";
    config.pluginName = config.productName = "Probe";
    config.mfrName = "Corvantis";
    return config;
  }

  ProbePlug() : IPlugVST3(iplug::InstanceInfo{}, MakeConfig())
  {
    // Gain spans -12 to 12 dB, so a normalized 0.75 maps to -12 + 0.75 × 24 = 6 dB and 0.25 maps
    // to -6 dB.
    GetParam(0)->InitDouble("Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    // Mode runs from 0 to 3 with a default of 1, so a normalized 1.0 maps to 3 and 0.0 maps to 0.
    GetParam(1)->InitInt("Mode", 1, 0, 3);
    GetParam(2)->InitInt("Switch", 0, 0, 1);
    GetParam(2)->SetDisplayText(0, "Off");
    GetParam(2)->SetDisplayText(1, "On");
  }

  void OnParamChange(int idx, iplug::EParamSource source, int offset) override
  {
    // The record is taken before the base class handles the change, but the parameter already
    // holds its new value.
    announcements.push_back({idx, source, GetParam(idx)->Value(), offset});
    IPlugVST3::OnParamChange(idx, source, offset);
  }

  // Inputs 0 and 1 are the main bus and inputs 2 and 3 the side-chain. The method always reads all
  // four, so the glue must supply silent buffers for any channel that is not connected.
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override
  {
    ++blocks;
    lastFrames = nFrames;
    for (int s = 0; s < nFrames; ++s)
    {
      outputs[0][s] = inputs[0][s] + inputs[2][s];
      outputs[1][s] = inputs[1][s] + inputs[3][s];
    }
    // The latency changes only inside a block. wantedLatency is atomic so the test thread can set
    // it; the next processed block then applies it.
    const int wanted = wantedLatency.load();
    if (GetLatency() != wanted)
      SetLatency(wanted);
  }

  // Counts resets so tests can see which setup and activation steps trigger one.
  void OnReset() override { ++resets; }

  std::vector<Announcement> announcements;
  int blocks = 0;
  int lastFrames = 0;
  int resets = 0;
  std::atomic<int> wantedLatency{0};
};

// plug, component, processor and controller are four views of one ProbePlug. TearDown terminates
// it and expects its single release to reach 0, so every extra reference a test takes must be
// released first.
class GlueTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plug = new ProbePlug;
    component = plug;
    processor = plug;
    controller = plug;
  }

  void TearDown() override
  {
    // Runs even in tests that never called initialize.
    component->terminate();
    EXPECT_EQ(component->release(), 0u);
  }

  // Sets up, activates, then starts processing, in that order; the tests that check refusals make
  // these calls themselves.
  void StartProcessing(int32 maxBlock = 256, double sampleRate = 48000.0)
  {
    Vst::ProcessSetup setup = vst3test::MakeSetup(sampleRate, maxBlock);
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
  }

  // Keeps only the kHost announcements, so reset and UI announcements do not count.
  std::vector<ProbePlug::Announcement> HostAnnouncements() const
  {
    std::vector<ProbePlug::Announcement> host;
    for (const auto& a : plug->announcements)
    {
      if (a.source == iplug::kHost)
        host.push_back(a);
    }
    return host;
  }

  ProbePlug* plug = nullptr;
  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  vst3test::TestHostApplication host;
};

TEST_F(GlueTest, InitializeAnnouncesEveryParameterWithResetAndLearnsTheHostName)
{
  plug->announcements.clear();
  // Initializing announces all three parameters with kReset, in index order, and reads the host
  // application's name.
  ASSERT_EQ(component->initialize(&host), kResultOk);
  ASSERT_EQ(plug->announcements.size(), 3u);
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(plug->announcements[static_cast<size_t>(i)].idx, i);
    EXPECT_EQ(plug->announcements[static_cast<size_t>(i)].source, iplug::kReset);
  }
  EXPECT_STREQ(plug->GetHostName(), "Tarvelo Test Host");

  plug->announcements.clear();
  // A second initialize without terminate is refused and announces nothing.
  EXPECT_EQ(component->initialize(&host), kResultFalse);
  EXPECT_TRUE(plug->announcements.empty());

  ASSERT_EQ(component->terminate(), kResultOk);
  // After terminate the host holds only its own reference again, so the plug-in released the one
  // it took.
  EXPECT_EQ(host.Refs(), 1);
  // With no host application the name is left empty.
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  EXPECT_EQ(plug->announcements.size(), 3u);
  EXPECT_STREQ(plug->GetHostName(), "");
}

TEST_F(GlueTest, EachQueueDeliversItsLastValueBeforeTheBlock)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing();

  vst3test::TestParamChanges changes;
  // Parameter 0 gets three points in one queue; only the last one (offset 30, normalized 0.75) is
  // announced, giving -12 + 0.75 × 24 = 6 dB at offset 30.
  changes.Add(0, {{0, 0.2}, {10, 0.9}, {30, 0.75}});
  changes.Add(1, {{5, 1.0}});
  TestBlock<double> block(64);
  block.data.inputParameterChanges = &changes;
  plug->announcements.clear();
  ASSERT_EQ(processor->process(block.data), kResultOk);

  const auto announced = HostAnnouncements();
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0].idx, 0);
  EXPECT_DOUBLE_EQ(announced[0].value, 6.0);
  EXPECT_EQ(announced[0].offset, 30);
  EXPECT_EQ(announced[1].idx, 1);
  // The single point at normalized 1.0 maps Mode to 3.
  EXPECT_EQ(announced[1].value, 3.0);
  // The controller's normalized value follows the change that came with the audio block.
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.75);
  EXPECT_EQ(plug->blocks, 1);
}

// One hostile input to parameter changes and the expected result: whether the plug-in announces it
// and the gain that remains.
struct HostileChange
{
  const char* what;
  Vst::ParamID id;
  double value;
  bool announced;
  double gainAfter; // parameter 0's value afterwards
};

TEST_F(GlueTest, HostileChangesAreLimitedOrIgnored)
{
  // NaN is dropped, values outside 0 to 1 and infinity are clamped to the gain's ends, and IDs
  // past the three parameters are ignored without error.
  const HostileChange rows[] = {
    {"NaN", 0, std::nan(""), false, 0.0},
    {"above range", 0, 1.5, true, 12.0},
    {"below range", 0, -3.0, true, -12.0},
    {"infinite", 0, INFINITY, true, 12.0},
    {"unknown id 3", 3, 0.5, false, 0.0},
    {"unknown id 1000", 1000, 0.5, false, 0.0},
    {"just past the bypass", 65537, 0.5, false, 0.0},
    {"largest id", 0xFFFFFFFF, 0.5, false, 0.0},
  };
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing();
  for (const HostileChange& row : rows)
  {
    // Gain is set back to 0 before each row, so a gainAfter of 0 shows the change was dropped.
    plug->GetParam(0)->Set(0.0);
    vst3test::TestParamChanges changes;
    changes.Add(row.id, {{0, row.value}});
    TestBlock<double> block(16);
    block.data.inputParameterChanges = &changes;
    plug->announcements.clear();
    EXPECT_EQ(processor->process(block.data), kResultOk) << row.what;
    EXPECT_EQ(HostAnnouncements().size(), row.announced ? 1u : 0u) << row.what;
    EXPECT_EQ(plug->GetParam(0)->Value(), row.gainAfter) << row.what;
  }

  vst3test::TestParamChanges empty;
  // A queue with no points leaves nothing to announce.
  empty.Add(0, {});
  TestBlock<double> block(16);
  block.data.inputParameterChanges = &empty;
  plug->announcements.clear();
  EXPECT_EQ(processor->process(block.data), kResultOk);
  EXPECT_TRUE(HostAnnouncements().empty());
}

TEST_F(GlueTest, ChangesApplyInBlocksWithoutAudio)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);

  // Before processing is set up the audio is refused, the changes are not.
  vst3test::TestParamChanges early;
  early.Add(1, {{0, 0.0}});
  TestBlock<double> unset(32);
  unset.data.inputParameterChanges = &early;
  // Without setupProcessing the audio is refused, yet Mode moves from its default of 1 to 0, so
  // the change was applied anyway.
  EXPECT_EQ(processor->process(unset.data), kNotInitialized);
  EXPECT_EQ(plug->GetParam(1)->Value(), 0.0);

  StartProcessing();
  vst3test::TestParamChanges flush;
  flush.Add(0, {{0, 1.0}});
  TestBlock<double> zeroFrames(32);
  // A zero-frame block still applies its changes: normalized 1.0 sets the gain to 12.
  zeroFrames.data.numSamples = 0;
  zeroFrames.data.inputParameterChanges = &flush;
  EXPECT_EQ(processor->process(zeroFrames.data), kResultOk);
  EXPECT_EQ(plug->GetParam(0)->Value(), 12.0);

  vst3test::TestParamChanges noBuses;
  noBuses.Add(2, {{0, 1.0}});
  // A process call with 128 samples but no buses and no buffers applies the Switch change and
  // returns OK.
  Vst::ProcessData data{};
  data.symbolicSampleSize = Vst::kSample32;
  data.numSamples = 128;
  data.inputParameterChanges = &noBuses;
  EXPECT_EQ(processor->process(data), kResultOk);
  EXPECT_EQ(plug->GetParam(2)->Value(), 1.0);
  // None of the three calls reached ProcessBlock.
  EXPECT_EQ(plug->blocks, 0);
}

TEST_F(GlueTest, RefusesBlocksItCannotProcess)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing(128);

  TestBlock<double> tooLong(129);
  // The output is filled with 7 first, so the unchanged value proves nothing was written for a
  // 129-frame block when the maximum is 128.
  tooLong.out[0].assign(129, 7.0);
  EXPECT_EQ(processor->process(tooLong.data), kResultFalse);
  EXPECT_EQ(tooLong.out[0][0], 7.0);

  TestBlock<double> negative(16);
  negative.data.numSamples = -1;
  EXPECT_EQ(processor->process(negative.data), kInvalidArgument);

  TestBlock<double> noOutputArray(16);
  noOutputArray.data.outputs = nullptr;
  EXPECT_EQ(processor->process(noOutputArray.data), kInvalidArgument);

  TestBlock<double> noInputArray(16);
  noInputArray.data.inputs = nullptr;
  EXPECT_EQ(processor->process(noInputArray.data), kInvalidArgument);

  TestBlock<double> oddSampleSize(16);
  // 7 names neither the 32-bit nor the 64-bit sample size.
  oddSampleSize.data.symbolicSampleSize = 7;
  EXPECT_EQ(processor->process(oddSampleSize.data), kInvalidArgument);
  // None of these refused blocks reached ProcessBlock.
  EXPECT_EQ(plug->blocks, 0);

  EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample32), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(Vst::kSample64), kResultTrue);
  EXPECT_EQ(processor->canProcessSampleSize(2), kResultFalse);
}

TEST_F(GlueTest, UnconnectedChannelsReadAsSilence)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing(64);
  auto fill = [](TestBlock<double>& block) {
    for (int c = 0; c < 4; ++c)
      block.in[c].assign(64, 1.0 + c); // main 1, 2; side-chain 3, 4
  };

  // The side-chain bus is off until the host activates it, whatever the host passes.
  TestBlock<double> block(64);
  // Channel c holds the constant 1 + c: the main channels hold 1 and 2, the side-chain 3 and 4.
  fill(block);
  ASSERT_EQ(processor->process(block.data), kResultOk);
  // The side-chain buffers are ignored while its bus is inactive, so each output equals its main
  // input.
  EXPECT_EQ(block.out[0][10], 1.0);
  EXPECT_EQ(block.out[1][10], 2.0);

  ASSERT_EQ(component->activateBus(Vst::kAudio, Vst::kInput, 1, true), kResultTrue);
  TestBlock<double> withSide(64);
  fill(withSide);
  ASSERT_EQ(processor->process(withSide.data), kResultOk);
  // With the side-chain active, the outputs are 1 + 3 = 4 and 2 + 4 = 6.
  EXPECT_EQ(withSide.out[0][10], 4.0);
  EXPECT_EQ(withSide.out[1][10], 6.0);

  // A mono main input and a side-chain without buffers.
  TestBlock<double> partial(64);
  fill(partial);
  // A mono main bus and a side-chain with no buffers leave output 0 with only main channel 0 (1.0)
  // and output 1 with nothing at all (0.0).
  partial.inBuses[0].numChannels = 1;
  partial.inBuses[1].channelBuffers64 = nullptr;
  ASSERT_EQ(processor->process(partial.data), kResultOk);
  EXPECT_EQ(partial.out[0][10], 1.0);
  EXPECT_EQ(partial.out[1][10], 0.0);

  // Only the main input bus given.
  TestBlock<double> oneBus(64);
  fill(oneBus);
  // With only the main bus passed, the active side-chain reads as silence: output 1 is 2 + 0.
  oneBus.data.numInputs = 1;
  ASSERT_EQ(processor->process(oneBus.data), kResultOk);
  EXPECT_EQ(oneBus.out[1][10], 2.0);
}

TEST_F(GlueTest, ProcessesEveryBlockSizeUpToTheMaximumAtEveryRate)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  // At every rate, block sizes are tried up and down in mixed order; the last output sample equals
  // the 0.5 input because the inactive side-chain adds nothing.
  for (double rate : {8000.0, 44100.0, 96000.0, 384000.0})
  {
    StartProcessing(512, rate);
    EXPECT_EQ(plug->GetSampleRate(), rate);
    for (int32 n : {1, 2, 511, 17, 512, 3, 256})
    {
      TestBlock<double> block(n);
      block.in[0].assign(static_cast<size_t>(n), 0.5);
      ASSERT_EQ(processor->process(block.data), kResultOk) << rate << " Hz, " << n << " frames";
      EXPECT_EQ(plug->lastFrames, n);
      EXPECT_EQ(block.out[0][static_cast<size_t>(n - 1)], 0.5);
    }
    // Processing is stopped and the component deactivated so the next rate's setup happens on an
    // inactive processor.
    processor->setProcessing(false);
    component->setActive(false);
  }
}

TEST_F(GlueTest, SetupRefusesWhatItCannotMeet)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  // Zero, negative and NaN sample rates and zero or negative block sizes must all be refused.
  const Vst::ProcessSetup refused[] = {
    vst3test::MakeSetup(0.0, 256),      vst3test::MakeSetup(-48000.0, 256), vst3test::MakeSetup(std::nan(""), 256),
    vst3test::MakeSetup(48000.0, 0),    vst3test::MakeSetup(48000.0, -5),   vst3test::MakeSetup(48000.0, 256, 2),
  };
  for (Vst::ProcessSetup setup : refused)
    EXPECT_NE(processor->setupProcessing(setup), kResultOk);

  Vst::ProcessSetup small = vst3test::MakeSetup(48000.0, 64);
  ASSERT_EQ(processor->setupProcessing(small), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  // Growing the buffers under an active processor is refused; shrinking is not.
  Vst::ProcessSetup larger = vst3test::MakeSetup(48000.0, 128);
  // While active, raising the maximum block from 64 to 128 is refused; lowering it to 32, with a
  // new rate, is accepted.
  EXPECT_EQ(processor->setupProcessing(larger), kResultFalse);
  Vst::ProcessSetup smaller = vst3test::MakeSetup(44100.0, 32);
  EXPECT_EQ(processor->setupProcessing(smaller), kResultOk);
  TestBlock<double> block(33);
  // After shrinking, a 33-frame block exceeds the new maximum of 32 and is refused.
  EXPECT_EQ(processor->process(block.data), kResultFalse);
}

TEST_F(GlueTest, ResetsWhenProcessingIsSetUpAndWhenItStops)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  struct Step
  {
    const char* what;
    std::function<void()> call;
    int resets;
  };
  Vst::ProcessSetup setup = vst3test::MakeSetup(48000.0, 256);
  // Expected resets per call: setupProcessing, setActive(true) and setProcessing(false) each reset
  // once, and the other two calls do not.
  const Step steps[] = {
    {"setupProcessing", [&] { processor->setupProcessing(setup); }, 1},
    {"setActive(true)", [&] { component->setActive(true); }, 1},
    {"setProcessing(true)", [&] { processor->setProcessing(true); }, 0},
    {"setProcessing(false)", [&] { processor->setProcessing(false); }, 1},
    {"setActive(false)", [&] { component->setActive(false); }, 0},
  };
  // A second round of the same sequence must give the same counts.
  for (int round = 0; round < 2; ++round)
  {
    for (const Step& step : steps)
    {
      const int before = plug->resets;
      step.call();
      EXPECT_EQ(plug->resets - before, step.resets) << step.what;
    }
  }
}

// One proposed set of input and output arrangements, and whether setBusArrangements must accept
// it.
struct ArrangementRow
{
  const char* what;
  std::vector<Vst::SpeakerArrangement> ins;
  std::vector<Vst::SpeakerArrangement> outs;
  bool accepted;
};

TEST_F(GlueTest, AcceptsExactlyTheChannelConfigurations)
{
  using namespace Vst::SpeakerArr;
  // A single left speaker is accepted in place of mono on every bus.
  const Vst::SpeakerArrangement left = Vst::kSpeakerL;
  // A six-speaker arrangement, which matches no entry in the channel list.
  const Vst::SpeakerArrangement surround = Vst::kSpeakerL | Vst::kSpeakerR | Vst::kSpeakerC | Vst::kSpeakerLfe |
                                           Vst::kSpeakerLs | Vst::kSpeakerRs;
  const ArrangementRow rows[] = {
    {"1-1", {kMono}, {kMono}, true},
    {"1-1 with an empty side-chain", {kMono, kEmpty}, {kMono}, true},
    {"1.1-1", {kMono, kMono}, {kMono}, true},
    {"1.2-1", {kMono, kStereo}, {kMono}, true},
    {"1.2-2", {kMono, kStereo}, {kStereo}, true},
    {"2.1-1", {kStereo, kMono}, {kMono}, true},
    {"2.1-2", {kStereo, kMono}, {kStereo}, true},
    {"2-2", {kStereo}, {kStereo}, true},
    {"2-2 with an empty side-chain", {kStereo, kEmpty}, {kStereo}, true},
    {"2.2-2", {kStereo, kStereo}, {kStereo}, true},
    {"mono as a left speaker", {left, left}, {left}, true},
    {"1-2", {kMono}, {kStereo}, false},
    {"2-1", {kStereo}, {kMono}, false},
    {"1.1-2", {kMono, kMono}, {kStereo}, false},
    {"2.2-1", {kStereo, kStereo}, {kMono}, false},
    {"side-chain only", {kEmpty, kStereo}, {kStereo}, false},
    {"no output", {kStereo, kStereo}, {}, false},
    {"empty output", {kStereo}, {kEmpty}, false},
    {"surround input", {surround}, {kStereo}, false},
    {"surround output", {kStereo}, {surround}, false},
    {"three input buses", {kStereo, kStereo, kStereo}, {kStereo}, false},
    {"two output buses", {kStereo}, {kStereo, kStereo}, false},
  };
  for (const ArrangementRow& row : rows)
  {
    // Copied because setBusArrangements takes non-const arrays.
    auto ins = row.ins;
    auto outs = row.outs;
    const tresult result = processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                         static_cast<int32>(outs.size()));
    EXPECT_EQ(result == kResultTrue, row.accepted) << row.what;
    if (!row.accepted)
      continue;
    Vst::SpeakerArrangement arr = 0;
    ASSERT_EQ(processor->getBusArrangement(Vst::kInput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, ins[0]) << row.what;
    ASSERT_EQ(processor->getBusArrangement(Vst::kOutput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, outs[0]) << row.what;
    Vst::BusInfo info{};
    ASSERT_EQ(component->getBusInfo(Vst::kAudio, Vst::kOutput, 0, info), kResultTrue);
    // Once accepted, both the output bus description and the plug-in's connected output count
    // follow the output arrangement.
    EXPECT_EQ(info.channelCount, Vst::SpeakerArr::getChannelCount(outs[0])) << row.what;
    EXPECT_EQ(plug->NChannelsConnected(iplug::kOutput), Vst::SpeakerArr::getChannelCount(outs[0])) << row.what;
  }

  // A refusal leaves the last accepted arrangement in place.
  Vst::SpeakerArrangement stereo[2] = {kStereo, kStereo};
  Vst::SpeakerArrangement mono[1] = {kMono};
  // The same two-element array serves as inputs and, with a count of 1, as the single stereo
  // output.
  ASSERT_EQ(processor->setBusArrangements(stereo, 2, stereo, 1), kResultTrue);
  EXPECT_EQ(processor->setBusArrangements(stereo, 2, mono, 1), kResultFalse);
  Vst::SpeakerArrangement arr = 0;
  processor->getBusArrangement(Vst::kOutput, 0, arr);
  EXPECT_EQ(arr, kStereo);
  // A null input array with a nonzero count is an invalid argument, not a refusal.
  EXPECT_EQ(processor->setBusArrangements(nullptr, 2, stereo, 1), kInvalidArgument);
}

TEST_F(GlueTest, DescribesItsBuses)
{
  // Bus descriptions are readable without initialize: two audio inputs, one audio output and no
  // event buses.
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 2);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kOutput), 1);
  EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kInput), 0);
  EXPECT_EQ(component->getBusCount(Vst::kEvent, Vst::kOutput), 0);

  struct BusRow
  {
    Vst::BusDirection dir;
    int32 index;
    Vst::BusType type;
    bool defaultActive;
  };
  // The main buses are active by default and the side-chain is not; every bus reports 2 channels.
  for (const BusRow& row : {BusRow{Vst::kInput, 0, Vst::kMain, true}, BusRow{Vst::kInput, 1, Vst::kAux, false},
                            BusRow{Vst::kOutput, 0, Vst::kMain, true}})
  {
    Vst::BusInfo info{};
    ASSERT_EQ(component->getBusInfo(Vst::kAudio, row.dir, row.index, info), kResultTrue);
    EXPECT_EQ(info.mediaType, Vst::kAudio);
    EXPECT_EQ(info.direction, row.dir);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, row.type);
    EXPECT_EQ((info.flags & Vst::BusInfo::kDefaultActive) != 0, row.defaultActive);
    EXPECT_FALSE(utf16ToUtf8(info.name, 128).empty());
  }
  Vst::BusInfo info{};
  // Indexes past the last bus, any event bus and activating a bus that does not exist are all
  // refused.
  EXPECT_NE(component->getBusInfo(Vst::kAudio, Vst::kInput, 2, info), kResultTrue);
  EXPECT_NE(component->getBusInfo(Vst::kAudio, Vst::kOutput, 1, info), kResultTrue);
  EXPECT_NE(component->getBusInfo(Vst::kEvent, Vst::kInput, 0, info), kResultTrue);
  EXPECT_NE(component->activateBus(Vst::kAudio, Vst::kInput, 5, true), kResultTrue);
}

// Runs the bypass test once for each latency listed in the instantiation below.
class BypassDelay : public GlueTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(BypassDelay, BypassedOutputIsTheInputDelayedByTheLatency)
{
  const int latency = GetParam();
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing(512);
  plug->wantedLatency = latency;
  TestBlock<double> first(512);
  // The latency is changed only inside a block, so one block is processed first; the check after
  // it confirms the new latency before bypass starts.
  ASSERT_EQ(processor->process(first.data), kResultOk);
  ASSERT_EQ(processor->getLatencySamples(), static_cast<uint32>(latency));

  vst3test::TestParamChanges bypassOn;
  bypassOn.Add(iplug::IPlugVST3::kBypassParamID, {{0, 1.0}});
  TestBlock<double> block(512);
  block.data.inputParameterChanges = &bypassOn;
  // A single impulse on each main channel, at sample 10, with different values per channel.
  block.in[0][10] = 1.0;
  block.in[1][10] = -0.5;
  block.in[2].assign(512, 0.25); // the side-chain plays no part in the bypass
  ASSERT_EQ(component->activateBus(Vst::kAudio, Vst::kInput, 1, true), kResultTrue);
  const int blocksBefore = plug->blocks;
  ASSERT_EQ(processor->process(block.data), kResultOk);
  // Bypassed blocks never reach ProcessBlock.
  EXPECT_EQ(plug->blocks, blocksBefore);
  EXPECT_TRUE(plug->IsBypassed());
  for (int s = 0; s < 512; ++s)
  {
    // Each output is silent except sample 10 + latency. With 300 that is sample 310, still inside
    // the 512-frame block; the input before the impulse was zero, so nothing else leaks out of the
    // delay.
    EXPECT_EQ(block.out[0][static_cast<size_t>(s)], s == 10 + latency ? 1.0 : 0.0) << s;
    EXPECT_EQ(block.out[1][static_cast<size_t>(s)], s == 10 + latency ? -0.5 : 0.0) << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Latencies, BypassDelay, ::testing::Values(0, 1, 64, 300));

TEST_F(GlueTest, BypassContinuesTheInputOfTheBlocksBefore)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  StartProcessing(256);
  plug->wantedLatency = 64;
  TestBlock<double> first(256);
  // The first block's input is the ramp 0..255, processed normally.
  for (int s = 0; s < 256; ++s)
    first.in[0][static_cast<size_t>(s)] = s;
  ASSERT_EQ(processor->process(first.data), kResultOk);

  // The controller's value is applied with the next audio block.
  ASSERT_EQ(controller->setParamNormalized(iplug::IPlugVST3::kBypassParamID, 1.0), kResultOk);
  TestBlock<double> second(256);
  for (int s = 0; s < 256; ++s)
    second.in[0][static_cast<size_t>(s)] = 256 + s;
  ASSERT_EQ(processor->process(second.data), kResultOk);
  // Output sample s is input sample 256 + s - 64. Sample 0 gives 192, taken from the first block,
  // so the delay line also took in the input of the block processed before bypass.
  for (int s = 0; s < 256; ++s)
    EXPECT_EQ(second.out[0][static_cast<size_t>(s)], 256 + s - 64) << s;
}

TEST_F(GlueTest, LatencyChangesReachTheHostOnItsRunLoopNotInTheProcessCall)
{
#if defined(_WIN32)
  GTEST_SKIP() << "Windows hosts offer no run loop; the restart comes from the creating thread's message loop there "
                  "(tests/windows)";
#endif
  // A host with a run loop; initialize registers one timer on it, which delivers the restart
  // requests.
  vst3test::TestRunLoop runLoop;
  vst3test::TestHostApplication hostWithLoop("Run Loop Host", &runLoop);
  vst3test::TestComponentHandler handler;
  ASSERT_EQ(component->initialize(&hostWithLoop), kResultOk);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
  ASSERT_EQ(runLoop.timers.size(), 1u);
  StartProcessing(128);

  // With no latency change, a timer tick sends nothing.
  runLoop.Fire();
  EXPECT_EQ(handler.RestartCount(), 0u);

  plug->wantedLatency = 64;
  TestBlock<double> block(128);
  ASSERT_EQ(processor->process(block.data), kResultOk);
  EXPECT_EQ(handler.RestartCount(), 0u);
  // The new latency is visible at once, but the host is told only on the next tick, not inside
  // process.
  EXPECT_EQ(processor->getLatencySamples(), 64u);

  runLoop.Fire();
  ASSERT_EQ(handler.RestartCount(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);
  // A further tick does not repeat a restart that was already sent.
  runLoop.Fire();
  EXPECT_EQ(handler.RestartCount(), 1u);

  // Going back to zero latency produces a second restart.
  plug->wantedLatency = 0;
  ASSERT_EQ(processor->process(block.data), kResultOk);
  runLoop.Fire();
  ASSERT_EQ(handler.RestartCount(), 2u);
  EXPECT_EQ(processor->getLatencySamples(), 0u);

  // terminate removes the timer and gives back the references held on the run loop and the
  // handler.
  ASSERT_EQ(component->terminate(), kResultOk);
  EXPECT_TRUE(runLoop.timers.empty());
  EXPECT_EQ(runLoop.Refs(), 1);
  EXPECT_EQ(handler.Refs(), 1);
}

TEST_F(GlueTest, WithoutARunLoopLatencyChangesReachTheHostOnAnotherThread)
{
#if defined(_WIN32)
  GTEST_SKIP() << "Windows hosts get the restart on the creating thread's message loop (tests/windows)";
#endif
  vst3test::TestComponentHandler handler;
  ASSERT_EQ(component->initialize(&host), kResultOk);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
  StartProcessing(128);
  plug->wantedLatency = 32;
  TestBlock<double> block(128);
  ASSERT_EQ(processor->process(block.data), kResultOk);

  // Polls every 5 ms, for at most 10 seconds, until the restart arrives from another thread.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (handler.RestartCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(handler.RestartCount(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);
  // The restart came from a thread other than the test thread.
  EXPECT_NE(handler.restartThreads[0], std::this_thread::get_id());

  ASSERT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(handler.Refs(), 1);
}

TEST_F(GlueTest, EditorEditsReachTheComponentHandler)
{
  vst3test::TestComponentHandler handler;
  ASSERT_EQ(component->initialize(&host), kResultOk);
  ASSERT_EQ(controller->setComponentHandler(&handler), kResultTrue);
  plug->announcements.clear();
  // A begin, perform and end for parameter 0 reach the handler as 'b', 'p' and 'e', in that order.
  plug->BeginInformHostOfParamChangeFromUI(0);
  plug->SendParameterValueFromUI(0, 0.25);
  plug->EndInformHostOfParamChangeFromUI(0);
  // Parameter 99 does not exist, so this begin sends nothing and the edit count stays at 3.
  plug->BeginInformHostOfParamChangeFromUI(99);

  ASSERT_EQ(handler.edits.size(), 3u);
  EXPECT_EQ(handler.edits[0].kind, 'b');
  EXPECT_EQ(handler.edits[1].kind, 'p');
  EXPECT_EQ(handler.edits[1].id, 0u);
  EXPECT_DOUBLE_EQ(handler.edits[1].value, 0.25);
  EXPECT_EQ(handler.edits[2].kind, 'e');
  ASSERT_EQ(plug->announcements.size(), 1u);
  EXPECT_EQ(plug->announcements[0].source, iplug::kUI);
  // Only the value sent from the UI is announced, as -12 + 0.25 × 24 = -6 dB; begin and end
  // announce nothing.
  EXPECT_DOUBLE_EQ(plug->announcements[0].value, -6.0);

  // Removing the handler gives back the plug-in's reference to it.
  ASSERT_EQ(controller->setComponentHandler(nullptr), kResultTrue);
  EXPECT_EQ(handler.Refs(), 1);
}

TEST_F(GlueTest, ControllerValuesWaitForTheAudioBlock)
{
  ASSERT_EQ(component->initialize(&host), kResultOk);
  plug->announcements.clear();
  // The controller stores the normalized value at once but announces nothing; the processor
  // applies it with the audio block.
  EXPECT_EQ(controller->setParamNormalized(0, 0.75), kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.75);
  EXPECT_TRUE(plug->announcements.empty());

  // NaN is refused and the stored 0.75 stays.
  EXPECT_NE(controller->setParamNormalized(0, std::nan("")), kResultOk);
  EXPECT_DOUBLE_EQ(controller->getParamNormalized(0), 0.75);
  // An ID past the three parameters is refused and reads back as 0.
  EXPECT_NE(controller->setParamNormalized(3, 0.5), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(3), 0.0);
  // Bypass accepts 2.0 but stores it clamped to 1.0.
  EXPECT_EQ(controller->setParamNormalized(iplug::IPlugVST3::kBypassParamID, 2.0), kResultOk);
  EXPECT_EQ(controller->getParamNormalized(iplug::IPlugVST3::kBypassParamID), 1.0);
}

TEST_F(GlueTest, QueriesShareOneObjectAndOneCount)
{
  void* obj = nullptr;
  // Queries through two different interfaces return the same FUnknown pointer, and each one adds
  // to the object's single count.
  ASSERT_EQ(controller->queryInterface(FUnknown::iid.data, &obj), kResultOk);
  void* again = nullptr;
  ASSERT_EQ(processor->queryInterface(FUnknown::iid.data, &again), kResultOk);
  EXPECT_EQ(obj, again);
  // The fixture's reference plus two queries make 3, so the releases give 2 and then 1, leaving
  // the count TearDown expects.
  EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 2u);
  EXPECT_EQ(static_cast<FUnknown*>(again)->release(), 1u);

  TUID controllerClass = {};
  // The processor and controller are one object, so there is no separate controller class to
  // report and no editor view.
  EXPECT_NE(component->getControllerClassId(controllerClass), kResultTrue);
  EXPECT_EQ(controller->createView(Vst::ViewType::kEditor), nullptr);
  EXPECT_EQ(component->queryInterface(FUnknown::iid.data, nullptr), kInvalidArgument);
}

} // namespace
