#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "isa.h"
#include "saturate.h"
#include "vecmath.h"

namespace
{
std::vector<double> noise(size_t n, double amp, uint32_t seed)
{
  std::vector<double> v(n);
  for (auto& x : v)
  {
    seed = seed * 1664525u + 1013904223u;
    x = amp * ((static_cast<double>(seed >> 8) / 8388608.0) - 1.0);
  }
  return v;
}

uint64_t bits(double x)
{
  uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

/** Distance in units in the last place between two finite doubles of the same sign. */
uint64_t ulps(double a, double b) { return bits(a) > bits(b) ? bits(a) - bits(b) : bits(b) - bits(a); }
} // namespace

// Every length up to a few vectors (the partial last vector is padded), in place too, against the scalar libm:
// the same bits in the exact build, within 4 ulp (the libm's error and the kernels' added) otherwise.
TEST(Vecmath, MatchesTheScalarLibm)
{
  struct Fn
  {
    const char* name;
    void (*vec)(const double*, double*, int);
    double (*ref)(double);
    double lo, hi;
  };
  const Fn fns[] = {
    {"sin", vecmath::sin, [](double v) { return std::sin(v); }, -2.0, 2.0},
    {"tanh", vecmath::tanh, [](double v) { return std::tanh(v); }, -3.0, 3.0},
    {"exp", vecmath::exp, [](double v) { return std::exp(v); }, -8.0, 1.0},
    {"log", vecmath::log, [](double v) { return std::log(v); }, 1e-6, 2.0},
    {"pow10", vecmath::pow10, [](double v) { return std::pow(10.0, v); }, -0.2, 0.2},
  };
#if defined(TARVELO_EXACT_LIBM)
  const uint64_t allowed = 0;
#else
  const uint64_t allowed = 4;
#endif
  for (const Fn& f : fns)
  {
    for (int n = 0; n <= 35; ++n)
    {
      auto x = noise(static_cast<size_t>(n) + 1, 1.0, static_cast<uint32_t>(n) + 11);
      for (auto& v : x)
        v = f.lo + (v + 1.0) * 0.5 * (f.hi - f.lo);
      const double guard = x[static_cast<size_t>(n)];
      std::vector<double> y(x.size(), -7.0);
      f.vec(x.data(), y.data(), n);
      for (int i = 0; i < n; ++i)
        ASSERT_LE(ulps(y[i], f.ref(x[i])), allowed) << f.name << "(" << x[i] << "), n = " << n;
      EXPECT_EQ(y[static_cast<size_t>(n)], -7.0) << f.name << " wrote past n = " << n;
      f.vec(x.data(), x.data(), n);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(bits(x[i]), bits(y[i])) << f.name << " in place, n = " << n;
      EXPECT_EQ(x[static_cast<size_t>(n)], guard);
    }
  }
}

TEST(Vecmath, SaturateIsTheWaveshaper)
{
  const double g = std::pow(10.0, -2.25);
  auto x = noise(200, 1.6, 5);
  std::vector<double> y(x.size());
  vecmath::saturate(x.data(), y.data(), static_cast<int>(x.size()), g);
  for (size_t i = 0; i < x.size(); ++i)
  {
#if defined(TARVELO_EXACT_LIBM)
    ASSERT_EQ(bits(y[i]), bits(saturate(x[i], g))) << "x = " << x[i];
#else
    ASSERT_NEAR(y[i], saturate(x[i], g), 1e-15 * std::max(1.0, std::fabs(x[i]))) << "x = " << x[i];
#endif
  }
}

#if !defined(TARVELO_EXACT_LIBM)
namespace
{
using Unary = void (*)(const double*, double*, int);
using Member = Unary vecmath::implementationSet::*;

bool processorHas(isa set)
{
  __builtin_cpu_init();
  switch (set)
  {
    case isa::avx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
    case isa::avx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
}

std::vector<isa> setsHere()
{
  std::vector<isa> sets;
  for (isa s : {isa::sse2, isa::avx2, isa::avx512})
  {
    if (processorHas(s))
      sets.push_back(s);
  }
  return sets;
}

/** Error in units of the last place of the double nearest to the exact value (2^-1074 among the subnormals). */
double ulpError(double y, long double exact)
{
  if (std::isinf(exact) || exact == 0.0L)
    return y == static_cast<double>(exact) ? 0.0 : INFINITY;
  const double nearest = static_cast<double>(exact);
  const int e = std::max(std::ilogb(nearest), DBL_MIN_EXP - 1);
  const long double unit = std::ldexp(1.0L, e - (DBL_MANT_DIG - 1));
  return static_cast<double>(std::fabs(static_cast<long double>(y) - exact) / unit);
}

/** sin with an exact reduction to [-pi/4, pi/4] first: some long double sines (x87's fsin, which mingw's
 *  libm uses) reduce large arguments with a 66-bit pi. k times each 32-bit piece of pi / 2 is exact for the
 *  |x| < 1e6 tested here. */
long double exactSin(long double x)
{
  const long double k = nearbyintl(x * 0xa2f9836e4e441529p-64L);
  const long double r = ((x - k * 0xc90fdaa200000000p-63L) - k * 0x85a308d300000000p-97L) - k * 0x98cc51701b839a25p-132L;
  switch (static_cast<long long>(k) & 3)
  {
    case 0: return sinl(r);
    case 1: return cosl(r);
    case 2: return -sinl(r);
    default: return -cosl(r);
  }
}

struct Range
{
  const char* name;
  Member fn;
  long double (*exact)(long double);
  double lo, hi;
  bool logarithmic; // magnitudes spread evenly over the exponents, both signs when lo < 0
  double boundUlp;
};

// The ranges the chain feeds: sin(x^4) and tanh(x^3), tanh(x^4) of the detector and output signals (large for
// loud input), exp of gain reductions (0 down to the subnormal results), log of envelope magnitudes and
// pow10 of the conditioned signal / 20; the bounds are those vecmathKernels.h states.
const Range kRanges[] = {
  {"sin", &vecmath::implementationSet::sin, exactSin, -4.0, 4.0, false, 1.0},
  {"sin", &vecmath::implementationSet::sin, exactSin, -1e6, 1e6, false, 1.0},
  {"sin", &vecmath::implementationSet::sin, exactSin, 1e-300, 1e6, true, 1.0},
  {"tanh", &vecmath::implementationSet::tanh, [](long double v) { return tanhl(v); }, -4.0, 4.0, false, 1.5},
  {"tanh", &vecmath::implementationSet::tanh, [](long double v) { return tanhl(v); }, -40.0, 40.0, false, 1.5},
  {"tanh", &vecmath::implementationSet::tanh, [](long double v) { return tanhl(v); }, -1e-300, 1.0, true, 1.5},
  {"exp", &vecmath::implementationSet::exp, [](long double v) { return expl(v); }, -2.0, 2.0, false, 1.0},
  {"exp", &vecmath::implementationSet::exp, [](long double v) { return expl(v); }, -745.0, 709.0, false, 1.0},
  {"exp", &vecmath::implementationSet::exp, [](long double v) { return expl(v); }, -1e-300, 700.0, true, 1.0},
  {"log", &vecmath::implementationSet::log, [](long double v) { return logl(v); }, 0.5, 2.0, false, 1.0},
  {"log", &vecmath::implementationSet::log, [](long double v) { return logl(v); }, 4.9e-324, 1e300, true, 1.0},
  {"pow10", &vecmath::implementationSet::pow10, [](long double v) { return powl(10.0L, v); }, -0.3, 0.3, false,
   1.0},
  {"pow10", &vecmath::implementationSet::pow10, [](long double v) { return powl(10.0L, v); }, -323.0, 308.0, false,
   1.0},
};

std::vector<double> samples(const Range& r, size_t n, uint32_t seed)
{
  auto x = noise(n, 1.0, seed);
  for (auto& v : x)
  {
    const double unit = (v + 1.0) * 0.5;
    if (!r.logarithmic)
    {
      v = r.lo + unit * (r.hi - r.lo);
      continue;
    }
    const double lo = std::log(std::fabs(r.lo));
    const double magnitude = std::exp(lo + unit * (std::log(r.hi) - lo));
    v = (r.lo < 0.0 && (bits(unit) & 1) != 0) ? -magnitude : magnitude;
  }
  return x;
}
} // namespace

// Each instruction set this processor has against an exact (long double) reference over the chain's ranges.
TEST(Vecmath, WithinTheStatedBounds)
{
  for (isa set : setsHere())
  {
    const vecmath::implementationSet& impl = vecmath::forIsa(set);
    for (const Range& r : kRanges)
    {
      const auto x = samples(r, 40000, 17);
      std::vector<double> y(x.size());
      (impl.*r.fn)(x.data(), y.data(), static_cast<int>(x.size()));
      double worst = 0.0;
      double worstAt = 0.0;
      for (size_t i = 0; i < x.size(); ++i)
      {
        const double e = ulpError(y[i], r.exact(x[i]));
        if (!(e <= worst))
        {
          worst = e;
          worstAt = x[i];
        }
      }
      EXPECT_LE(worst, r.boundUlp) << impl.name << " " << r.name << " on [" << r.lo << ", " << r.hi << "] at "
                                   << worstAt;
    }
  }
}

/** The platform's sine at run time (a compile-time one may be more exact than the libm the kernels defer to). */
double libmSin(double x)
{
  volatile double v = x;
  return std::sin(v);
}

// Infinities, NaNs, zeros of both signs, the bounds of the exponent range, and the exact values the chain relies
// on (log(1) = 0 for the band lane that stays at 1, exp(0) = pow10(0) = 1 for no reduction and a silent frame).
TEST(Vecmath, SpecialValues)
{
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case
  {
    const char* name;
    Member fn;
    double x, expected;
  };
  const Case cases[] = {
    {"sin", &vecmath::implementationSet::sin, 0.0, 0.0},
    {"sin", &vecmath::implementationSet::sin, -0.0, -0.0},
    {"sin", &vecmath::implementationSet::sin, inf, nan},
    {"sin", &vecmath::implementationSet::sin, nan, nan},
    {"sin", &vecmath::implementationSet::sin, 1e22, libmSin(1e22)},
    {"sin", &vecmath::implementationSet::sin, -3e6, libmSin(-3e6)},
    {"tanh", &vecmath::implementationSet::tanh, 0.0, 0.0},
    {"tanh", &vecmath::implementationSet::tanh, -0.0, -0.0},
    {"tanh", &vecmath::implementationSet::tanh, inf, 1.0},
    {"tanh", &vecmath::implementationSet::tanh, -inf, -1.0},
    {"tanh", &vecmath::implementationSet::tanh, 1e300, 1.0},
    {"tanh", &vecmath::implementationSet::tanh, -30.0, -1.0},
    {"tanh", &vecmath::implementationSet::tanh, 1e-310, 1e-310},
    {"tanh", &vecmath::implementationSet::tanh, nan, nan},
    {"exp", &vecmath::implementationSet::exp, 0.0, 1.0},
    {"exp", &vecmath::implementationSet::exp, -0.0, 1.0},
    {"exp", &vecmath::implementationSet::exp, inf, inf},
    {"exp", &vecmath::implementationSet::exp, -inf, 0.0},
    {"exp", &vecmath::implementationSet::exp, 710.0, inf},
    {"exp", &vecmath::implementationSet::exp, -746.0, 0.0},
    {"exp", &vecmath::implementationSet::exp, 1e300, inf},
    {"exp", &vecmath::implementationSet::exp, nan, nan},
    {"log", &vecmath::implementationSet::log, 1.0, 0.0},
    {"log", &vecmath::implementationSet::log, 0.0, -inf},
    {"log", &vecmath::implementationSet::log, -0.0, -inf},
    {"log", &vecmath::implementationSet::log, inf, inf},
    {"log", &vecmath::implementationSet::log, -1.0, nan},
    {"log", &vecmath::implementationSet::log, -inf, nan},
    {"log", &vecmath::implementationSet::log, nan, nan},
    {"log", &vecmath::implementationSet::log, 4.9406564584124654e-324, -744.44007192138121},
    {"pow10", &vecmath::implementationSet::pow10, 0.0, 1.0},
    {"pow10", &vecmath::implementationSet::pow10, 1.0, 10.0},
    {"pow10", &vecmath::implementationSet::pow10, 2.0, 100.0},
    {"pow10", &vecmath::implementationSet::pow10, 309.0, inf},
    {"pow10", &vecmath::implementationSet::pow10, -325.0, 0.0},
    {"pow10", &vecmath::implementationSet::pow10, inf, inf},
    {"pow10", &vecmath::implementationSet::pow10, -inf, 0.0},
    {"pow10", &vecmath::implementationSet::pow10, nan, nan},
  };
  for (isa set : setsHere())
  {
    const vecmath::implementationSet& impl = vecmath::forIsa(set);
    for (const Case& c : cases)
    {
      // In every lane of a full vector and in the padded last one.
      for (int n : {1, 8, 11})
      {
        std::vector<double> x(static_cast<size_t>(n), 0.5);
        x[static_cast<size_t>(n - 1)] = c.x;
        x[0] = c.x;
        std::vector<double> y(x.size());
        (impl.*c.fn)(x.data(), y.data(), n);
        for (int i : {0, n - 1})
        {
          if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(y[static_cast<size_t>(i)])) << impl.name << " " << c.name << "(" << c.x << ")";
          else
            EXPECT_EQ(bits(y[static_cast<size_t>(i)]), bits(c.expected))
              << impl.name << " " << c.name << "(" << c.x << ") = " << y[static_cast<size_t>(i)];
        }
      }
    }
  }
}

// The kernels use no fused multiply-add and no instruction-set-specific rounding: every set gives the bits of
// SSE2, so the Windows and Linux builds and every processor render the same output.
TEST(Vecmath, EveryInstructionSetGivesTheSameBits)
{
  const Member fns[] = {&vecmath::implementationSet::sin, &vecmath::implementationSet::tanh,
                        &vecmath::implementationSet::exp, &vecmath::implementationSet::log,
                        &vecmath::implementationSet::pow10};
  const vecmath::implementationSet& base = vecmath::forIsa(isa::sse2);
  // Wide values, then small ones (the kernels' shortcuts for whole vectors of them), then the two alternating,
  // so that a lane takes a shortcut in one width and the full path in another.
  auto x = noise(203, 40.0, 23);
  for (size_t i = 0; i < x.size(); ++i)
  {
    const bool small = (i >= 64 && i < 128) || (i >= 128 && i % 2 == 0);
    x[i] = small ? x[i] / 60.0 : x[i] * std::fabs(x[i]) * 0.5;
  }
  x[5] = 2e6; // the scalar path of sin in the middle of a vector
  std::vector<double> want(x.size()), got(x.size());
  for (isa set : setsHere())
  {
    const vecmath::implementationSet& impl = vecmath::forIsa(set);
    for (int n : {203, 17, 3})
    {
      for (Member fn : fns)
      {
        (base.*fn)(x.data(), want.data(), n);
        (impl.*fn)(x.data(), got.data(), n);
        for (int i = 0; i < n; ++i)
          ASSERT_EQ(bits(got[static_cast<size_t>(i)]), bits(want[static_cast<size_t>(i)]))
            << impl.name << " at x = " << x[static_cast<size_t>(i)];
      }
      base.saturate(x.data(), want.data(), n, 0.01);
      impl.saturate(x.data(), got.data(), n, 0.01);
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(bits(got[static_cast<size_t>(i)]), bits(want[static_cast<size_t>(i)]))
          << impl.name << " saturate at x = " << x[static_cast<size_t>(i)];
    }
  }
}

// The set in use is the one engineIsa() chose (TARVELO_ISA narrows it, so CI runs each path on one machine).
TEST(Vecmath, RunsTheChosenSet)
{
  EXPECT_STREQ(vecmath::implementation(), vecmath::forIsa(engineIsa()).name);
}
#endif
