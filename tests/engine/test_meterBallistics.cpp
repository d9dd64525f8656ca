#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "meterBallistics.h"

namespace
{
uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
} // namespace

// The chain steps its meters side by side, four lanes at a time. Each lane must be meterStep of its own meter:
// gains above, below and equal to the state (equal takes the falling target), negative and zero gains, a NaN,
// states above 1 as at rest, at the rates the plug-in meets.
TEST(MeterBallistics, LanesStepAsMeterStepDoes)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct
  {
    double state, value;
  } lanes[][4] = {
    {{1.0, 0.5}, {0.5, 1.0}, {0.7, 0.7}, {1.0, 1.0}},
    {{1.003, 1.0}, {0.2, -0.4}, {0.3, 0.0}, {0.0, 0.0}},
    {{0.9, nan}, {1.0, 1e-300}, {0.6, -0.6}, {1.0, 2.0}},
  };
  for (double rate : {22050.0, 44100.0, 48000.0, 192000.0})
  {
    const double coef = meterCoefficient(rate);
    for (const auto& row : lanes)
    {
      v4d states = {row[0].state, row[1].state, row[2].state, row[3].state};
      const v4d values = {row[0].value, row[1].value, row[2].value, row[3].value};
      double expected[4] = {row[0].state, row[1].state, row[2].state, row[3].state};
      // Several steps, so that the lanes also meet the states they reach themselves.
      for (int step = 0; step < 200; ++step)
      {
        meterStep(states, values, v4d{} + coef);
        for (int k = 0; k < 4; ++k)
        {
          expected[k] = meterStep(expected[k], row[k].value, coef);
          ASSERT_EQ(bits(states[k]), bits(expected[k]))
            << "rate " << rate << ", lane " << k << ", step " << step << ", value " << row[k].value;
        }
      }
    }
  }
}

// The step overshoots the gain by 1.25 % on the side away from the state: a meter arrives in finite time.
TEST(MeterBallistics, TargetLiesBeyondTheGain)
{
  const double coef = meterCoefficient(48000.0);
  const struct
  {
    double state, value, target;
  } cases[] = {
    {1.0, 0.5, 0.5 * 0.9875}, {0.5, 1.0, 1.0 * 1.0125}, {0.5, -1.0, 1.0 * 1.0125}, {0.7, 0.7, 0.7 * 0.9875},
  };
  for (const auto& c : cases)
    EXPECT_EQ(meterStep(c.state, c.value, coef), (c.state - c.target) * coef + c.target) << c.state << " to " << c.value;
}
