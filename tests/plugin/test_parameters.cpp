/*
 * Checks the parameter table and the fixed configuration. kTable declares every parameter's name,
 * type, default, range, step, unit label and curve exponent, and static_assert ties its length to
 * kNumParams. The tests compare each live parameter against its row and check the normalised
 * mapping and its inverse. They also check display text, clamping and switch rounding,
 * independence between objects, identity and editor limits, and which bus arrangements LegalIO
 * accepts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "PlugFixture.h"

namespace
{
// One expected parameter; exponent gives the curve used for the mid-travel check below.
struct ParamRow
{
  int index;
  const char* name;
  iplug::IParam::EParamType type;
  double defaultValue, minValue, maxValue, step;
  const char* label;
  double exponent; // 1 for linear
};

using T = iplug::IParam;
// The three meter rows have type none, an empty name and range 0 to 1; switches are integers from
// 0 to 1 with step 1.
const ParamRow kTable[] = {
  {kLowAttack, "Low Attack", T::kTypeDouble, 10, 1, 50, 1, "ms", 2.0},
  {kLowRelease, "Low Release", T::kTypeDouble, 400, 100, 3000, 1, "ms", 2.0},
  {kLowInput, "Low Input", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kLowOutput, "Low Output", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kLowMix, "Low Mix", T::kTypeDouble, 100, 0, 100, 1, "%", 1.0},
  {kMidAttack, "Mid Attack", T::kTypeDouble, 10, 1, 50, 1, "ms", 2.0},
  {kMidRelease, "Mid Release", T::kTypeDouble, 400, 100, 3000, 1, "ms", 2.0},
  {kMidInput, "Mid Input", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kMidOutput, "Mid Output", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kMidMix, "Mid Mix", T::kTypeDouble, 100, 0, 100, 1, "%", 1.0},
  {kHighAttack, "High Attack", T::kTypeDouble, 10, 1, 50, 1, "ms", 2.0},
  {kHighRelease, "High Release", T::kTypeDouble, 400, 100, 3000, 1, "ms", 2.0},
  {kHighInput, "High Input", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kHighOutput, "High Output", T::kTypeDouble, 0, 0, 40, 0.1, "dB", 1.0},
  {kHighMix, "High Mix", T::kTypeDouble, 100, 0, 100, 1, "%", 1.0},
  {kLowCrossover, "Low X-Over", T::kTypeDouble, 425, 50, 1200, 1, "Hz", 1.5},
  {kHighCrossover, "High X-Overx", T::kTypeDouble, 5500, 1200, 12000, 1, "Hz", 1.5},
  {kInput, "Input", T::kTypeDouble, 0, -20, 20, 0.1, "dB", 1.0},
  {kOutput, "Output", T::kTypeDouble, 0, -20, 20, 0.1, "dB", 1.0},
  {kMix, "Mix", T::kTypeDouble, 100, 0, 100, 1, "%", 1.0},
  {kLowMeter, "", T::kTypeNone, 0, 0, 1, 1, "", 1.0},
  {kMidMeter, "", T::kTypeNone, 0, 0, 1, 1, "", 1.0},
  {kHighMeter, "", T::kTypeNone, 0, 0, 1, 1, "", 1.0},
  {kLowSidechain, "Low Sidechain", T::kTypeInt, 0, 0, 1, 1, "", 1.0},
  {kMidSidechain, "Mid Sidechain", T::kTypeInt, 0, 0, 1, 1, "", 1.0},
  {kHighSidechain, "High Sidechain", T::kTypeInt, 0, 0, 1, 1, "", 1.0},
  {kLowBypass, "Low Bypass", T::kTypeInt, 1, 0, 1, 1, "", 1.0},
  {kMidBypass, "Mid Bypass", T::kTypeInt, 1, 0, 1, 1, "", 1.0},
  {kHighBypass, "High Bypass", T::kTypeInt, 1, 0, 1, 1, "", 1.0},
  {kBypass, "Bypass", T::kTypeInt, 1, 0, 1, 1, "", 1.0},
  {kOversampling, "Oversampling", T::kTypeInt, 0, 0, 1, 1, "", 1.0},
};
// Adding a parameter without a row here fails to compile.
static_assert(std::size(kTable) == kNumParams);
} // namespace

TEST(ParameterTable, EveryParameterHasItsDeclaredShape)
{
  Tarvelo plug({});
  ASSERT_EQ(plug.NParams(), 31);
  for (const ParamRow& row : kTable)
  {
    SCOPED_TRACE(row.index);
    const iplug::IParam* p = plug.GetParam(row.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), row.name);
    EXPECT_EQ(p->Type(), row.type);
    EXPECT_EQ(p->GetDefault(), row.defaultValue);
    EXPECT_EQ(p->Value(), row.defaultValue);
    EXPECT_EQ(p->GetMin(), row.minValue);
    EXPECT_EQ(p->GetMax(), row.maxValue);
    EXPECT_EQ(p->GetStep(), row.step);
    EXPECT_STREQ(p->GetLabel(), row.label);
    EXPECT_TRUE(p->GetCanAutomate());
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_EQ(p->GetStepped(), row.type == T::kTypeInt);
    // The shape shows in the middle of the travel: min + range * 0.5^exponent (switches round it to 1).
    const double middle = row.minValue + (row.maxValue - row.minValue) * std::pow(0.5, row.exponent);
    EXPECT_DOUBLE_EQ(p->FromNormalized(0.5), row.type == T::kTypeInt ? 1.0 : middle);
  }
  // Indices 31 and -1 must both yield nullptr.
  EXPECT_EQ(plug.GetParam(31), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
}

TEST(ParameterTable, NormalisedPositionsFollowTheirCurves)
{
  Tarvelo plug({});
  EXPECT_DOUBLE_EQ(plug.GetParam(kLowAttack)->FromNormalized(0.5), 13.25); // not rounded to its 1 ms step
  // 100 + 2900 * 0.25.
  EXPECT_DOUBLE_EQ(plug.GetParam(kLowRelease)->FromNormalized(0.5), 825.0);
  // 0.35355339059327373 is 0.5^1.5, the same curve as in the table.
  EXPECT_NEAR(plug.GetParam(kLowCrossover)->FromNormalized(0.5), 50 + 1150 * 0.35355339059327373, 1e-9);
  EXPECT_NEAR(plug.GetParam(kHighCrossover)->FromNormalized(0.5), 1200 + 10800 * 0.35355339059327373, 1e-9);
  // And back: value -> normalised -> value.
  for (int i : {kLowAttack, kLowRelease, kLowCrossover, kHighCrossover, kInput, kMix})
  {
    iplug::IParam* p = plug.GetParam(i);
    // The round trip must hold within 1e-12 at both ends and at four points in between.
    for (double n : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0})
      EXPECT_NEAR(p->ToNormalized(p->FromNormalized(n)), n, 1e-12) << p->GetName() << " at " << n;
  }
}

// Oversampling shows its own words; the other switches show 0 or 1. Input -3.25 shows one decimal
// as -3.2, while Low Attack 13.25 shows none.
TEST(ParameterTable, DisplayTexts)
{
  Tarvelo plug({});
  struct Case
  {
    int index;
    double value;
    const char* shown;
  } cases[] = {
    {kOversampling, 0, "Oversampling Off"}, {kOversampling, 1, "Oversampling On"},
    {kBypass, 0, "0"},                      {kBypass, 1, "1"},
    {kLowSidechain, 1, "1"},                {kLowInput, 12.5, "12.5"},
    {kInput, -3.25, "-3.2"},                {kLowAttack, 13.25, "13"},
    {kHighCrossover, 5500, "5500"},         {kMix, 100, "100"},
  };
  for (const Case& c : cases)
  {
    iplug::IParam* p = plug.GetParam(c.index);
    p->Set(c.value);
    EXPECT_EQ(p->GetDisplay(), c.shown) << p->GetName();
  }
}

// Out-of-range values are clamped to the limits; switches round to whole numbers, with 0.5 going
// to 1.
TEST(ParameterTable, ValuesAreLimitedAndSwitchesWhole)
{
  Tarvelo plug({});
  struct Case
  {
    int index;
    double set;
    double held;
  } cases[] = {
    {kLowAttack, 0.0, 1.0},   {kLowAttack, 99.0, 50.0}, {kInput, -40.0, -20.0}, {kMix, 100.5, 100.0},
    {kBypass, 0.6, 1.0},      {kBypass, 0.4, 0.0},      {kBypass, 0.5, 1.0},    {kOversampling, 7.0, 1.0},
    {kLowSidechain, -3, 0.0}, {kLowInput, 12.34, 12.34}, // a double keeps its value, not rounded to the step
  };
  for (const Case& c : cases)
  {
    iplug::IParam* p = plug.GetParam(c.index);
    p->Set(c.set);
    EXPECT_EQ(p->Value(), c.held) << p->GetName() << " set to " << c.set;
  }
}

// Setting Low Input on a must not reach b's parameter or b's engine, and each object has its own
// compressor.
TEST(ParameterTable, ObjectsAreIndependent)
{
  Tarvelo a({});
  Tarvelo b({});
  a.GetParam(kLowInput)->Set(20.0);
  a.OnParamChange(kLowInput);
  EXPECT_EQ(b.GetParam(kLowInput)->Value(), 0.0);
  EXPECT_EQ(b.engine.lowInput.load(), 0.0);
  EXPECT_NE(&a.engine.lowComp, &b.engine.lowComp);
}

TEST(Configuration, IdentityAndLimits)
{
  Tarvelo plug({});
  EXPECT_STREQ(plug.GetPluginName(), "Tarvelo");
  EXPECT_STREQ(plug.GetProductName(), "Tarvelo");
  EXPECT_STREQ(plug.GetMfrName(), "Corvantis");
  EXPECT_EQ(plug.GetUniqueID(), 0x54727631); // 'Trv1'
  EXPECT_EQ(plug.GetMfrID(), 0x4372766E);    // 'Crvn'
  // The version string checked next is the text form of this value.
  EXPECT_EQ(plug.GetPluginVersion(false), 0x00010000);
  EXPECT_EQ(plug.GetPluginVersionStr(), "1.0.0");
  EXPECT_EQ(plug.GetPluginType(), 0);
  EXPECT_FALSE(plug.DoesMIDIIn());
  EXPECT_FALSE(plug.DoesMIDIOut());
  EXPECT_TRUE(plug.DoesStateChunks());
  EXPECT_TRUE(plug.HasUI());
  EXPECT_FALSE(plug.GetHostResizeEnabled());
  // Minimum size is the default halved and maximum is the default doubled: 997 gives 498 and 1994,
  // 612 gives 306 and 1224.
  EXPECT_EQ(plug.GetEditorWidth(), 997);
  EXPECT_EQ(plug.GetEditorHeight(), 612);
  EXPECT_EQ(plug.GetMinWidth(), 498);
  EXPECT_EQ(plug.GetMaxWidth(), 1994);
  EXPECT_EQ(plug.GetMinHeight(), 306);
  EXPECT_EQ(plug.GetMaxHeight(), 1224);
  EXPECT_EQ(plug.NPresets(), 1);
  EXPECT_STREQ(plug.GetPresetName(0), "empty");
  // Eight arrangements are listed, matching the eight I/O configurations checked in the next test.
  EXPECT_STREQ(plug.GetChannelIOStr(), "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2");
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.GetUI(), nullptr);
  EXPECT_TRUE(static_cast<bool>(plug.mMakeGraphicsFunc));
  EXPECT_TRUE(static_cast<bool>(plug.mLayoutFunc));
}

TEST(Configuration, ChannelArrangements)
{
  Tarvelo plug({});
  // Each case gives the channel count of every input bus and every output bus.
  ASSERT_EQ(plug.NIOConfigs(), 8);
  struct Case
  {
    std::vector<int> in, out;
    bool legal;
  } cases[] = {
    {{1}, {1}, true},       {{1, 1}, {1}, true},  {{1, 2}, {1}, true},  {{1, 2}, {2}, true},
    {{2, 1}, {1}, true},    {{2, 1}, {2}, true},  {{2}, {2}, true},     {{2, 2}, {2}, true},
    {{2, 0}, {2}, true},    {{1, 0}, {1}, true},  {{1}, {2}, false},    {{2}, {1}, false},
    {{1, 1}, {2}, false},   {{2, 2}, {1}, false}, {{6}, {6}, false},    {{2, 2, 2}, {2}, false},
  };
  // The failure message reads in[0], so every case needs at least one input bus.
  for (const Case& c : cases)
    EXPECT_EQ(plug.LegalIO(c.in, c.out), c.legal) << c.in.size() << " in buses, first " << c.in[0];
}
