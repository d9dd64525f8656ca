#include "halfbandFir.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "isa.h"
#include "simd.h"

// Symmetric taps, coeffs[k] == coeffs[128 - k]; centre 0.5, zero at every even distance from it.
const double halfbandFir::coeffs[halfbandFir::kTaps] = {
  0.0,       -0.000005, 0.0, 0.000012,  0.0, -0.000025, 0.0, 0.000045,  0.0, -0.000075, 0.0,
  0.000118,  0.0,       -0.00018, 0.0, 0.000264, 0.0, -0.000377, 0.0, 0.000524, 0.0,
  -0.000713, 0.0,       0.000954, 0.0, -0.001255, 0.0, 0.001627, 0.0, -0.002082, 0.0,
  0.002635,  0.0,       -0.003301, 0.0, 0.004099, 0.0, -0.005051, 0.0, 0.006187, 0.0,
  -0.007542, 0.0,       0.009163, 0.0, -0.011119, 0.0, 0.013505, 0.0, -0.01647, 0.0,
  0.020254,  0.0,       -0.025272, 0.0, 0.032309, 0.0, -0.043056, 0.0, 0.061915, 0.0,
  -0.105047, 0.0,       0.317956, 0.5, 0.317956, 0.0, -0.105047, 0.0, 0.061915, 0.0,
  -0.043056, 0.0,       0.032309, 0.0, -0.025272, 0.0, 0.020254, 0.0, -0.01647, 0.0,
  0.013505,  0.0,       -0.011119, 0.0, 0.009163, 0.0, -0.007542, 0.0, 0.006187, 0.0,
  -0.005051, 0.0,       0.004099, 0.0, -0.003301, 0.0, 0.002635, 0.0, -0.002082, 0.0,
  0.001627,  0.0,       -0.001255, 0.0, 0.000954, 0.0, -0.000713, 0.0, 0.000524, 0.0,
  -0.000377, 0.0,       0.000264, 0.0, -0.00018, 0.0, 0.000118, 0.0, -0.000075, 0.0,
  0.000045,  0.0,       -0.000025, 0.0, 0.000012, 0.0, -0.000005, 0.0,
};

void halfbandFir::reset()
{
  for (auto& l : line)
    std::fill(std::begin(l), std::end(l), 0.0);
  head[0] = head[1] = kHistory;
  zeroRun[0] = zeroRun[1] = 0;
}

void halfbandFir::makeRoom(int n)
{
  for (int p = 0; p < 2; ++p)
  {
    if (head[p] + n > kLength)
    {
      std::memmove(line[p], line[p] + head[p] - kHistory, sizeof(double) * kHistory);
      head[p] = kHistory;
    }
  }
}

namespace
{
constexpr int kNoLongerCounted = 1 << 20;

int runAfter(int run, const double* x, int n)
{
  int trailing = 0;
  while (trailing < n && x[n - 1 - trailing] == 0.0)
    ++trailing;
  return trailing == n ? std::min(run + n, kNoLongerCounted) : trailing;
}

/** y[i] = (the tap sum for the entry newest[i], other[i] the newest entry of the other parity before it) - offset,
 *  for i in [0, n). W outputs side by side per vector and eight vectors at a time, enough independent sums to
 *  cover the adder's latency; each lane adds its pairs in the scalar order. */
template <int W>
inline __attribute__((always_inline)) void sums(const double* newest, const double* other, const double* taps,
                                                double offset, double* y, int n)
{
  typedef typename lanesOf<W>::type vec;
  constexpr int kTiles = 8;
  constexpr int kTile = W * kTiles;
  int i = 0;
  for (; i + kTile <= n; i += kTile)
  {
    const double* o = other + i;
    vec acc[kTiles] = {};
#pragma GCC unroll 4
    for (int m = 0; m < 32; ++m)
    {
      const double c = taps[2 * m + 1];
#pragma GCC unroll 8
      for (int t = 0; t < kTiles; ++t)
        acc[t] += c * (*(const vec*)(o + W * t - m) + *(const vec*)(o + W * t + m - 63));
    }
#pragma GCC unroll 8
    for (int t = 0; t < kTiles; ++t)
    {
      acc[t] += 0.5 * *(const vec*)(newest + i + W * t - 32);
      *(vec*)(y + i + W * t) = acc[t] - offset;
    }
  }
  for (; i + W <= n; i += W)
  {
    const double* o = other + i;
    vec acc = {};
    for (int m = 0; m < 32; ++m)
      acc += taps[2 * m + 1] * (*(const vec*)(o - m) + *(const vec*)(o + m - 63));
    acc += 0.5 * *(const vec*)(newest + i - 32);
    *(vec*)(y + i) = acc - offset;
  }
  for (; i < n; ++i)
  {
    const double* o = other + i;
    double sum = 0.0;
    for (int m = 0; m < 32; ++m)
      sum += taps[2 * m + 1] * (o[-m] + o[m - 63]);
    sum += 0.5 * newest[i - 32];
    y[i] = sum - offset;
  }
}

template <isa kSet>
TARVELO_KERNEL_BODY void tapSumsBody(const double* newest, const double* other, const double* taps, double offset,
                                     double* y, int n)
{
  sums<kSet == isa::avx512 ? 8 : kSet == isa::avx2 ? 4 : 2>(newest, other, taps, offset, y, n);
}

TARVELO_ISA_VARIANTS(tapSums,
                     (const double* newest, const double* other, const double* taps, double offset, double* y, int n),
                     (newest, other, taps, offset, y, n))
} // namespace

void halfbandFir::interpolate(const double* x, double* first, double* second, int n)
{
  if (n <= 0)
    return;
  makeRoom(n);
  const int p = parity;
  const int q = 1 - p;
  const double offsetFirst = -denormalOffset;
  const double offsetSecond = denormalOffset;
  double* newestFirst = line[p] + head[p];
  double* newestSecond = line[q] + head[q];
  const bool stuffedBefore = zeroRun[q] >= kHistory;
  for (int i = 0; i < n; ++i)
  {
    newestFirst[i] = x[i] + offsetFirst;
    newestSecond[i] = 0.0 + offsetSecond;
  }
  zeroRun[p] = runAfter(zeroRun[p], x, n);
  zeroRun[q] = std::min(zeroRun[q] + n, kNoLongerCounted);

  // The calls with x read only zero-stuffed entries at odd delays. Once a whole window of them holds the
  // offset of their parity (after kHistory zero calls), their part of the sum is the same for every such call:
  // formed once, in the same order, it gives the same bits.
  if (stuffedBefore)
  {
    double stuffed = 0.0;
    for (int m = 0; m < 32; ++m)
      stuffed += coeffs[2 * m + 1] * (offsetSecond + offsetSecond);
    for (int i = 0; i < n; ++i)
      first[i] = (stuffed + 0.5 * newestFirst[i - 32]) - offsetFirst;
  }
  else
  {
    tapSums(newestFirst, newestSecond - 1, coeffs, offsetFirst, first, n);
  }
  tapSums(newestSecond, newestFirst, coeffs, offsetSecond, second, n);
  head[p] += n;
  head[q] += n;
  // 2n sign changes leave the offset and the parity as they were.
}

void halfbandFir::decimate(const double* first, const double* second, double* y, int n)
{
  if (n <= 0)
    return;
  makeRoom(n);
  const int p = parity;
  const int q = 1 - p;
  const double offsetFirst = -denormalOffset;
  const double offsetSecond = denormalOffset;
  double* newestFirst = line[p] + head[p];
  double* newestSecond = line[q] + head[q];
  for (int i = 0; i < n; ++i)
  {
    newestFirst[i] = first[i] + offsetFirst;
    newestSecond[i] = second[i] + offsetSecond;
  }
  zeroRun[p] = runAfter(zeroRun[p], first, n);
  zeroRun[q] = runAfter(zeroRun[q], second, n);
  tapSums(newestFirst, newestSecond - 1, coeffs, offsetFirst, y, n);
  head[p] += n;
  head[q] += n;
}
