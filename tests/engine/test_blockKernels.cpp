#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "halfbandFir.h"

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
} // namespace

// Interpolating and decimating blocks must be the same calls as single ones: the same outputs to the bit, the
// same offset sign, across the lines' wrap-around, for odd lengths, from either parity (a single call between
// blocks shifts it), right after a reset and once the zero-stuffed entries fill a whole window.
TEST(HalfbandFirBlock, InterpolateEqualsSingleCalls)
{
  const auto x = noise(4000, 0.8, 7);
  halfbandFir single;
  halfbandFir block;
  std::vector<double> first(halfbandFir::kMaxFrames), second(halfbandFir::kMaxFrames);
  const int lengths[] = {1, 7, 31, 64, 65, 200, 512, 3, 129, 1, 511, 128};
  size_t pos = 0;
  int round = 0;
  for (int n : lengths)
  {
    ASSERT_LE(pos + static_cast<size_t>(n), x.size());
    block.interpolate(x.data() + pos, first.data(), second.data(), n);
    for (int i = 0; i < n; ++i)
    {
      ASSERT_EQ(bits(first[i]), bits(single.process(x[pos + i]))) << "frame " << pos + i << " of a block of " << n;
      ASSERT_EQ(bits(second[i]), bits(single.process(0.0))) << "frame " << pos + i << " of a block of " << n;
    }
    ASSERT_EQ(block.denormalOffset, single.denormalOffset);
    pos += static_cast<size_t>(n);
    if (++round % 3 == 0)
    {
      // Off the pairs' parity for the next block.
      ASSERT_EQ(bits(block.process(0.25)), bits(single.process(0.25)));
    }
    if (round == 6)
    {
      block.reset();
      single.reset();
    }
  }
}

TEST(HalfbandFirBlock, DecimateEqualsSingleCalls)
{
  const auto a = noise(3000, 0.8, 8);
  auto b = noise(3000, 0.8, 9);
  // A stretch of zeros on one phase, as after zero stuffing.
  std::fill(b.begin() + 500, b.begin() + 1200, 0.0);
  halfbandFir single;
  halfbandFir block;
  std::vector<double> y(halfbandFir::kMaxFrames);
  const int lengths[] = {1, 9, 64, 100, 512, 300, 2, 255, 400};
  size_t pos = 0;
  int round = 0;
  for (int n : lengths)
  {
    ASSERT_LE(pos + static_cast<size_t>(n), a.size());
    block.decimate(a.data() + pos, b.data() + pos, y.data(), n);
    for (int i = 0; i < n; ++i)
    {
      ASSERT_EQ(bits(y[i]), bits(single.process(a[pos + i]))) << "frame " << pos + i << " of a block of " << n;
      single.process(b[pos + i]);
    }
    ASSERT_EQ(block.denormalOffset, single.denormalOffset);
    pos += static_cast<size_t>(n);
    if (++round % 4 == 0)
    {
      ASSERT_EQ(bits(block.process(-0.5)), bits(single.process(-0.5)));
    }
  }
}

TEST(HalfbandFirBlock, InPlace)
{
  auto x = noise(300, 0.5, 3);
  const auto zeros = std::vector<double>(x.size(), 0.0);
  halfbandFir single;
  halfbandFir block;
  std::vector<double> expected;
  for (double v : x)
  {
    expected.push_back(single.process(v));
    single.process(0.0);
  }
  block.decimate(x.data(), zeros.data(), x.data(), static_cast<int>(x.size()));
  for (size_t j = 0; j < x.size(); ++j)
    ASSERT_EQ(bits(x[j]), bits(expected[j])) << "frame " << j;
}
