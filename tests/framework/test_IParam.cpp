/*
 * Unit tests fix how IParam holds and maps a value. They cover the state of a parameter that was
 * never initialised and what InitDouble and InitInt store. They also cover the linear and
 * power-curve mapping to and from the 0 to 1 normalised range, display precision and display
 * texts, and how Set treats out-of-range, stepped and NaN input. Each test builds its own IParam,
 * so no state passes between tests. Table-driven cases name the failing row through SCOPED_TRACE
 * or a streamed message.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "IParam.h"

using iplug::IParam;

namespace
{
// NaN and infinity serve as Set and SetNormalized arguments: infinities are expected to be limited
// to the range, and a NaN to be ignored.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(IParam, UndeclaredParameterHasTheDefaultState)
{
  IParam p;
  EXPECT_EQ(p.Type(), IParam::kTypeNone);
  EXPECT_STREQ(p.GetName(), "");
  EXPECT_STREQ(p.GetLabel(), "");
  EXPECT_EQ(p.GetMin(), 0.0);
  EXPECT_EQ(p.GetMax(), 1.0);
  EXPECT_EQ(p.GetStep(), 1.0);
  EXPECT_EQ(p.Value(), 0.0);
  EXPECT_EQ(p.GetDefault(), 0.0);
  EXPECT_FALSE(p.GetStepped());
  EXPECT_EQ(p.NDisplayTexts(), 0);
  EXPECT_EQ(p.FromNormalized(0.25), 0.25); // linear
  EXPECT_EQ(p.ToNormalized(0.75), 0.75);
  // With its default step of 1 an undeclared parameter shows no decimals, so 0.0 reads "0".
  EXPECT_EQ(p.GetDisplay(), "0");
  p.Set(0.7);
  EXPECT_EQ(p.Value(), 0.7);
  // 2.0 lies above the default range of 0 to 1, so Set holds the maximum, 1.0.
  p.Set(2.0);
  EXPECT_EQ(p.Value(), 1.0);
}

TEST(IParam, InitSetsRangeStepDefaultAndValue)
{
  const struct
  {
    const char* name;
    bool isInt;
    double defaultValue, minValue, maxValue, step;
    const char* label;
    // heldDefault is the default the parameter must end up with. A default outside the range is
    // limited to it: "Too High" has default 60 and range 1 to 50, so it holds 50, and "Clamped"
    // has 9 in 0 to 1, so it holds 1.
    double heldDefault;
  } cases[] = {
    {"Low Attack", false, 10, 1, 50, 1, "ms", 10},
    {"Low Input", false, 0, 0, 40, 0.1, "dB", 0},
    {"Input", false, 0, -20, 20, 0.1, "dB", 0},
    {"Too High", false, 60, 1, 50, 1, "ms", 50},
    {"Too Low", false, -1, 0, 100, 1, "%", 0},
    {"Bypass", true, 1, 0, 1, 1, "", 1},
    {"Steps", true, -2, -3, 3, 1, "", -2},
    {"Clamped", true, 9, 0, 1, 1, "", 1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    IParam p;
    // InitInt takes no step, so the integer rows' step of 1 is what GetStep must report by itself.
    // The casts lose nothing because those rows hold whole numbers.
    if (c.isInt)
      p.InitInt(c.name, static_cast<int>(c.defaultValue), static_cast<int>(c.minValue), static_cast<int>(c.maxValue),
                c.label);
    else
      p.InitDouble(c.name, c.defaultValue, c.minValue, c.maxValue, c.step, c.label);
    EXPECT_STREQ(p.GetName(), c.name);
    EXPECT_STREQ(p.GetLabel(), c.label);
    EXPECT_EQ(p.Type(), c.isInt ? IParam::kTypeInt : IParam::kTypeDouble);
    // Only integer parameters are stepped, even though the double rows carry a step too.
    EXPECT_EQ(p.GetStepped(), c.isInt);
    EXPECT_EQ(p.GetMin(), c.minValue);
    EXPECT_EQ(p.GetMax(), c.maxValue);
    EXPECT_EQ(p.GetStep(), c.step);
    EXPECT_EQ(p.GetDefault(), c.heldDefault);
    EXPECT_EQ(p.Value(), c.heldDefault);
  }
}

TEST(IParam, LinearShapeMapsBothWays)
{
  IParam p;
  p.InitDouble("Input", 0.0, -20.0, 20.0, 0.1, "dB");
  const struct
  {
    double value, normalized;
  } points[] = {{-20, 0}, {-10, 0.25}, {0, 0.5}, {5, 0.625}, {20, 1}};
  // Over the range -20 to 20 a normalised n maps to -20 + 40 n, so 0.625 gives -20 + 25 = 5. Every
  // point is exact in binary, which is why EXPECT_EQ works in both directions.
  for (const auto& pt : points)
  {
    EXPECT_EQ(p.FromNormalized(pt.normalized), pt.value);
    EXPECT_EQ(p.ToNormalized(pt.value), pt.normalized);
  }
  p.Set(5.0);
  EXPECT_EQ(p.GetNormalized(), 0.625);
  p.SetNormalized(0.25);
  EXPECT_EQ(p.Value(), -10.0);
}

TEST(IParam, PowerCurveShapeMapsBothWays)
{
  IParam attack;
  attack.InitDouble("Attack", 10.0, 1.0, 50.0, 1.0, "ms", 0, "", IParam::ShapePowCurve(2.0));
  EXPECT_EQ(attack.FromNormalized(0.5), 13.25); // 1 + 49 * 0.5^2, not stepped to 13
  // Inverting the curve gives (13.25 - 1) / 49 = 0.25, and its square root is 0.5.
  EXPECT_EQ(attack.ToNormalized(13.25), 0.5);
  EXPECT_EQ(attack.FromNormalized(0.0), 1.0);
  EXPECT_EQ(attack.FromNormalized(1.0), 50.0);
  attack.SetNormalized(0.5);
  EXPECT_EQ(attack.Value(), 13.25);

  IParam crossover;
  crossover.InitDouble("X-Over", 425.0, 50.0, 1200.0, 1.0, "Hz", 0, "", IParam::ShapePowCurve(1.5));
  // The 1.5 exponent has no exact binary result, so these checks allow a tolerance. 425 Hz is 375
  // above the 50 Hz minimum over a 1150 Hz span.
  EXPECT_NEAR(crossover.FromNormalized(0.5), 50.0 + 1150.0 * std::pow(0.5, 1.5), 1e-9);
  EXPECT_NEAR(crossover.ToNormalized(425.0), std::pow(375.0 / 1150.0, 1.0 / 1.5), 1e-12);

  for (const IParam* p : {&attack, &crossover})
  {
    // Mapping out and back must return the normalised value for both shapes, including both ends.
    for (double n : {0.0, 0.01, 0.1, 0.37, 0.5, 0.8, 0.99, 1.0})
      EXPECT_NEAR(p->ToNormalized(p->FromNormalized(n)), n, 1e-12) << p->GetName() << " at " << n;
  }
}

TEST(IParam, MappingLimitsOutOfRangeArguments)
{
  IParam p;
  p.InitDouble("Attack", 10.0, 1.0, 50.0, 1.0, "ms", 0, "", IParam::ShapePowCurve(2.0));
  // Normalised arguments beyond 0 to 1 and values beyond 1 to 50 are limited to the ends rather
  // than extrapolated along the curve.
  EXPECT_EQ(p.FromNormalized(1.5), 50.0);
  EXPECT_EQ(p.FromNormalized(-0.5), 1.0);
  EXPECT_EQ(p.ToNormalized(500.0), 1.0);
  EXPECT_EQ(p.ToNormalized(-3.0), 0.0);
}

TEST(IParam, DisplayPrecisionFollowsTheStep)
{
  const struct
  {
    // The number of decimals shown follows the decimals of the step: 1 for 0.1 and 0.5, 2 for 0.01
    // and 0.25, and 0 for 1 and 10.
    double step;
    int precision;
    double value;
    const char* shown;
  } cases[] = {
    {1.0, 0, 13.25, "13"},   {0.1, 1, 12.34, "12.3"}, {0.1, 1, -3.26, "-3.3"}, {0.01, 2, 3.14159, "3.14"},
    {0.5, 1, 2.26, "2.3"},   {0.25, 2, 0.3, "0.30"},  {10.0, 0, 42.4, "42"},   {0.1, 1, 40.0, "40.0"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " value " << c.value);
    IParam p;
    p.InitDouble("P", 0.0, -100.0, 100.0, c.step);
    EXPECT_EQ(p.GetDisplayPrecision(), c.precision);
    p.Set(c.value);
    // The text rounds to that precision without snapping to the step. With step 0.5, 2.26 shows
    // "2.3", not "2.5"; -3.26 rounds to "-3.3".
    EXPECT_EQ(p.GetDisplay(), c.shown);
    // Passing an explicit value with false (not normalised) must give the same text as showing the
    // held value.
    EXPECT_EQ(p.GetDisplay(c.value, false), c.shown);
  }
}

TEST(IParam, DisplayTextsReplaceTheNumber)
{
  IParam p;
  p.InitInt("Oversampling", 0, 0, 1);
  p.SetDisplayText(0, "Oversampling Off");
  p.SetDisplayText(1, "Oversampling On");
  EXPECT_EQ(p.NDisplayTexts(), 2);
  EXPECT_EQ(p.GetDisplay(), "Oversampling Off");
  p.Set(1.0);
  EXPECT_EQ(p.GetDisplay(), "Oversampling On");
  // GetDisplay(false) gives the number itself, "1", even though a text is set for that value.
  EXPECT_EQ(p.GetDisplay(false), "1");
  EXPECT_EQ(p.GetDisplay(0.0, true), "Oversampling Off"); // a normalised value
  EXPECT_STREQ(p.GetDisplayText(1.0), "Oversampling On");
  // 0.5 has no text of its own, so GetDisplayText returns null rather than the text of a nearby
  // value.
  EXPECT_EQ(p.GetDisplayText(0.5), nullptr);

  p.SetDisplayText(1, "On"); // the text of a value is replaced, not added
  EXPECT_EQ(p.NDisplayTexts(), 2);
  EXPECT_EQ(p.GetDisplay(), "On");

  IParam plain;
  plain.InitInt("Bypass", 1, 0, 1);
  // Without display texts, an integer parameter shows its number.
  EXPECT_EQ(plain.GetDisplay(), "1");
}

TEST(IParam, SetLimitsToTheRange)
{
  IParam p;
  p.InitDouble("Low Input", 0.0, 0.0, 40.0, 0.1, "dB");
  const struct
  {
    double set, held;
  } cases[] = {{-5, 0}, {50, 40}, {12.34, 12.34}, {40, 40}, {kInf, 40}, {-kInf, 0}, {1e300, 40}};
  // All rows set the same parameter in turn. Values below 0 hold 0, and values above 40 hold 40,
  // including infinity and 1e300. 12.34 is kept as it is even though the step is 0.1, because a
  // double parameter is not snapped.
  for (const auto& c : cases)
  {
    p.Set(c.set);
    EXPECT_EQ(p.Value(), c.held) << "set " << c.set;
  }
}

// Stepped parameters go to the nearest step, halves away from zero, then into the range.
TEST(IParam, SwitchesRoundToWholeSteps)
{
  IParam sw;
  sw.InitInt("Switch", 0, 0, 1);
  IParam steps;
  steps.InitInt("Steps", 0, -3, 3);
  const struct
  {
    IParam* p;
    double set, held;
  } cases[] = {
    {&sw, 0.6, 1},       {&sw, 0.4, 0},      {&sw, 0.5, 1},     {&sw, 0.49999, 0}, {&sw, 1.7, 1},
    {&sw, -0.3, 0},      {&sw, 7, 1},        {&steps, -0.5, -1}, {&steps, -1.5, -2}, {&steps, 2.5, 3},
    {&steps, -2.5, -3},  {&steps, 0.5, 1},   {&steps, 1.4999, 1}, {&steps, -0.4, 0}, {&steps, -9, -3},
  };
  // The rows share sw and steps, so each Set starts from the previous row's value, but the
  // expected result depends only on the value set. For example, -2.5 on steps rounds away from
  // zero to -3, and 7 on sw rounds to 7 and is then limited to 1.
  for (const auto& c : cases)
  {
    c.p->Set(c.set);
    EXPECT_EQ(c.p->Value(), c.held) << c.p->GetName() << " set to " << c.set;
    // Int must agree with the rounded value.
    EXPECT_EQ(c.p->Int(), static_cast<int>(c.held));
  }

  // Normalised values follow the same rule: on the 0 to 1 switch, 0.5 maps to the value 0.5, which
  // rounds up to 1.
  const struct
  {
    double normalized, held;
  } normalizedCases[] = {{0.6, 1}, {0.4, 0}, {0.5, 1}, {0.0, 0}, {1.0, 1}};
  for (const auto& c : normalizedCases)
  {
    sw.SetNormalized(c.normalized);
    EXPECT_EQ(sw.Value(), c.held) << "normalised " << c.normalized;
  }
}

TEST(IParam, NaNLeavesTheValueUnchanged)
{
  IParam dbl;
  dbl.InitDouble("Low Input", 0.0, 0.0, 40.0, 0.1, "dB");
  IParam attack;
  attack.InitDouble("Attack", 10.0, 1.0, 50.0, 1.0, "ms", 0, "", IParam::ShapePowCurve(2.0));
  IParam sw;
  sw.InitInt("Switch", 0, 0, 1);
  const struct
  {
    IParam* p;
    double before;
  } cases[] = {{&dbl, 17.5}, {&attack, 23.0}, {&sw, 1.0}};
  for (const auto& c : cases)
  {
    c.p->Set(c.before);
    // A NaN is ignored rather than limited to the range, so the value set just before it stays.
    c.p->Set(kNaN);
    EXPECT_EQ(c.p->Value(), c.before) << c.p->GetName() << " Set";
    c.p->SetNormalized(kNaN);
    EXPECT_EQ(c.p->Value(), c.before) << c.p->GetName() << " SetNormalized";
    // -kNaN flips the sign bit, so this checks that a NaN of either sign is ignored.
    c.p->SetNormalized(-kNaN);
    EXPECT_EQ(c.p->Value(), c.before) << c.p->GetName() << " SetNormalized, negative NaN";
  }
}

TEST(IParam, SetToDefaultRestoresTheDefault)
{
  IParam p;
  p.InitDouble("Mix", 100.0, 0.0, 100.0, 1.0, "%");
  p.Set(37.0);
  // SetToDefault returns to the default given to InitDouble, 100, not to the minimum.
  p.SetToDefault();
  EXPECT_EQ(p.Value(), 100.0);
}
