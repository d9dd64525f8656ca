// The 32 parameters as a host lists, shows and converts them.

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;
using Vst::ParameterInfo;

// One row of what the host should see for a parameter: its ID, its texts, its plain range and
// default, and the curve that maps normalized values to plain ones.
struct Expected
{
  Vst::ParamID id;
  const char* title;
  const char* units;
  double min, max, def;
  double exponent; // of the power-curve shape; 1 is linear
  int32 stepCount; // 0: continuous
};

// Rows follow the controller's list order, so a row's array index is also the index passed to
// getParameterInfo. The 31 plug-in parameters come first and the host bypass last, 32 rows in all;
// rows with stepCount 1 are the two-state switches and meter slots.
constexpr Expected kTable[] = {
  {0, "Low Attack", "ms", 1, 50, 10, 2.0, 0},
  {1, "Low Release", "ms", 100, 3000, 400, 2.0, 0},
  {2, "Low Input", "dB", 0, 40, 0, 1.0, 0},
  {3, "Low Output", "dB", 0, 40, 0, 1.0, 0},
  {4, "Low Mix", "%", 0, 100, 100, 1.0, 0},
  {5, "Mid Attack", "ms", 1, 50, 10, 2.0, 0},
  {6, "Mid Release", "ms", 100, 3000, 400, 2.0, 0},
  {7, "Mid Input", "dB", 0, 40, 0, 1.0, 0},
  {8, "Mid Output", "dB", 0, 40, 0, 1.0, 0},
  {9, "Mid Mix", "%", 0, 100, 100, 1.0, 0},
  {10, "High Attack", "ms", 1, 50, 10, 2.0, 0},
  {11, "High Release", "ms", 100, 3000, 400, 2.0, 0},
  {12, "High Input", "dB", 0, 40, 0, 1.0, 0},
  {13, "High Output", "dB", 0, 40, 0, 1.0, 0},
  {14, "High Mix", "%", 0, 100, 100, 1.0, 0},
  {15, "Low X-Over", "Hz", 50, 1200, 425, 1.5, 0},
  {16, "High X-Overx", "Hz", 1200, 12000, 5500, 1.5, 0},
  {17, "Input", "dB", -20, 20, 0, 1.0, 0},
  {18, "Output", "dB", -20, 20, 0, 1.0, 0},
  {19, "Mix", "%", 0, 100, 100, 1.0, 0},
  {20, "Low Meter", "", 0, 1, 0, 1.0, 1},
  {21, "Mid Meter", "", 0, 1, 0, 1.0, 1},
  {22, "High Meter", "", 0, 1, 0, 1.0, 1},
  {23, "Low Sidechain", "", 0, 1, 0, 1.0, 1},
  {24, "Mid Sidechain", "", 0, 1, 0, 1.0, 1},
  {25, "High Sidechain", "", 0, 1, 0, 1.0, 1},
  {26, "Low Bypass", "", 0, 1, 1, 1.0, 1},
  {27, "Mid Bypass", "", 0, 1, 1, 1.0, 1},
  {28, "High Bypass", "", 0, 1, 1, 1.0, 1},
  {29, "Bypass", "", 0, 1, 1, 1.0, 1},
  {30, "Oversampling", "", 0, 1, 0, 1.0, 1},
  {kHostBypassID, "Bypass", "", 0, 1, 0, 1.0, 1},
};

// Inverse of plain = min + (max - min) * n^exponent. For Low Attack (1 to 50 ms, exponent 2), the
// default 10 gives sqrt(9 / 49) ≈ 0.4286; for a linear row the fraction is left as it is.
double normalizedOf(const Expected& p, double plain) { return std::pow((plain - p.min) / (p.max - p.min), 1.0 / p.exponent); }

// Each test gets a fresh instance, so values set in one test never leak into another.
class Parameters : public ::testing::Test
{
protected:
  void SetUp() override
  {
    plugin = makeInstance();
    controller = plugin->controller();
    ASSERT_NE(controller, nullptr);
  }

  // Formats a normalized value through the controller. A failing call is reported with the ID, but
  // whatever the buffer then holds is still returned.
  std::string text(Vst::ParamID id, double normalized)
  {
    Vst::String128 s = {};
    EXPECT_EQ(controller->getParamStringByValue(id, normalized, s), kResultOk) << id;
    return toUtf8(s, 128);
  }

  std::unique_ptr<PluginInstance> plugin;
  Vst::IEditController* controller = nullptr;
};

TEST_F(Parameters, ThirtyOneOfThePluginAndTheHostBypass)
{
  ASSERT_EQ(controller->getParameterCount(), 32);
  ASSERT_EQ(plugin->parameters().size(), 32u);
  for (size_t i = 0; i < std::size(kTable); ++i)
  {
    const Expected& e = kTable[i];
    ParameterInfo info;
    // Filling with 0x55 first means a field the controller leaves unset cannot match an
    // expectation by luck, as a zeroed struct could.
    std::memset(&info, 0x55, sizeof(info));
    ASSERT_EQ(controller->getParameterInfo(static_cast<int32>(i), info), kResultOk);
    SCOPED_TRACE(std::string("parameter ") + std::to_string(e.id) + " \"" + e.title + "\"");
    EXPECT_EQ(info.id, e.id);
    EXPECT_EQ(toUtf8(info.title, 128), e.title);
    EXPECT_EQ(toUtf8(info.shortTitle, 128), e.title);
    EXPECT_EQ(toUtf8(info.units, 128), e.units);
    EXPECT_EQ(info.stepCount, e.stepCount);
    EXPECT_NEAR(info.defaultNormalizedValue, normalizedOf(e, e.def), 1e-12);
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
    // Every parameter is automatable; only the host bypass also carries kIsBypass.
    const int32 expectedFlags =
      ParameterInfo::kCanAutomate | (e.id == kHostBypassID ? static_cast<int32>(ParameterInfo::kIsBypass) : 0);
    EXPECT_EQ(info.flags, expectedFlags);
  }
  ParameterInfo info = {};
  // Indices just past each end are refused.
  EXPECT_NE(controller->getParameterInfo(32, info), kResultOk);
  EXPECT_NE(controller->getParameterInfo(-1, info), kResultOk);
}

TEST_F(Parameters, NormalizedAndPlainFollowTheShapes)
{
  for (const Expected& e : kTable)
  {
    SCOPED_TRACE(std::string("parameter ") + std::to_string(e.id));
    for (double n : {0.0, 0.1, 0.25, 0.5, 0.9, 1.0})
    {
      const double plain = controller->normalizedParamToPlain(e.id, n);
      // The curve is checked only for continuous rows; stepped rows only have to stay in range. A
      // continuous value must also survive the round trip back to normalized.
      if (e.stepCount == 0)
      {
        EXPECT_NEAR(plain, e.min + (e.max - e.min) * std::pow(n, e.exponent), 1e-9 * (e.max - e.min));
        EXPECT_NEAR(controller->plainParamToNormalized(e.id, plain), n, 1e-12);
      }
      EXPECT_GE(plain, e.min);
      EXPECT_LE(plain, e.max);
    }
  }
  // Worked points of the exponent-2 curves: 1 + 49 * 0.5^2 = 13.25 ms, and 100 + 2900 * 0.25 = 825
  // ms.
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(0, 0.5), 13.25);
  EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(1, 0.5), 825.0);
}

TEST_F(Parameters, ValuesShowWithTheirTextsAndPrecision)
{
  struct Case
  {
    Vst::ParamID id;
    double plain;
    const char* shown;
  };
  // Precision follows the unit: dB values show one decimal, while ms, Hz and % show none (13.25 ms
  // shows as 13). Oversampling shows a named text; the other switches show bare digits.
  const Case cases[] = {
    {2, 12.5, "12.5"},   {2, 40.0, "40.0"},  {17, -20.0, "-20.0"}, {0, 13.25, "13"}, {1, 3000.0, "3000"},
    {15, 425.0, "425"},  {19, 100.0, "100"}, {30, 0.0, "Oversampling Off"},          {30, 1.0, "Oversampling On"},
    {29, 1.0, "1"},      {23, 0.0, "0"},
  };
  for (const Case& c : cases)
  {
    const double n = controller->plainParamToNormalized(c.id, c.plain);
    EXPECT_EQ(text(c.id, n), c.shown) << "parameter " << c.id << " at " << c.plain;
  }

  Vst::String128 typed = {};
  Vst::ParamValue n = -1.0;
  toUtf16("12.5", typed, 128);
  ASSERT_EQ(controller->getParamValueByString(2, typed, n), kResultOk);
  EXPECT_NEAR(controller->normalizedParamToPlain(2, n), 12.5, 1e-9);
  toUtf16("Oversampling On", typed, 128);
  ASSERT_EQ(controller->getParamValueByString(30, typed, n), kResultOk);
  EXPECT_EQ(n, 1.0);
}

TEST_F(Parameters, ControllerValuesStartAtTheDefaults)
{
  for (const Expected& e : kTable)
    EXPECT_NEAR(controller->getParamNormalized(e.id), normalizedOf(e, e.def), 1e-12) << "parameter " << e.id;
}

TEST_F(Parameters, TheHostFindsParametersByTitleOrByID)
{
  EXPECT_EQ(plugin->resolveParameter("Low Input").id, 2u);
  EXPECT_EQ(plugin->resolveParameter("High X-Overx").id, 16u);
  EXPECT_EQ(plugin->resolveParameter("Mid Meter").id, 21u);
  EXPECT_EQ(plugin->resolveParameter("20").id, 20u);
  EXPECT_EQ(plugin->resolveParameter("65536").id, kHostBypassID);
  // A title must be unique to resolve: parameter 29 and the host bypass are both titled Bypass.
  EXPECT_THROW(plugin->resolveParameter("Bypass"), Error) << "the plug-in's switch and the host bypass share it";
  // Title matching is case-sensitive.
  EXPECT_THROW(plugin->resolveParameter("Low input"), Error);
  // 31 is not an ID here: the plug-in's IDs run from 0 to 30, and the host bypass is the one
  // reached as 65536.
  EXPECT_THROW(plugin->resolveParameter("31"), Error);
  // Plain values outside the range are rejected rather than clamped: Low Input ends at 40 dB. On
  // its linear 0 to 40 range, 10 dB is 0.25.
  EXPECT_THROW(plugin->normalizedFromPlain(plugin->resolveParameter("Low Input"), 40.5), Error);
  EXPECT_DOUBLE_EQ(plugin->normalizedFromPlain(plugin->resolveParameter("Low Input"), 10.0), 0.25);
}

} // namespace
} // namespace integration
