// The buses a host sees and the arrangements it may ask for.

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;
using Vst::SpeakerArrangement;
namespace Arr = Vst::SpeakerArr;

// Short names keep each table row below on one line. Lcr adds a centre speaker to stereo, giving a
// three-channel arrangement that only the refused table uses.
constexpr SpeakerArrangement M = Arr::kMono;
constexpr SpeakerArrangement S = Arr::kStereo;
constexpr SpeakerArrangement None = Arr::kEmpty;
constexpr SpeakerArrangement Lcr = Arr::kStereo | Vst::kSpeakerC;

// One proposal for setBusArrangements: the input buses in order (main, then side-chain), then the
// output buses. gtest prints the name beside any failed check.
struct Arrangement
{
  const char* name;
  std::vector<SpeakerArrangement> ins;
  std::vector<SpeakerArrangement> outs;
};

class Buses : public ::testing::Test
{
protected:
  void SetUp() override { plugin = makeInstance(); }

  // Passes each vector as its data and its size, so an empty list goes as a count of zero, as the
  // "no output bus" row does.
  tresult propose(Arrangement a)
  {
    return plugin->processor()->setBusArrangements(a.ins.data(), static_cast<int32>(a.ins.size()), a.outs.data(),
                                                   static_cast<int32>(a.outs.size()));
  }
  SpeakerArrangement current(Vst::BusDirection dir, int32 index)
  {
    // Preset to a value no row uses, so a call that reports true without writing the arrangement
    // fails the comparison instead of passing.
    SpeakerArrangement arr = 0xDEAD;
    EXPECT_EQ(plugin->processor()->getBusArrangement(dir, index, arr), kResultTrue);
    return arr;
  }

  std::unique_ptr<PluginInstance> plugin;
};

TEST_F(Buses, MainInputSideChainAndMainOutput)
{
  const auto ins = plugin->buses(Vst::kInput);
  const auto outs = plugin->buses(Vst::kOutput);
  ASSERT_EQ(ins.size(), 2u);
  ASSERT_EQ(outs.size(), 1u);
  EXPECT_EQ(ins[0].type, Vst::kMain);
  EXPECT_EQ(ins[0].channelCount, 2);
  EXPECT_TRUE(ins[0].defaultActive);
  EXPECT_EQ(ins[1].type, Vst::kAux);
  EXPECT_EQ(ins[1].channelCount, 2);
  EXPECT_EQ(outs[0].type, Vst::kMain);
  EXPECT_EQ(outs[0].channelCount, 2);
  EXPECT_TRUE(outs[0].defaultActive);
  // Neither direction may offer an event bus.
  EXPECT_EQ(plugin->component()->getBusCount(Vst::kEvent, Vst::kInput), 0);
  EXPECT_EQ(plugin->component()->getBusCount(Vst::kEvent, Vst::kOutput), 0);
}

TEST_F(Buses, AcceptsExactlyTheEightConfigurations)
{
  // Names read main input, side-chain, then output channels: "1.2-2" is a mono main input, a
  // stereo side-chain and a stereo output. A side-chain of None and a list without a second bus
  // both count as having none, so ten rows cover eight configurations. Each accepted proposal
  // replaces the one before, so each row is read back at once.
  const Arrangement accepted[] = {
    {"1-1", {M, None}, {M}},     {"1-1 without a side-chain bus", {M}, {M}},
    {"1.1-1", {M, M}, {M}},      {"1.2-1", {M, S}, {M}},
    {"1.2-2", {M, S}, {S}},      {"2.1-1", {S, M}, {M}},
    {"2.1-2", {S, M}, {S}},      {"2-2", {S, None}, {S}},
    {"2-2 without a side-chain bus", {S}, {S}}, {"2.2-2", {S, S}, {S}},
  };
  for (const Arrangement& a : accepted)
  {
    EXPECT_EQ(propose(a), kResultTrue) << a.name;
    EXPECT_EQ(current(Vst::kInput, 0), a.ins[0]) << a.name;
    EXPECT_EQ(current(Vst::kOutput, 0), a.outs[0]) << a.name;
    // The side-chain is read back only when the row proposes one; after a one-bus row its
    // arrangement is left unchecked.
    if (a.ins.size() > 1)
    {
      EXPECT_EQ(current(Vst::kInput, 1), a.ins[1]) << a.name;
    }
  }
}

TEST_F(Buses, RefusesEveryOtherAndKeepsWhatItHad)
{
  // Starting from 2.1-2 gives a known layout that every refusal must leave in place, so each row
  // below is compared with S, M and S.
  ASSERT_EQ(propose({"2.1-2", {S, M}, {S}}), kResultTrue);
  const Arrangement refused[] = {
    {"1-2", {M, None}, {S}},  {"2-1", {S, None}, {M}},   {"1.1-2", {M, M}, {S}},   {"2.2-1", {S, S}, {M}},
    {"three channels in", {Lcr, None}, {S}},             {"three channels out", {S, None}, {Lcr}},
    {"no input", {None, None}, {S}},                     {"no output", {S, None}, {None}},
    {"no output bus", {S, None}, {}},                    {"a third input bus", {S, S, S}, {S}},
    {"a second output bus", {S, None}, {S, S}},
  };
  for (const Arrangement& a : refused)
  {
    // Any result other than kResultTrue counts as a refusal; the exact error code is not checked.
    EXPECT_NE(propose(a), kResultTrue) << a.name;
    EXPECT_EQ(current(Vst::kInput, 0), S) << a.name;
    EXPECT_EQ(current(Vst::kInput, 1), M) << a.name;
    EXPECT_EQ(current(Vst::kOutput, 0), S) << a.name;
  }
}

TEST_F(Buses, MonoProcessesInPlaceOfStereo)
{
  // With one main channel the output follows to one channel. Out is filled with 9.0 so any sample
  // left unwritten fails the check. Both calls read the same first 256 input frames into the same
  // 256 output frames, so the check covers the second block, run after the plug-in has already
  // processed one. The side-chain pointer is null, and frames 256 to 511 are never used.
  ProcessConfig config = stereoConfig();
  config.mainChannels = 1;
  plugin->prepare(config);
  EXPECT_EQ(plugin->mainChannels(), 1);
  EXPECT_EQ(plugin->outputChannels(), 1);
  const std::vector<double> in = noise(512, 0.5, 7);
  std::vector<double> out(512, 9.0);
  const double* ins[1] = {in.data()};
  double* outs[1] = {out.data()};
  ASSERT_EQ(plugin->process(ins, nullptr, outs, 256, nullptr), kResultOk);
  ASSERT_EQ(plugin->process(ins, nullptr, outs, 256, nullptr), kResultOk);
  for (size_t i = 0; i < 256; ++i)
    ASSERT_TRUE(std::isfinite(out[i]) && out[i] != 9.0) << i;
}

} // namespace
} // namespace integration
