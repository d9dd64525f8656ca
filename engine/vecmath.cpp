/*
 * Applies the chain's elementary functions and waveshaper element by element over arrays, in one
 * of two builds. With TARVELO_EXACT_LIBM each element goes through the scalar library. Otherwise
 * mapBody runs an operation object over the array in register-wide vectors. The macro compiles the
 * six functions per instruction set and gathers them into an implementationSet table. Each public
 * function forwards through chosen() to the table that forIsa returns for engineIsa().
 */
#include "vecmath.h"

#include <cmath>

#include "saturate.h"

#if defined(TARVELO_EXACT_LIBM)

namespace vecmath
{
// Element i is read before it is written, so y may be x. The results are those of the scalar calls
// in frame order.
void sin(const double* x, double* y, int n)
{
  for (int i = 0; i < n; ++i)
    y[i] = std::sin(x[i]);
}

void tanh(const double* x, double* y, int n)
{
  for (int i = 0; i < n; ++i)
    y[i] = std::tanh(x[i]);
}

void exp(const double* x, double* y, int n)
{
  for (int i = 0; i < n; ++i)
    y[i] = std::exp(x[i]);
}

void log(const double* x, double* y, int n)
{
  for (int i = 0; i < n; ++i)
    y[i] = std::log(x[i]);
}

void pow10(const double* x, double* y, int n)
{
  for (int i = 0; i < n; ++i)
    y[i] = std::pow(10.0, x[i]);
}

// Calls the scalar waveshaper of saturate.h with the same gain, so this build agrees bit for bit
// with a frame-by-frame chain.
void saturate(const double* x, double* y, int n, double shaperGain)
{
  for (int i = 0; i < n; ++i)
    y[i] = ::saturate(x[i], shaperGain);
}

const char* implementation() { return "libm"; }
} // namespace vecmath

#else

#include <cstring>

// The kernels take and return vectors wider than the baseline ABI's, but they are always inlined into a function
// compiled for their width: no call passes such a vector.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "vecmathKernels.h"

namespace
{
namespace vk = vecmathKernels;

// Doubles per register: 8 for AVX-512, 4 for AVX2, and 2 for SSE2 and any other set.
template <isa kSet>
constexpr int kWidth = kSet == isa::avx512 ? 8 : kSet == isa::avx2 ? 4 : 2;

/** op over x[0, n) into y: full vectors straight from the arrays, the last partial vector through a zero-padded
 *  copy, so nothing is read or written outside [0, n). No access assumes an alignment beyond 8 bytes. */
template <isa kSet, class Op>
TARVELO_KERNEL_BODY void mapBody(const double* x, double* y, int n, Op op)
{
  constexpr int W = kWidth<kSet>;
  typedef typename vk::lanes<W>::unaligned V;
  int i = 0;
  // Only whole vectors run straight from the arrays. For example, with n = 5 and W = 4, this loop
  // covers elements 0 to 3 and leaves i = 4 for the tail.
  for (; i + W <= n; i += W)
    *reinterpret_cast<V*>(y + i) = op.template apply<W>(*reinterpret_cast<const V*>(x + i));
  if (i < n)
  {
    // The padding lanes hold zeros, so the operation only sees defined values. With n = 5 and W =
    // 4, t is {x[4], 0, 0, 0}, bytes is 8, and only one result is copied back.
    double t[W] = {};
    const size_t bytes = sizeof(double) * static_cast<size_t>(n - i);
    std::memcpy(t, x + i, bytes);
    const V v = op.template apply<W>(*reinterpret_cast<const V*>(t));
    std::memcpy(y + i, &v, bytes);
  }
}

struct sinOp
{
  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    return vk::sin<W>(x);
  }
};

struct tanhOp
{
  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    return vk::tanh<W>(x);
  }
};

struct expOp
{
  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    return vk::exp<W>(x);
  }
};

struct logOp
{
  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    return vk::log<W>(x);
  }
};

struct pow10Op
{
  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    return vk::pow10<W>(x);
  }
};

/** saturate.h's waveshaper, its operations in its order. */
struct saturateOp
{
  double shaperGain;

  template <int W>
  TARVELO_VECMATH_INLINE typename vk::lanes<W>::d apply(typename vk::lanes<W>::d x) const
  {
    typedef typename vk::lanes<W>::d D;
    // x^4 is formed from x^3, one multiplication after it, rather than by squaring twice.
    const D x3 = (x * x) * x;
    const D x4 = x3 * x;
    const D s = vk::sin<W>(x4);
    return ((s - (vk::tanh<W>(x3) - vk::tanh<W>(x4))) * shaperGain) + x;
  }
};

// For one set, this defines six functions compiled with TARGET and a constexpr table k<SUFFIX>
// that points at them. TARGET is empty for SSE2, which needs no extra target attribute.
#define TARVELO_VECMATH_SET(SET, TARGET, SUFFIX, NAME)                                                              \
  TARGET void sin##SUFFIX(const double* x, double* y, int n) { mapBody<SET>(x, y, n, sinOp()); }                    \
  TARGET void tanh##SUFFIX(const double* x, double* y, int n) { mapBody<SET>(x, y, n, tanhOp()); }                  \
  TARGET void exp##SUFFIX(const double* x, double* y, int n) { mapBody<SET>(x, y, n, expOp()); }                    \
  TARGET void log##SUFFIX(const double* x, double* y, int n) { mapBody<SET>(x, y, n, logOp()); }                    \
  TARGET void pow10##SUFFIX(const double* x, double* y, int n) { mapBody<SET>(x, y, n, pow10Op()); }                \
  TARGET void saturate##SUFFIX(const double* x, double* y, int n, double shaperGain)                                \
  {                                                                                                                  \
    mapBody<SET>(x, y, n, saturateOp{shaperGain});                                                                   \
  }                                                                                                                  \
  constexpr vecmath::implementationSet k##SUFFIX{sin##SUFFIX, tanh##SUFFIX,  exp##SUFFIX,                            \
                                                 log##SUFFIX, pow10##SUFFIX, saturate##SUFFIX, NAME};

TARVELO_VECMATH_SET(isa::sse2, , Sse2, "vector SSE2")
TARVELO_VECMATH_SET(isa::avx2, TARVELO_TARGET_AVX2, Avx2, "vector AVX2")
TARVELO_VECMATH_SET(isa::avx512, TARVELO_TARGET_AVX512, Avx512, "vector AVX-512")

const vecmath::implementationSet& chosen() { return vecmath::forIsa(engineIsa()); }
} // namespace

namespace vecmath
{
// Maps a set to its table. Any value other than avx512 or avx2 gets the SSE2 table.
const implementationSet& forIsa(isa set)
{
  switch (set)
  {
    case isa::avx512: return kAvx512;
    case isa::avx2: return kAvx2;
    default: return kSse2;
  }
}

// Each call asks chosen() for the table and forwards its arguments unchanged.
void sin(const double* x, double* y, int n) { chosen().sin(x, y, n); }
void tanh(const double* x, double* y, int n) { chosen().tanh(x, y, n); }
void exp(const double* x, double* y, int n) { chosen().exp(x, y, n); }
void log(const double* x, double* y, int n) { chosen().log(x, y, n); }
void pow10(const double* x, double* y, int n) { chosen().pow10(x, y, n); }
void saturate(const double* x, double* y, int n, double shaperGain) { chosen().saturate(x, y, n, shaperGain); }

// The name field of the table chosen() gives, one of the three strings passed to the macro.
const char* implementation() { return chosen().name; }
} // namespace vecmath

#endif
