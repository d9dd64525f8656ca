#pragma once

// The chain's elementary functions on W doubles side by side, for vecmath.cpp: range reduction and a polynomial
// (the classic fdlibm reductions and kernels), in plain double arithmetic without fused multiply-adds, so that
// every instruction set and every platform computes the same bits. Branch-free except for sin's arguments beyond
// its reduction, which go to the scalar libm. The functions are always inlined: each copy is compiled for the
// registers of the function that uses it.
//
// Error bounds (round to nearest, measured against a long double reference in tests/engine/test_vecmath.cpp):
//   sin    <= 1 ulp for |x| < 1e6 (beyond: the scalar libm)
//   tanh   <= 1.5 ulp
//   exp    <= 1 ulp, down to the subnormal results
//   log    <= 1 ulp
//   pow10  <= 1 ulp
// They hold with the processor's flush-to-zero modes too, where subnormal results and inputs become zero.

#include <cmath>

#define TARVELO_VECMATH_INLINE inline __attribute__((always_inline))

namespace vecmathKernels
{
template <int W>
struct lanes
{
  typedef double d __attribute__((vector_size(8 * W)));
  typedef long long i __attribute__((vector_size(8 * W)));
  typedef unsigned long long u __attribute__((vector_size(8 * W)));
  /** For loads and stores at any 8-byte alignment. */
  typedef double unaligned __attribute__((vector_size(8 * W), aligned(8)));
};

/** 1.5 * 2^52: a double of magnitude below 2^51 added to it is rounded to an integer, which its low bits hold. */
constexpr double kRound = 0x1.8p52;
constexpr long long kRoundBits = 0x4338000000000000LL;

template <class D>
TARVELO_VECMATH_INLINE D splat(double v)
{
  return D{} + v;
}

/** Whether any lane of a comparison's result is set. */
template <int W>
TARVELO_VECMATH_INLINE bool anyLane(typename lanes<W>::i m)
{
  if constexpr (W == 8)
  {
    const typename lanes<4>::i h = __builtin_shufflevector(m, m, 0, 1, 2, 3) | __builtin_shufflevector(m, m, 4, 5, 6, 7);
    return anyLane<4>(h);
  }
  else if constexpr (W == 4)
  {
    const typename lanes<2>::i h = __builtin_shufflevector(m, m, 0, 1) | __builtin_shufflevector(m, m, 2, 3);
    return anyLane<2>(h);
  }
  else
    return (m[0] | m[1]) != 0;
}

/** The integer below 2^51 in magnitude that t = v + kRound holds, as a 64-bit integer. */
template <class D, class I>
TARVELO_VECMATH_INLINE I roundedBits(D t)
{
  return (I)t - kRoundBits;
}

/** 2^k for integers k in [-1022, 1023], given as 64-bit integers. */
template <class D, class I>
TARVELO_VECMATH_INLINE D powerOfTwo(I k)
{
  return (D)((k + 1023) << 52);
}

/** e^(hi - lo) - 1 for |hi - lo| <= ln 2 / 2 (fdlibm's rational form of exp, kept without its leading 1 so
 *  that it is also expm1). */
template <class D>
TARVELO_VECMATH_INLINE D expm1Reduced(D hi, D lo)
{
  const D r = hi - lo;
  const D t = r * r;
  const D c = r - t * (0x1.555555555553ep-3 +
                       t * (-0x1.6c16c16bebd93p-9 +
                            t * (0x1.1566aaf25de2cp-14 + t * (-0x1.bbd41c5d26bf1p-20 + t * 0x1.6376972bea4d0p-25))));
  return hi - (lo - (r * c) / (2.0 - c));
}

/** 2^n * e^(hi - lo) for whole n in [-1080, 1030] held in nd; the two steps of the scaling keep each factor
 *  normal, so the result overflows to infinity or rounds into the subnormals only at the last product. */
template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d scaledExp(typename lanes<W>::d nd, typename lanes<W>::d hi,
                                                      typename lanes<W>::d lo)
{
  typedef typename lanes<W>::d D;
  typedef typename lanes<W>::i I;
  const D y = 1.0 + expm1Reduced(hi, lo);
  const D half = (nd * 0.5 + kRound) - kRound;
  const I k1 = roundedBits<D, I>(half + kRound);
  const I k2 = roundedBits<D, I>((nd - half) + kRound);
  return (y * powerOfTwo<D, I>(k1)) * powerOfTwo<D, I>(k2);
}

constexpr double kLn2Hi = 0x1.62e42fee00000p-1; // 32 bits: n * kLn2Hi is exact for |n| < 2^21
constexpr double kLn2Lo = 0x1.a39ef35793c76p-33;

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d exp(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  // Beyond these bounds the result is infinity or zero; a NaN fails both comparisons and passes on.
  x = x > 710.0 ? splat<D>(710.0) : x;
  x = x < -746.0 ? splat<D>(-746.0) : x;
  const D nd = (x * 0x1.71547652b82fep+0 + kRound) - kRound;
  return scaledExp<W>(nd, x - nd * kLn2Hi, nd * kLn2Lo);
}

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d pow10(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  x = x > 310.0 ? splat<D>(310.0) : x;
  x = x < -330.0 ? splat<D>(-330.0) : x;
  // 10^x = 2^n * e^s with s = (x - n log10(2)) ln(10). d is exact (a 32-bit head of log10(2)); its product with
  // ln(10) is kept as a head and a tail (d split into 26 and 27 bits, ln(10) into a 26-bit head and the rest).
  const D nd = (x * 0x1.a934f0979a371p+1 + kRound) - kRound;
  const D d = x - nd * 0x1.3441350800000p-2;
  const D split = d * 134217729.0; // 2^27 + 1
  const D dHead = split - (split - d);
  const D dTail = d - dHead;
  constexpr double kLn10Head = 0x1.26bb1b8000000p+1;
  constexpr double kLn10Tail = 0x1.daaa8ac16ea57p-26;
  constexpr double kLog10Of2TailLn10 = 0x1.21e8e28a453bap-32; // (log10(2) - its 32-bit head) * ln(10)
  const D hi = dHead * kLn10Head;
  const D lo = nd * kLog10Of2TailLn10 - (dTail * kLn10Head + d * kLn10Tail);
  return scaledExp<W>(nd, hi, lo);
}

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d tanh(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  typedef typename lanes<W>::i I;
  typedef typename lanes<W>::u U;
  const U sign = (U)x & 0x8000000000000000ULL;
  D a = (D)((U)x ^ sign);
  // tanh rounds to 1 from 22 on (1 - tanh(22) < 2^-63).
  a = a > 22.0 ? splat<D>(22.0) : a;
  // Below 0.625: a + a^3 P(a^2) / Q(a^2) (Cephes' rational form). From there: 1 - 2 / (e^(2a) + 1), with
  // e^(2a) = 2^n (1 + p). The two share one division.
  const I small = a < 0.625;
  const D z = a * a;
  const D num = (-0x1.edc5baafd6f4bp-1 * z + -0x1.8d26a0e26682dp+6) * z + -0x1.93ac030580563p+10;
  const D den = ((z + 0x1.c33f28a581b86p+6) * z + 0x1.176fa0e5535fap+11) * z + 0x1.2ec102442040cp+12;
  // Most values the chain feeds are small: then the same operations without the exponential.
  if (!anyLane<W>(~small))
    return (D)((U)((a * z) * (num / den) + a) | sign);
  const D u = a + a;
  const D nd = (u * 0x1.71547652b82fep+0 + kRound) - kRound;
  const D p = expm1Reduced(u - nd * kLn2Hi, nd * kLn2Lo);
  const D scale = powerOfTwo<D, I>(roundedBits<D, I>(nd + kRound));
  const D expPlusOne = scale * p + (scale + 1.0);
  const D ratio = (small ? num : splat<D>(2.0)) / (small ? den : expPlusOne);
  const D t = small ? (a * z) * ratio + a : 1.0 - ratio;
  return (D)((U)t | sign);
}

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d log(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  typedef typename lanes<W>::i I;
  typedef typename lanes<W>::u U;
  // Subnormal inputs are scaled into the normal range first.
  const I subnormal = x < 0x1p-1022;
  const D xs = subnormal ? x * 0x1p54 : x;
  // x = 2^k (1 + f) with 1 + f in [sqrt(2)/2, sqrt(2)).
  const U bits = (U)xs + (0x3ff0000000000000ULL - 0x3fe6a09e00000000ULL);
  const I k = (I)(bits >> 52) - 1023 - (subnormal & 54);
  const D f = (D)((bits & 0x000fffffffffffffULL) + 0x3fe6a09e00000000ULL) - 1.0;
  const D kd = (D)(k + kRoundBits) - kRound;
  const D hfsq = 0.5 * f * f;
  const D s = f / (2.0 + f);
  const D z = s * s;
  const D w = z * z;
  const D t1 = w * (0x1.999999997fa04p-2 + w * (0x1.c71c51d8e78afp-3 + w * 0x1.39a09d078c69fp-3));
  const D t2 = z * (0x1.5555555555593p-1 + w * (0x1.2492494229359p-2 + w * (0x1.7466496cb03dep-3 + w * 0x1.2f112df3e5244p-3)));
  const D r = t2 + t1;
  D y = s * (hfsq + r) + kd * kLn2Lo - hfsq + f + kd * kLn2Hi;
  // Infinity and NaN give themselves, zero gives -infinity, negative numbers NaN.
  const I passOn = !(x < __builtin_inf());
  y = passOn ? x : y;
  y = x == 0.0 ? splat<D>(-__builtin_inf()) : y;
  y = x < 0.0 ? splat<D>(__builtin_nan("")) : y;
  return y;
}

/** fdlibm's kernels on [-pi/4, pi/4], for r + rTail. */
template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d sinKernel(typename lanes<W>::d r, typename lanes<W>::d rTail)
{
  typedef typename lanes<W>::d D;
  const D z = r * r;
  const D w = z * z;
  const D v = z * r;
  const D sinPoly = 0x1.111111110f8a6p-7 + z * (-0x1.a01a019c161d5p-13 + z * 0x1.71de357b1fe7dp-19) +
                    z * w * (-0x1.ae5e68a2b9cebp-26 + z * 0x1.5d93a5acfd57cp-33);
  return r - ((z * (0.5 * rTail - v * sinPoly) - rTail) - v * -0x1.5555555555549p-3);
}

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d cosKernel(typename lanes<W>::d r, typename lanes<W>::d rTail)
{
  typedef typename lanes<W>::d D;
  const D z = r * r;
  const D w = z * z;
  const D cosPoly = z * (0x1.555555555554cp-5 + z * (-0x1.6c16c16c15177p-10 + z * 0x1.a01a019cb1590p-16)) +
                    w * w * (-0x1.27e4f809c52adp-22 + z * (0x1.1ee9ebdb4b1c4p-29 + z * -0x1.8fae9be8838d4p-37));
  const D hz = 0.5 * z;
  const D oneLess = 1.0 - hz;
  return oneLess + (((1.0 - oneLess) - hz) + (z * cosPoly - r * rTail));
}

/** sin(x) for |x| < kSinReduced, whose quadrant count n = round(x * 2 / pi) stays below 2^20: then n times each
 *  33-bit piece of pi / 2 is exact, and x - n pi / 2 is formed as a head and a tail. */
constexpr double kSinReduced = 1.0e6;

template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d sinReduced(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  typedef typename lanes<W>::i I;
  typedef typename lanes<W>::u U;
  const D shifted = x * 0x1.45f306dc9c883p-1 + kRound;
  const D nd = shifted - kRound;
  const I n = roundedBits<D, I>(shifted);
  const D a = x - nd * 0x1.921fb54400000p+0;
  const D b = nd * 0x1.0b4611a600000p-34;
  // a - b with its rounding error (Knuth's two-sum), then the two further pieces.
  const D s = a - b;
  const D bv = s - a;
  const D err = (a - (s - bv)) + (-b - bv);
  const D tail = (err - nd * 0x1.3198a2e000000p-69) - nd * 0x1.b839a252049c1p-104;
  const D r = s + tail;
  const D rTail = tail - (r - s);
  D y = (n & 1) != 0 ? cosKernel<W>(r, rTail) : sinKernel<W>(r, rTail);
  y = (D)((U)y ^ ((U)(n & 2) << 62));
  // The reduction turns -0 into +0.
  return x == 0.0 ? x : y;
}

/** sin(x) for all lanes, the scalar libm for those beyond kSinReduced, infinities and NaNs. */
template <int W>
TARVELO_VECMATH_INLINE typename lanes<W>::d sin(typename lanes<W>::d x)
{
  typedef typename lanes<W>::d D;
  typedef typename lanes<W>::i I;
  const D a = (D)((I)x & 0x7fffffffffffffffLL);
  // Within pi / 4 the reduction leaves x as it is (n = 0, no tail): the same operations without it.
  if (!anyLane<W>(!(a < 0.78)))
  {
    const D y = sinKernel<W>(x, D{});
    return x == 0.0 ? x : y;
  }
  D y = sinReduced<W>(x);
  const I beyond = !(a < kSinReduced);
  if (__builtin_expect(anyLane<W>(beyond), 0))
  {
    for (int j = 0; j < W; ++j)
    {
      if (beyond[j])
        y[j] = std::sin(x[j]);
    }
  }
  return y;
}
} // namespace vecmathKernels
