/*
 * Checks that a long silence after a burst of noise leaves no subnormal number in the engine's
 * carried state or in its output, with and without side-chains and oversampling. Where the x86
 * control register is available, it also checks that processing gives the caller back its own
 * flush-to-zero and denormals-are-zero modes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EngineStates.h"
#include "PlugFixture.h"
#include "denormalsOff.h"

// A release that decays towards silence ends in subnormal numbers unless the processing flushes them: the
// engine's cost would then grow several times for as long as the silence lasts.
TEST(Silence, NoStateIsSubnormalAfterABurstAndTwoMinutesOfSilence)
{
  const struct
  {
    const char* name;
    bool sidechains, oversampling;
  } cases[] = {{"defaults", false, false}, {"all side-chains", true, false}, {"side-chains, oversampling", true, true}};
  constexpr double kRate = 44100.0;
  constexpr int kBlock = 512;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    PlugHarness h(2, kRate);
    if (c.sidechains)
    {
      h.set(kLowSidechain, 1);
      h.set(kMidSidechain, 1);
      h.set(kHighSidechain, 1);
    }
    h.set(kOversampling, c.oversampling ? 1 : 0);
    // 44100 / 512 is 86 blocks, 44032 samples, which is just under a second of loud noise to
    // charge the envelopes.
    for (int b = 0; b < static_cast<int>(kRate) / kBlock; ++b)
    {
      // Seeds 4b + 1 to 4b + 4, so every block and every channel gets different noise.
      const auto seed = static_cast<unsigned>(4 * b);
      h.run({noise(kBlock, 0.9, seed + 1), noise(kBlock, 0.9, seed + 2), noise(kBlock, 0.9, seed + 3),
             noise(kBlock, 0.9, seed + 4)},
            kBlock);
    }
    std::array<std::vector<double>, 2> out;
    // 120 × 44100 / 512 is 10335 blocks. Only the last block's output is kept, and that block
    // comes at the end of the decay.
    for (int b = 0; b < static_cast<int>(120.0 * kRate) / kBlock; ++b)
      out = h.run({}, kBlock);
    for (const auto& [name, value] : engineStates(h.plug->engine))
      EXPECT_NE(std::fpclassify(value), FP_SUBNORMAL) << name << " = " << value;
    for (const auto& channel : out)
    {
      for (double x : channel)
        ASSERT_NE(std::fpclassify(x), FP_SUBNORMAL);
    }
  }
}

#if defined(TARVELO_HAVE_MXCSR)
// The register is tried once with both modes cleared and once with both set. Each time it is read
// again right after one block, and the original value is put back before any assertion.
TEST(Silence, ProcessingLeavesTheCallersFloatingPointModeAsItWas)
{
  const unsigned original = _mm_getcsr();
  const unsigned modes = denormalsOff::kFlushToZero | denormalsOff::kDenormalsAreZero;
  for (const unsigned caller : {original & ~modes, original | modes})
  {
    SCOPED_TRACE(caller);
    PlugHarness h;
    _mm_setcsr(caller);
    h.run({noise(300, 0.5, 1), noise(300, 0.5, 2)}, 300);
    const unsigned after = _mm_getcsr();
    _mm_setcsr(original);
    constexpr unsigned kExceptionFlags = 0x3f; // sticky: the harness's own work may raise them
    // Only the sticky exception flags may differ; the rounding, masking and flush modes must be
    // exactly what the caller set.
    EXPECT_EQ(after & ~kExceptionFlags, caller & ~kExceptionFlags);
  }
}
#endif
