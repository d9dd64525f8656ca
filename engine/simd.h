#pragma once

// Lanes of independent values computed side by side. Every lane performs exactly the scalar operation,
// in the same order, so a lane's result is bit for bit the scalar result (no contraction: -ffp-contract=off).

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));
typedef double v4d __attribute__((vector_size(32)));
typedef long long v4l __attribute__((vector_size(32)));

/** Narrowed to single precision (nearest, ties to even) and widened again, as at every biquad's input and output.
 *  A value beyond the single-precision range becomes the largest finite one of its sign instead of an infinity,
 *  which a filter's state would turn into NaN for good; every value that narrows to a finite number keeps its
 *  bits. */
inline v2d narrowed(v2d x)
{
  constexpr double largest = 3.4028234663852886e38; // FLT_MAX
#if defined(__SSE2__)
  // maxpd and minpd return x itself for every x within the range (signed zeros included).
  const __m128d limited = _mm_min_pd(_mm_max_pd((__m128d)x, _mm_set1_pd(-largest)), _mm_set1_pd(largest));
  return (v2d)_mm_cvtps_pd(_mm_cvtpd_ps(limited));
#else
  x = largest < x ? largest : x;
  x = x < -largest ? -largest : x;
  return __builtin_convertvector(__builtin_convertvector(x, v2f), v2d);
#endif
}

inline v2d lanes(double a, double b) { return v2d{a, b}; }

/** std::fabs on every lane (the sign bit cleared). By reference: a 32-byte vector is no argument of the
 *  baseline ABI. */
inline void makeAbsolute(v4d& x)
{
  constexpr long long kMagnitude = ~(1LL << 63);
  x = (v4d)((v4l)x & (v4l){kMagnitude, kMagnitude, kMagnitude, kMagnitude});
}

/** W doubles side by side, loaded and stored at any 8-byte alignment. */
template <int W>
struct lanesOf
{
  typedef double type __attribute__((vector_size(8 * W), aligned(8)));
};
