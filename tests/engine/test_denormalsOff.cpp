#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "denormalsOff.h"

namespace
{
// Through volatile, so that the compiler cannot fold the arithmetic under the mode the test sets.
double product(double a, double b)
{
  volatile double x = a;
  volatile double y = b;
  return x * y;
}

const double kSubnormal = std::numeric_limits<double>::denorm_min() * 4096.0;
} // namespace

TEST(DenormalsOff, FlushesSubnormalResultsAndOperandsOnlyInItsScope)
{
  ASSERT_EQ(std::fpclassify(kSubnormal), FP_SUBNORMAL);
  EXPECT_EQ(std::fpclassify(product(1e-300, 1e-10)), FP_SUBNORMAL) << "the caller's usual mode";
  {
    const denormalsOff flushed;
    EXPECT_EQ(product(1e-300, 1e-10), 0.0) << "a subnormal result is flushed";
    EXPECT_EQ(product(kSubnormal, 1e300), 0.0) << "a subnormal operand reads as zero";
    EXPECT_EQ(product(1e-150, 1e-150), 1e-300) << "normal arithmetic is untouched";
  }
  EXPECT_EQ(std::fpclassify(product(1e-300, 1e-10)), FP_SUBNORMAL) << "the mode ends with the scope";
  EXPECT_NE(product(kSubnormal, 1e300), 0.0);
}

#if defined(TARVELO_HAVE_MXCSR)
TEST(DenormalsOff, GivesBackExactlyTheCallersControlWord)
{
  const unsigned original = _mm_getcsr();
  const unsigned modes = denormalsOff::kFlushToZero | denormalsOff::kDenormalsAreZero;
  // A caller without the modes, one with them already on, and one with a rounding mode of its own.
  const unsigned callers[] = {original & ~modes, original | modes, (original & ~modes) | 0x6000};
  for (const unsigned caller : callers)
  {
    SCOPED_TRACE(caller);
    _mm_setcsr(caller);
    {
      const denormalsOff outer;
      EXPECT_EQ(_mm_getcsr() & modes, modes);
      {
        const denormalsOff inner;
        EXPECT_EQ(_mm_getcsr() & modes, modes);
      }
      EXPECT_EQ(_mm_getcsr() & modes, modes) << "an inner scope leaves the outer one's mode";
    }
    const unsigned after = _mm_getcsr();
    _mm_setcsr(original);
    EXPECT_EQ(after, caller);
  }
}
#endif
