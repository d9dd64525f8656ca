#include "vecmath.h"

#include <algorithm>
#include <cmath>

#include "saturate.h"

#if defined(TARVELO_EXACT_LIBM)

namespace vecmath
{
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

void saturate(const double* x, double* y, int n, double shaperGain)
{
  for (int i = 0; i < n; ++i)
    y[i] = ::saturate(x[i], shaperGain);
}

const char* implementation() { return "libm"; }
} // namespace vecmath

#else

#include <cstring>
#include <immintrin.h>

#include "isa.h"
#include "simd.h"

// glibc's vector ABI names (x86_64 libmvec): b = SSE2 (2 lanes), d = AVX2 (4 lanes), e = AVX-512 (8 lanes).
extern "C"
{
  __m128d _ZGVbN2v_sin(__m128d);
  __m128d _ZGVbN2v_tanh(__m128d);
  __m128d _ZGVbN2v_exp(__m128d);
  __m128d _ZGVbN2v_log(__m128d);
  __m128d _ZGVbN2vv_pow(__m128d, __m128d);
  __attribute__((target("avx2"))) __m256d _ZGVdN4v_sin(__m256d);
  __attribute__((target("avx2"))) __m256d _ZGVdN4v_tanh(__m256d);
  __attribute__((target("avx2"))) __m256d _ZGVdN4v_exp(__m256d);
  __attribute__((target("avx2"))) __m256d _ZGVdN4v_log(__m256d);
  __attribute__((target("avx2"))) __m256d _ZGVdN4vv_pow(__m256d, __m256d);
  __attribute__((target("avx512f"))) __m512d _ZGVeN8v_sin(__m512d);
  __attribute__((target("avx512f"))) __m512d _ZGVeN8v_tanh(__m512d);
  __attribute__((target("avx512f"))) __m512d _ZGVeN8v_exp(__m512d);
  __attribute__((target("avx512f"))) __m512d _ZGVeN8v_log(__m512d);
  __attribute__((target("avx512f"))) __m512d _ZGVeN8vv_pow(__m512d, __m512d);
}

namespace
{
using Unary = void (*)(const double*, double*, int);

struct Kernels
{
  Unary sin, tanh, exp, log, pow10;
  const char* name;
};

// Full vectors straight from the arrays; the last partial vector through a zero-padded copy, so nothing is
// read or written outside [0, n).
#define TARVELO_MVEC_KERNEL(NAME, TARGET, WIDTH, VEC, LOAD, STORE, EXPR)                                             \
  TARGET void NAME(const double* x, double* y, int n)                                                                \
  {                                                                                                                  \
    int i = 0;                                                                                                       \
    for (; i + WIDTH <= n; i += WIDTH)                                                                               \
    {                                                                                                                \
      const VEC v = LOAD(x + i);                                                                                     \
      STORE(y + i, EXPR);                                                                                            \
    }                                                                                                                \
    if (i < n)                                                                                                       \
    {                                                                                                                \
      alignas(64) double t[WIDTH] = {};                                                                              \
      const int rest = n - i;                                                                                        \
      std::memcpy(t, x + i, sizeof(double) * static_cast<size_t>(rest));                                             \
      const VEC v = LOAD(t);                                                                                         \
      STORE(t, EXPR);                                                                                                \
      std::memcpy(y + i, t, sizeof(double) * static_cast<size_t>(rest));                                             \
    }                                                                                                                \
  }

#define TARVELO_SSE2 /* the baseline */
#define TARVELO_AVX2 __attribute__((target("avx2")))
#define TARVELO_AVX512 __attribute__((target("avx512f")))

TARVELO_MVEC_KERNEL(sinSse2, TARVELO_SSE2, 2, __m128d, _mm_loadu_pd, _mm_storeu_pd, _ZGVbN2v_sin(v))
TARVELO_MVEC_KERNEL(tanhSse2, TARVELO_SSE2, 2, __m128d, _mm_loadu_pd, _mm_storeu_pd, _ZGVbN2v_tanh(v))
TARVELO_MVEC_KERNEL(expSse2, TARVELO_SSE2, 2, __m128d, _mm_loadu_pd, _mm_storeu_pd, _ZGVbN2v_exp(v))
TARVELO_MVEC_KERNEL(logSse2, TARVELO_SSE2, 2, __m128d, _mm_loadu_pd, _mm_storeu_pd, _ZGVbN2v_log(v))
TARVELO_MVEC_KERNEL(pow10Sse2, TARVELO_SSE2, 2, __m128d, _mm_loadu_pd, _mm_storeu_pd,
                    _ZGVbN2vv_pow(_mm_set1_pd(10.0), v))

TARVELO_MVEC_KERNEL(sinAvx2, TARVELO_AVX2, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd, _ZGVdN4v_sin(v))
TARVELO_MVEC_KERNEL(tanhAvx2, TARVELO_AVX2, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd, _ZGVdN4v_tanh(v))
TARVELO_MVEC_KERNEL(expAvx2, TARVELO_AVX2, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd, _ZGVdN4v_exp(v))
TARVELO_MVEC_KERNEL(logAvx2, TARVELO_AVX2, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd, _ZGVdN4v_log(v))
TARVELO_MVEC_KERNEL(pow10Avx2, TARVELO_AVX2, 4, __m256d, _mm256_loadu_pd, _mm256_storeu_pd,
                    _ZGVdN4vv_pow(_mm256_set1_pd(10.0), v))

TARVELO_MVEC_KERNEL(sinAvx512, TARVELO_AVX512, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd, _ZGVeN8v_sin(v))
TARVELO_MVEC_KERNEL(tanhAvx512, TARVELO_AVX512, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd, _ZGVeN8v_tanh(v))
TARVELO_MVEC_KERNEL(expAvx512, TARVELO_AVX512, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd, _ZGVeN8v_exp(v))
TARVELO_MVEC_KERNEL(logAvx512, TARVELO_AVX512, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd, _ZGVeN8v_log(v))
TARVELO_MVEC_KERNEL(pow10Avx512, TARVELO_AVX512, 8, __m512d, _mm512_loadu_pd, _mm512_storeu_pd,
                    _ZGVeN8vv_pow(_mm512_set1_pd(10.0), v))

constexpr Kernels kSse2{sinSse2, tanhSse2, expSse2, logSse2, pow10Sse2, "libmvec SSE2"};
constexpr Kernels kAvx2{sinAvx2, tanhAvx2, expAvx2, logAvx2, pow10Avx2, "libmvec AVX2"};
constexpr Kernels kAvx512{sinAvx512, tanhAvx512, expAvx512, logAvx512, pow10Avx512, "libmvec AVX-512"};

const Kernels& kernels()
{
  switch (engineIsa())
  {
    case isa::avx512: return kAvx512;
    case isa::avx2: return kAvx2;
    default: return kSse2;
  }
}

constexpr int kTile = 64;

template <isa kSet>
TARVELO_KERNEL_BODY void saturateKernelBody(const double* x, double* y, int n, double shaperGain)
{
  constexpr int W = kSet == isa::avx512 ? 8 : kSet == isa::avx2 ? 4 : 2;
  typedef typename lanesOf<W>::type vec;
  const Kernels& k = kernels();
  // powers[0, m) holds x^3 and powers[m, 2m) x^4, so that one call computes both hyperbolic tangents.
  alignas(64) double powers[2 * kTile];
  alignas(64) double sines[kTile];
  for (int start = 0; start < n; start += kTile)
  {
    const int m = std::min(kTile, n - start);
    const double* xs = x + start;
    int j = 0;
    for (; j + W <= m; j += W)
    {
      const vec v = *(const vec*)(xs + j);
      const vec x3 = (v * v) * v;
      *(vec*)(powers + j) = x3;
      *(vec*)(powers + m + j) = x3 * v;
    }
    for (; j < m; ++j)
    {
      const double x3 = (xs[j] * xs[j]) * xs[j];
      powers[j] = x3;
      powers[m + j] = x3 * xs[j];
    }
    k.sin(powers + m, sines, m);
    k.tanh(powers, powers, 2 * m);
    double* ys = y + start;
    j = 0;
    for (; j + W <= m; j += W)
    {
      const vec s = *(const vec*)(sines + j);
      const vec t3 = *(const vec*)(powers + j);
      const vec t4 = *(const vec*)(powers + m + j);
      *(vec*)(ys + j) = ((s - (t3 - t4)) * shaperGain) + *(const vec*)(xs + j);
    }
    for (; j < m; ++j)
      ys[j] = ((sines[j] - (powers[j] - powers[m + j])) * shaperGain) + xs[j];
  }
}

TARVELO_ISA_VARIANTS(saturateKernel, (const double* x, double* y, int n, double shaperGain), (x, y, n, shaperGain))
} // namespace

namespace vecmath
{
void sin(const double* x, double* y, int n) { kernels().sin(x, y, n); }
void tanh(const double* x, double* y, int n) { kernels().tanh(x, y, n); }
void exp(const double* x, double* y, int n) { kernels().exp(x, y, n); }
void log(const double* x, double* y, int n) { kernels().log(x, y, n); }
void pow10(const double* x, double* y, int n) { kernels().pow10(x, y, n); }

void saturate(const double* x, double* y, int n, double shaperGain) { saturateKernel(x, y, n, shaperGain); }

const char* implementation() { return kernels().name; }
} // namespace vecmath

#endif
