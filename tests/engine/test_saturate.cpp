#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "saturate.h"

namespace
{
// The gain the block frame computes once per block.
const double kShaperGain = std::pow(10.0, -2.25);

/** The waveshaper written out from its definition, in the order that fixes its last bits. */
double reference(double x, double g)
{
  const double cube = (x * x) * x;
  const double fourth = cube * x;
  const double colour = std::sin(fourth) - (std::tanh(cube) - std::tanh(fourth));
  return (colour * g) + x;
}
} // namespace

TEST(Saturate, NeverMovesMoreThanThreeShaperGains)
{
  for (double g : {kShaperGain, 0.1, 1.0})
  {
    for (int i = -20000; i <= 20000; ++i)
    {
      const double x = i * 0.0005; // -10 to 10
      const double slack = std::fabs(x) * std::numeric_limits<double>::epsilon();
      ASSERT_LE(std::fabs(saturate(x, g) - x), 3.0 * g + slack) << "x " << x << " gain " << g;
    }
    for (double x : {-1e6, -123.4, 50.0, 1e3, 1e6})
      EXPECT_LE(std::fabs(saturate(x, g) - x), 3.0 * g + std::fabs(x) * 1e-15) << "x " << x;
  }
}

TEST(Saturate, IsNearlyTheIdentityForSmallSignals)
{
  EXPECT_EQ(saturate(0.0, kShaperGain), 0.0);
  // For small x the colouring is about -shaperGain * x^3.
  for (double x : {1e-12, -1e-9, 1e-6, -1e-4, 1e-3, -1e-3})
  {
    const double deviation = saturate(x, kShaperGain) - x;
    EXPECT_LE(std::fabs(deviation), kShaperGain * std::fabs(x * x * x) * 1.01 + std::fabs(x) * 1e-16) << x;
  }
  EXPECT_NEAR(saturate(1e-2, kShaperGain) - 1e-2, kShaperGain * (2e-8 - 1e-6), 1e-15); // g (2 x^4 - x^3)
}

// The colouring is scaled down and added to x, so another order of operations changes the result only now and
// then: a dense sweep, checked to notice two plausible reorderings.
TEST(Saturate, FollowsItsFormulaToTheBit)
{
  int fourthOtherwise = 0, distributed = 0;
  for (int i = -2000; i <= 2000; ++i)
  {
    const double x = i * 0.00173;
    ASSERT_EQ(saturate(x, kShaperGain), reference(x, kShaperGain)) << "x " << x;

    const double cube = (x * x) * x;
    const double fourth = (x * x) * (x * x);
    const double viaOtherFourth =
      ((std::sin(fourth) - (std::tanh(cube) - std::tanh(fourth))) * kShaperGain) + x;
    fourthOtherwise += viaOtherFourth != reference(x, kShaperGain);
    const double f = cube * x;
    const double viaDistributed = x + kShaperGain * std::sin(f) - kShaperGain * (std::tanh(cube) - std::tanh(f));
    distributed += viaDistributed != reference(x, kShaperGain);
  }
  EXPECT_GT(fourthOtherwise, 0) << "the sweep would not notice x^4 formed as (x x)(x x)";
  EXPECT_GT(distributed, 0) << "the sweep would not notice the gain multiplied in term by term";
}
