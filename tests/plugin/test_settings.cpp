/*
 * Tests how host parameters become engine settings. It covers the converted defaults after
 * construction, the conversion of each parameter (unit scaling, percent to fraction, dB to linear
 * gain), how oversampling sets latency, which indices OnParamChange ignores, how NaN values are
 * rejected, and whether a state restore passes every value on to the engine. The `setting` helper
 * reads any of the engine's atomic fields by name, so the tables of cases can stay as plain data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PlugFixture.h"

namespace
{
// Searches a table of name and reader pairs one by one. Integer and boolean atomics are turned
// into doubles. An unknown name records a non-fatal failure and returns NaN, and NaN also fails
// the caller's EXPECT_EQ.
double setting(const tarveloEngine& p, const char* name)
{
  // The lambdas capture `p` by reference and the table is rebuilt on every call, so each read gets
  // the current value of the atomic.
  const std::pair<const char*, std::function<double()>> all[] = {
    {"lowAttack", [&] { return p.lowAttack.load(); }},       {"lowRelease", [&] { return p.lowRelease.load(); }},
    {"lowInput", [&] { return p.lowInput.load(); }},         {"lowOutput", [&] { return p.lowOutput.load(); }},
    {"lowMix", [&] { return p.lowMix.load(); }},             {"midAttack", [&] { return p.midAttack.load(); }},
    {"midRelease", [&] { return p.midRelease.load(); }},     {"midInput", [&] { return p.midInput.load(); }},
    {"midOutput", [&] { return p.midOutput.load(); }},       {"midMix", [&] { return p.midMix.load(); }},
    {"highAttack", [&] { return p.highAttack.load(); }},     {"highRelease", [&] { return p.highRelease.load(); }},
    {"highInput", [&] { return p.highInput.load(); }},       {"highOutput", [&] { return p.highOutput.load(); }},
    {"highMix", [&] { return p.highMix.load(); }},           {"lowCrossover", [&] { return p.lowCrossover.load(); }},
    {"highCrossover", [&] { return p.highCrossover.load(); }}, {"inputGain", [&] { return p.inputGain.load(); }},
    {"outputGain", [&] { return p.outputGain.load(); }},     {"mix", [&] { return p.mix.load(); }},
    {"lowSidechain", [&] { return double(p.lowSidechain.load()); }},
    {"midSidechain", [&] { return double(p.midSidechain.load()); }},
    {"highSidechain", [&] { return double(p.highSidechain.load()); }},
    {"lowActive", [&] { return double(p.lowActive.load()); }}, {"midActive", [&] { return double(p.midActive.load()); }},
    {"highActive", [&] { return double(p.highActive.load()); }}, {"active", [&] { return double(p.active.load()); }},
    {"oversampling", [&] { return double(p.oversampling.load()); }},
    {"latencySamples", [&] { return double(p.latencySamples.load()); }},
  };
  for (const auto& [n, f] : all)
  {
    // Compared as std::string, because comparing two const char* would compare the pointers and
    // not the text.
    if (std::string(n) == name)
      return f();
  }
  ADD_FAILURE() << "no setting " << name;
  return NAN;
}
} // namespace

TEST(EngineSettings, HoldConvertedDefaultsAfterConstruction)
{
  PlugHarness h;
  const tarveloEngine& p = h.plug->engine;
  // The gains and mixes are linear factors, so 1.0 means 0 dB or a full wet signal. The time and
  // frequency settings keep their plain units: 10 ms attack, 400 ms release, 425 Hz and 5500 Hz
  // crossovers.
  const std::pair<const char*, double> expected[] = {
    {"active", 1},        {"lowActive", 1},       {"midActive", 1},       {"highActive", 1},
    {"oversampling", 0},  {"latencySamples", 0},  {"lowSidechain", 0},    {"midSidechain", 0},
    {"highSidechain", 0}, {"inputGain", 1.0},     {"outputGain", 1.0},    {"mix", 1.0},
    {"lowMix", 1.0},      {"midMix", 1.0},        {"highMix", 1.0},       {"lowCrossover", 425},
    {"highCrossover", 5500}, {"lowAttack", 10},   {"midAttack", 10},      {"highAttack", 10},
    {"lowRelease", 400},  {"midRelease", 400},    {"highRelease", 400},   {"lowInput", 0},
    {"midInput", 0},      {"highInput", 0},       {"lowOutput", 0},       {"midOutput", 0},
    {"highOutput", 0},
  };
  for (const auto& [name, value] : expected)
    EXPECT_EQ(setting(p, name), value) << name;
  for (int b = 0; b < 3; ++b)
  {
    // The meters start at 0 dB of gain reduction, which is a linear value of 1.0.
    EXPECT_EQ(p.reductionDb[b], 0.0);
    EXPECT_EQ(p.meterValues[b].load(), 1.0);
    EXPECT_EQ(p.meterStates[b], 1.0);
  }
  EXPECT_EQ(p.denormalOffset, 1e-15);
}

// Each case gets a fresh harness. Band outputs are halved (40 becomes 20, 13 becomes 6.5). The
// high input is scaled by 1.5 (40 becomes 60), while the low and mid inputs stay 1:1. Mixes are
// percentages divided by 100. Input and output gain in dB become 10^(dB/20), so -20 gives 0.1 and
// 20 gives 10. Oversampling 1 gives a factor of 2 and 64 samples of latency. A bypass value of 0
// clears the matching `active` flag.
TEST(EngineSettings, EachParameterConvertsIntoItsSetting)
{
  struct Case
  {
    int index;
    double value;
    const char* setting;
    // Compared exactly, so each expected value is computed the same way as the conversion. For
    // example, 7 / 100.0 and 7 * 0.01 can differ in the last bit.
    double expected;
  } cases[] = {
    {kLowAttack, 37, "lowAttack", 37},         {kMidRelease, 2500, "midRelease", 2500},
    {kHighAttack, 1, "highAttack", 1},         {kLowOutput, 40, "lowOutput", 20.0},
    {kMidOutput, 13, "midOutput", 6.5},        {kHighOutput, 0.1, "highOutput", 0.1 * 0.5},
    {kLowInput, 40, "lowInput", 40.0},         {kMidInput, 40, "midInput", 40.0},
    {kHighInput, 40, "highInput", 60.0},       {kHighInput, 0.3, "highInput", 0.3 * 1.5},
    {kLowMix, 0, "lowMix", 0.0},               {kMidMix, 33, "midMix", 33 / 100.0},
    {kMix, 100, "mix", 1.0},                   {kMix, 7, "mix", 7 / 100.0}, // a division, not * 0.01
    {kInput, 0, "inputGain", 1.0},             {kOutput, -20, "outputGain", 0.1},
    {kOutput, 20, "outputGain", 10.0},         {kInput, -6, "inputGain", std::pow(10.0, -6 / 20.0)},
    {kLowCrossover, 1200, "lowCrossover", 1200}, {kHighCrossover, 1200, "highCrossover", 1200},
    {kLowSidechain, 1, "lowSidechain", 1},     {kMidSidechain, 1, "midSidechain", 1},
    {kHighSidechain, 1, "highSidechain", 1},   {kLowBypass, 0, "lowActive", 0},
    {kMidBypass, 0, "midActive", 0},           {kHighBypass, 0, "highActive", 0},
    {kBypass, 0, "active", 0},                 {kOversampling, 1, "oversampling", 2},
    {kOversampling, 1, "latencySamples", 64},
  };
  for (const Case& c : cases)
  {
    // A new harness for each case, so an earlier case cannot leave settings behind for a later
    // one.
    PlugHarness h;
    h.set(c.index, c.value);
    EXPECT_EQ(setting(h.plug->engine, c.setting), c.expected) << c.setting << " from " << c.value;
  }
}

TEST(EngineSettings, OversamplingBackOffClearsLatency)
{
  PlugHarness h;
  h.set(kOversampling, 1);
  // Going back to 0 has to reset both the factor and the latency, not just the factor.
  h.set(kOversampling, 0);
  EXPECT_EQ(h.plug->engine.oversampling.load(), 0);
  EXPECT_EQ(h.plug->engine.latencySamples.load(), 0);
}

TEST(EngineSettings, MeterSlotsAndForeignIndicesChangeNothing)
{
  PlugHarness h;
  Tarvelo& p = *h.plug;
  // Set is called directly and OnParamChange is not, so neither value is passed on by these two
  // lines.
  p.GetParam(kLowMeter)->Set(1.0);
  p.GetParam(kLowInput)->Set(30.0); // stored but not announced
  // The meter slots and indices outside the parameter range must be ignored. The lowest int is
  // written as -2147483647 - 1 because the literal 2147483648 does not fit in an int. kLowInput is
  // not in the list, so its stored 30 must not reach the engine.
  for (int idx : {int(kLowMeter), int(kMidMeter), int(kHighMeter), 31, -1, 1000, -2147483647 - 1})
    p.OnParamChange(idx);
  EXPECT_EQ(p.engine.lowInput.load(), 0.0);
  // Writing to the meter slot must not overwrite the meter value that the engine publishes.
  EXPECT_EQ(p.engine.meterValues[0].load(), 1.0);
}

TEST(EngineSettings, NaNNeverReachesAParameter)
{
  PlugHarness h;
  Tarvelo& p = *h.plug;
  h.set(kLowInput, 12.0);
  // A NaN arriving through `set` and one arriving as a normalised value are both rejected. The
  // parameter and the engine keep 12.0, and mix stays at its default of 1.0.
  h.set(kLowInput, std::nan(""));
  p.GetParam(kMix)->SetNormalized(std::nan(""));
  p.OnParamChange(kMix);
  EXPECT_EQ(p.GetParam(kLowInput)->Value(), 12.0);
  EXPECT_EQ(p.engine.lowInput.load(), 12.0);
  EXPECT_EQ(p.engine.mix.load(), 1.0);
}

TEST(EngineSettings, AStateRestoreAnnouncesEveryParameter)
{
  PlugHarness src;
  src.set(kHighInput, 20.0);
  src.set(kOutput, -20.0);
  src.set(kOversampling, 1);
  iplug::IByteChunk chunk;
  src.plug->SerializeState(chunk);

  PlugHarness dst;
  // The return value is the read position after the state: 12 bytes of editor fields plus 8 for
  // each parameter. The restore itself passes the values on: 20 times 1.5 gives 30, -20 dB gives
  // 0.1, and oversampling gives 64 samples of latency.
  EXPECT_EQ(dst.plug->UnserializeState(chunk, 0), 260);
  EXPECT_EQ(dst.plug->engine.highInput.load(), 30.0);
  EXPECT_EQ(dst.plug->engine.outputGain.load(), 0.1);
  EXPECT_EQ(dst.plug->engine.latencySamples.load(), 64);
}
