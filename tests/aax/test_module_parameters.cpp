/*
 * Checks the parameters an AAX host sees on an initialised instance. Ids, names, indices and
 * normalised defaults are compared against a fixed table, and unknown ids and null outputs must be
 * rejected. The last test checks how normalised host updates become the real values found in the
 * saved chunk. Each test makes its own Effect from the fixture's create procedure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AAXModule.h"

using aaxtest::Effect;
using aaxtest::GetString;
using aaxtest::RegisteredModule;

using ModuleParameters = RegisteredModule;

namespace
{
// One expected row: the host id string, the displayed name and the default as a normalised value.
struct HostParameter
{
  const char* id;
  const char* name;
  double defaultNormalized;
};

double Pow(double x, double e) { return std::pow(x, e); }

// Rows are in index order, so row i must match index i. Ids 21 to 23 are absent, so index 20
// carries id "24", and the master bypass comes last at index 28.
const std::vector<HostParameter>& Expected()
{
  // Shaped defaults are written as a ratio raised to a power so the expected value follows the
  // same curve. For example, attack gives (9/49)^0.5 = 3/7, about 0.4286, and the crossovers use
  // exponent 1/1.5.
  static const std::vector<HostParameter> table = {
    {"1", "Low Attack", Pow(9.0 / 49.0, 0.5)},
    {"2", "Low Release", Pow(300.0 / 2900.0, 0.5)},
    {"3", "Low Input", 0.0},
    {"4", "Low Output", 0.0},
    {"5", "Low Mix", 1.0},
    {"6", "Mid Attack", Pow(9.0 / 49.0, 0.5)},
    {"7", "Mid Release", Pow(300.0 / 2900.0, 0.5)},
    {"8", "Mid Input", 0.0},
    {"9", "Mid Output", 0.0},
    {"10", "Mid Mix", 1.0},
    {"11", "High Attack", Pow(9.0 / 49.0, 0.5)},
    {"12", "High Release", Pow(300.0 / 2900.0, 0.5)},
    {"13", "High Input", 0.0},
    {"14", "High Output", 0.0},
    {"15", "High Mix", 1.0},
    {"16", "Low X-Over", Pow(375.0 / 1150.0, 1.0 / 1.5)},
    {"17", "High X-Overx", Pow(4300.0 / 10800.0, 1.0 / 1.5)},
    {"18", "Input", 0.5},
    {"19", "Output", 0.5},
    {"20", "Mix", 1.0},
    {"24", "Low Sidechain", 0.0},
    {"25", "Mid Sidechain", 0.0},
    {"26", "High Sidechain", 0.0},
    {"27", "Low Bypass", 1.0},
    {"28", "Mid Bypass", 1.0},
    {"29", "High Bypass", 1.0},
    {"30", "Bypass", 1.0},
    {"31", "Oversampling", 0.0},
    {"MasterBypassID", "Master Bypass", 0.0},
  };
  return table;
}
} // namespace

TEST_F(ModuleParameters, TwentyEightParametersAndTheMasterBypass)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  int32_t n = 0;
  ASSERT_EQ(effect->GetNumberOfParameters(&n), AAX_SUCCESS);
  ASSERT_EQ(n, static_cast<int32_t>(Expected().size()));

  for (int32_t i = 0; i < n; ++i)
  {
    const HostParameter& p = Expected()[static_cast<size_t>(i)];
    SCOPED_TRACE(p.id);
    AAX_CString id;
    ASSERT_EQ(effect->GetParameterIDFromIndex(i, &id), AAX_SUCCESS);
    EXPECT_STREQ(id.Get(), p.id);
    int32_t index = -1;
    EXPECT_EQ(effect->GetParameterIndex(p.id, &index), AAX_SUCCESS);
    EXPECT_EQ(index, i);
    EXPECT_EQ(GetString(*effect, &AAX_IACFEffectParameters::GetParameterName, p.id), p.name);
    double value = -1.0, defaultValue = -1.0;
    EXPECT_EQ(effect->GetParameterNormalizedValue(p.id, &value), AAX_SUCCESS);
    EXPECT_EQ(effect->GetParameterDefaultNormalizedValue(p.id, &defaultValue), AAX_SUCCESS);
    EXPECT_NEAR(defaultValue, p.defaultNormalized, 1e-12);
    // A fresh instance sits at its defaults, so the current value must equal the default exactly.
    EXPECT_EQ(value, defaultValue);
  }

  AAX_CString bypass;
  EXPECT_EQ(effect->GetMasterBypassParameter(&bypass), AAX_SUCCESS);
  EXPECT_STREQ(bypass.Get(), "MasterBypassID");
}

TEST_F(ModuleParameters, UnknownIDsAndBadArgumentsAreRefused)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  AAX_CString text;
  double value = 0.0;
  // Lookup is by exact string, so a leading zero, a trailing space, an empty or negative id, and
  // the missing ids 21 to 23 and 32 all fail.
  for (const char* id : {"0", "21", "22", "23", "32", "01", "1 ", "", "-1"})
  {
    SCOPED_TRACE(id);
    EXPECT_EQ(effect->GetParameterName(id, &text), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->GetParameterNormalizedValue(id, &value), AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(effect->UpdateParameterNormalizedValue(id, 0.5, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
  }
  EXPECT_EQ(effect->GetParameterName(nullptr, &text), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect->GetParameterName("1", nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect->GetParameterNormalizedValue("1", nullptr), AAX_ERROR_NULL_OBJECT);
  // Index 29 is one past the last of the 29 parameters.
  EXPECT_EQ(effect->GetParameterIDFromIndex(29, &text), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect->GetParameterIDFromIndex(-1, &text), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(effect->GetNumberOfParameters(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(ModuleParameters, HostUpdatesSetThePlugInsParameters)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  // kInput (index 17) runs from -20 to +20 dB: 0.75 is +10 dB, and the saved state carries the real value.
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("18", 0.75, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  // A switch takes whole values only.
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("24", 0.6, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  // Beyond the range: limited; not a number: ignored.
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("19", 7.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("20", std::nan(""), AAX_eUpdateSource_Parameter), AAX_SUCCESS);

  const std::vector<unsigned char> chunk = effect.Chunk();
  ASSERT_EQ(chunk.size(), 260u);
  // Each value sits as a double at byte 12 + 8 * index, with the zero-based index being the id
  // minus one. 260 bytes fit 12 leading bytes plus 31 such values.
  auto valueAt = [&](int paramIdx) {
    double v = 0.0;
    std::memcpy(&v, chunk.data() + 12 + 8 * paramIdx, sizeof v);
    return v;
  };
  // 0.75 of the -20 to +20 range is -20 + 0.75 * 40 = 10.
  EXPECT_EQ(valueAt(17), 10.0);
  // Id "24" lands at index 23, and its 0.6 was rounded up to the switch's 1.
  EXPECT_EQ(valueAt(23), 1.0);
  // The 7.0 update was limited to a normalised 1.0, which gives Output (id "19", index 18) its top
  // value of 20.
  EXPECT_EQ(valueAt(18), 20.0);
  // Mix keeps its default of 100 because the NaN update was dropped.
  EXPECT_EQ(valueAt(19), 100.0);

  double stored = 0.0;
  effect->GetParameterNormalizedValue("19", &stored);
  // The limited value is also what the host reads back.
  EXPECT_EQ(stored, 1.0);
}
