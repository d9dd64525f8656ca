/*
 * Checks that output does not depend on how frames are cut into host blocks. runInBlocks builds a
 * fresh 48 kHz harness with all three bands compressing. It feeds the same four channels of seeded
 * noise through ProcessBlock in the given block sizes and returns both outputs plus each band's
 * final gain reduction and meter value. The test compares every schedule against one 1300-frame
 * block, bit for bit, for all four combinations of oversampling and mid side-chain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PlugFixture.h"

// The chain runs a host block in pieces, stage by stage across each piece's frames. How the frames are cut into
// host blocks must change nothing: one long block, single frames and odd sizes give the same bits.
namespace
{
// Gain reduction and meters are read after the last block, so only their end values are compared.
struct Result
{
  std::vector<double> out[2];
  double reductionDb[3];
  double meters[3];
};

// total is the sum of sizes; a schedule compares against the whole run only when it also sums to
// 1300.
Result runInBlocks(const std::vector<int>& sizes, bool oversampling, bool sidechain)
{
  PlugHarness h(2, 48000.0);
  h.set(kLowInput, 30);
  h.set(kMidInput, 35);
  h.set(kHighInput, 40);
  h.set(kOversampling, oversampling ? 1 : 0);
  h.set(kMidSidechain, sidechain ? 1 : 0);
  int total = 0;
  for (int n : sizes)
    total += n;
  const std::vector<double> in[4] = {noise(total, 0.6, 1), noise(total, 0.6, 2), noise(total, 0.4, 3),
                                     noise(total, 0.4, 4)};
  Result r;
  r.out[0].assign(static_cast<size_t>(total), 0.0);
  r.out[1].assign(static_cast<size_t>(total), 0.0);
  int pos = 0;
  for (int n : sizes)
  {
    double* ins[4];
    for (int c = 0; c < 4; ++c)
      ins[c] = const_cast<double*>(in[c].data()) + pos;
    double* outs[2] = {r.out[0].data() + pos, r.out[1].data() + pos};
    h.plug->ProcessBlock(ins, outs, n);
    pos += n;
  }
  for (int b = 0; b < 3; ++b)
  {
    r.reductionDb[b] = h.plug->engine.reductionDb[b];
    r.meters[b] = h.plug->engine.meterValues[b].load();
  }
  return r;
}

// Compares object representations, which is stricter than ==: 0.0 and -0.0 differ here.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
} // namespace

TEST(BlockPieces, HowFramesAreCutIntoBlocksChangesNothing)
{
  // Schedules: 1300 single frames; sizes just around 128 and 256 (1+127+128+129+255+256+257+147 =
  // 1300); and a zero-frame block between others (3+0+500+797 = 1300).
  const std::vector<int> schedules[] = {
    std::vector<int>(1300, 1),
    {1, 127, 128, 129, 255, 256, 257, 147},
    {3, 0, 500, 797},
  };
  for (bool oversampling : {false, true})
  {
    for (bool sidechain : {false, true})
    {
      const Result whole = runInBlocks({1300}, oversampling, sidechain);
      for (const auto& sizes : schedules)
      {
        SCOPED_TRACE(testing::Message() << "oversampling " << oversampling << ", side-chain " << sidechain
                                        << ", first block " << sizes.front() << " of " << sizes.size());
        const Result cut = runInBlocks(sizes, oversampling, sidechain);
        for (int c = 0; c < 2; ++c)
        {
          for (size_t i = 0; i < whole.out[c].size(); ++i)
            ASSERT_TRUE(sameBits(whole.out[c][i], cut.out[c][i])) << "output " << c << " frame " << i;
        }
        for (int b = 0; b < 3; ++b)
        {
          EXPECT_TRUE(sameBits(whole.reductionDb[b], cut.reductionDb[b])) << "reductionDb " << b;
          EXPECT_TRUE(sameBits(whole.meters[b], cut.meters[b])) << "meter " << b;
        }
      }
    }
  }
}
