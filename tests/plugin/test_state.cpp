/*
 * Tests the saved-state layout written by SerializeState and read back by UnserializeState. The
 * layout is an int32 width, an int32 height and a float scale for the editor, followed by one
 * double per parameter in real units: 12 + 8 × 31 = 260 bytes. The helpers read fields at given
 * offsets, build states by hand, cut states short, and collect each parameter's default. The tests
 * cover byte offsets, round trips, truncated states, start offsets and trailing bytes, clamping
 * and rounding, non-finite values, and that saving has no side effects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "PlugFixture.h"

namespace
{
// IByteChunk::Get returns the position after what it read. The expectation records a failure when
// the chunk is too short, and in that case the zero-initialised value is returned.
template <typename T>
T readAt(const iplug::IByteChunk& chunk, int offset)
{
  T value{};
  EXPECT_EQ(chunk.Get(&value, offset), offset + static_cast<int>(sizeof(T)));
  return value;
}

/** A state built by hand: editor fields, then `values` (the remaining parameters are left out). */
iplug::IByteChunk makeState(int width, int height, float scale, const std::vector<double>& values)
{
  // Writes the fields in the order the saved state uses. `values` may hold fewer than kNumParams
  // entries, which gives a short state.
  iplug::IByteChunk chunk;
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  for (double v : values)
    chunk.Put(&v);
  return chunk;
}

// Values in real units, as the saved state stores them, taken from a new instance.
std::vector<double> defaults()
{
  Tarvelo plug({});
  std::vector<double> v;
  for (int i = 0; i < kNumParams; ++i)
    v.push_back(plug.GetParam(i)->Value());
  return v;
}

// Copies the first nBytes of a state, so a full saved state can be cut at any byte; nBytes must
// not be more than the chunk's size.
iplug::IByteChunk prefix(const iplug::IByteChunk& chunk, int nBytes)
{
  iplug::IByteChunk out;
  out.PutBytes(chunk.GetData(), nBytes);
  return out;
}
} // namespace

TEST(SavedState, FreshInstanceSavesZeroEditorFieldsAndDefaults)
{
  Tarvelo plug({});
  iplug::IByteChunk chunk;
  EXPECT_TRUE(plug.SerializeState(chunk));
  // 260 = 12 bytes of editor fields + 31 parameters × 8 bytes.
  ASSERT_EQ(chunk.Size(), 260);
  EXPECT_EQ(readAt<int32_t>(chunk, 0), 0);
  EXPECT_EQ(readAt<int32_t>(chunk, 4), 0);
  EXPECT_EQ(readAt<float>(chunk, 8), 0.0f);
  const auto want = defaults();
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(readAt<double>(chunk, 12 + 8 * i), want[static_cast<size_t>(i)]) << "parameter " << i;
}

TEST(SavedState, ValuesSitAtTheirOffsetsInRealUnits)
{
  PlugHarness h;
  h.set(kLowAttack, 10);
  h.set(kHighCrossover, 8000);
  h.set(kMix, 42);
  h.set(kOversampling, 1);
  h.plug->rememberedWidth = 1200;
  h.plug->rememberedHeight = 700;
  h.plug->rememberedScale = 1.25f;
  iplug::IByteChunk chunk;
  h.plug->SerializeState(chunk);
  EXPECT_EQ(readAt<int32_t>(chunk, 0), 1200);
  EXPECT_EQ(readAt<int32_t>(chunk, 4), 700);
  EXPECT_EQ(readAt<float>(chunk, 8), 1.25f);
  EXPECT_EQ(readAt<double>(chunk, 12), 10.0);
  // (140 − 12) / 8 is parameter 16 (the high crossover), 164 is parameter 19 (mix, stored as 42
  // and not 0.42), 172 is parameter 20 (the first meter slot), 244 is 29, and 252 is 30.
  EXPECT_EQ(readAt<double>(chunk, 140), 8000.0);
  EXPECT_EQ(readAt<double>(chunk, 164), 42.0);
  EXPECT_EQ(readAt<double>(chunk, 172), 0.0); // meter slots
  EXPECT_EQ(readAt<double>(chunk, 244), 1.0); // kBypass
  EXPECT_EQ(readAt<double>(chunk, 252), 1.0); // kOversampling
  // Little-endian on the wire: the first byte of the width is its low byte.
  EXPECT_EQ(chunk.GetData()[0], 1200 & 0xFF);
}

TEST(SavedState, RoundTripRestoresEveryValueAndTheEditorSize)
{
  PlugHarness src;
  for (int i = 0; i < kNumParams; ++i)
  {
    iplug::IParam* p = src.plug->GetParam(i);
    // Normalised values from 0.3 to 0.9 across the 31 parameters, so that no two are alike and
    // each is away from the ends of its range.
    p->SetNormalized(0.3 + 0.02 * i);
    src.plug->OnParamChange(i);
  }
  src.plug->rememberedWidth = 640;
  src.plug->rememberedHeight = 400;
  src.plug->rememberedScale = 0.75f;
  iplug::IByteChunk chunk;
  src.plug->SerializeState(chunk);

  PlugHarness dst;
  EXPECT_EQ(dst.plug->UnserializeState(chunk, 0), 260);
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_EQ(dst.plug->GetParam(i)->Value(), src.plug->GetParam(i)->Value()) << "parameter " << i;
  EXPECT_EQ(dst.plug->rememberedWidth, 640);
  EXPECT_EQ(dst.plug->rememberedHeight, 400);
  EXPECT_EQ(dst.plug->rememberedScale, 0.75f);
}

TEST(SavedState, ShortStatesRestoreWhatIsThere)
{
  // A donor state with every value away from its default and from 0.
  PlugHarness donor;
  for (int i = 0; i < kNumParams; ++i)
  {
    // The meter slots are left alone. Every other parameter is moved to normalised 0.6.
    if (i < kLowMeter || i > kHighMeter)
    {
      donor.plug->GetParam(i)->SetNormalized(0.6);
      donor.plug->OnParamChange(i);
    }
  }
  donor.plug->rememberedWidth = 800;
  donor.plug->rememberedHeight = 500;
  donor.plug->rememberedScale = 1.5f;
  iplug::IByteChunk full;
  donor.plug->SerializeState(full);

  struct Case
  {
    int bytes;
    int result;
    int width, height;
    float scale;
    int restored; // parameters 0 .. restored-1 take the donor's values; `restored` takes its limited 0.0
  } cases[] = {
    {0, -1, 0, 0, 0.f, -1},   {3, -1, 0, 0, 0.f, -1},   {4, -1, 800, 0, 0.f, -1}, {8, -1, 800, 500, 0.f, -1},
    {12, -1, 800, 500, 1.5f, 0}, {19, -1, 800, 500, 1.5f, 0}, {20, -1, 800, 500, 1.5f, 1},
    {12 + 8 * 17, -1, 800, 500, 1.5f, 17}, {12 + 8 * 30, -1, 800, 500, 1.5f, 30}, {259, -1, 800, 500, 1.5f, 30},
    {260, 260, 800, 500, 1.5f, 31},
  };
  // Each case uses a new harness, so every parameter after the one that takes limited 0.0 should
  // still be at its default.
  const auto fresh = defaults();
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.bytes);
    PlugHarness h;
    const iplug::IByteChunk state = prefix(full, c.bytes);
    EXPECT_EQ(h.plug->UnserializeState(state, 0), c.result);
    EXPECT_EQ(h.plug->rememberedWidth, c.width);
    EXPECT_EQ(h.plug->rememberedHeight, c.height);
    EXPECT_EQ(h.plug->rememberedScale, c.scale);
    for (int i = 0; i < kNumParams; ++i)
    {
      const iplug::IParam* p = h.plug->GetParam(i);
      if (i < c.restored)
        EXPECT_EQ(p->Value(), donor.plug->GetParam(i)->Value()) << "parameter " << i;
      else if (i == c.restored)
        EXPECT_EQ(p->Value(), p->Constrain(0.0)) << "parameter " << i << " takes its limited 0.0";
      else
        EXPECT_EQ(p->Value(), fresh[static_cast<size_t>(i)]) << "parameter " << i << " keeps its value";
    }
  }
}

TEST(SavedState, MissingValueTakesLimitedZero)
{
  PlugHarness h;
  // Editor fields only, with no parameter values at all, so parameter 0 (low attack) is the first
  // one missing.
  const auto state = makeState(0, 0, 0.f, {});
  EXPECT_EQ(h.plug->UnserializeState(state, 0), -1);
  EXPECT_EQ(h.plug->GetParam(kLowAttack)->Value(), 1.0); // 0 ms limited to its 1 ms minimum
  EXPECT_EQ(h.plug->engine.lowAttack.load(), 1.0);              // and announced
}

// The state is surrounded by junk. Reading starts at byte 4 and returns 4 + 260 = 264, and the
// trailing word is never read.
TEST(SavedState, BytesAfterTheStateAreIgnoredAndStartPositionHonoured)
{
  Tarvelo src({});
  src.GetParam(kLowInput)->Set(17.5);
  iplug::IByteChunk chunk;
  const int32_t junk = 0x7F7F7F7F;
  chunk.Put(&junk);
  src.SerializeState(chunk);
  chunk.Put(&junk);

  Tarvelo dst({});
  EXPECT_EQ(dst.UnserializeState(chunk, 4), 264);
  EXPECT_EQ(dst.GetParam(kLowInput)->Value(), 17.5);
}

// Values are clamped to each parameter's range: 1e9 ms attack becomes 50 and −1e9 dB input becomes
// −20. Switches are rounded, with a half going away from zero, so 0.5 becomes 1 while 0.49 and
// −0.4 become 0.
TEST(SavedState, OutOfRangeValuesAreLimitedAndSwitchesRounded)
{
  auto values = defaults();
  values[kLowAttack] = 1e9;
  values[kInput] = -1e9;
  values[kBypass] = 0.5;        // halves away from zero
  values[kOversampling] = -0.4; // rounds to 0
  values[kLowSidechain] = 0.49;
  PlugHarness h;
  EXPECT_EQ(h.plug->UnserializeState(makeState(0, 0, 0.f, values), 0), 260);
  EXPECT_EQ(h.plug->GetParam(kLowAttack)->Value(), 50.0);
  EXPECT_EQ(h.plug->GetParam(kInput)->Value(), -20.0);
  EXPECT_EQ(h.plug->GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(h.plug->GetParam(kOversampling)->Value(), 0.0);
  EXPECT_EQ(h.plug->GetParam(kLowSidechain)->Value(), 0.0);
}

// Each non-finite value falls back to its parameter's default (10 ms attack, 100 % mix, 0 dB
// input, bypass 1), and reading does not stop there. Oversampling, saved after them, still takes
// effect in the engine as 64 samples of latency.
TEST(SavedState, NonFiniteValuesTakeTheDefaultAndReadingGoesOn)
{
  const double inf = std::numeric_limits<double>::infinity();
  auto values = defaults();
  for (double& v : values)
    v = 0.25; // away from every default
  values[kLowAttack] = std::nan("");
  values[kMix] = inf;
  values[kInput] = -inf;
  values[kBypass] = std::nan("");
  values[kOversampling] = 1.0; // after the damaged ones: still read

  PlugHarness h;
  EXPECT_EQ(h.plug->UnserializeState(makeState(0, 0, 0.f, values), 0), 260);
  const Tarvelo& p = *h.plug;
  EXPECT_EQ(p.GetParam(kLowAttack)->Value(), 10.0);
  EXPECT_EQ(p.GetParam(kMix)->Value(), 100.0);
  EXPECT_EQ(p.GetParam(kInput)->Value(), 0.0);
  EXPECT_EQ(p.GetParam(kBypass)->Value(), 1.0);
  EXPECT_EQ(p.GetParam(kOversampling)->Value(), 1.0);
  EXPECT_EQ(p.GetParam(kLowInput)->Value(), 0.25);
  EXPECT_EQ(p.engine.lowAttack.load(), 10.0);
  EXPECT_EQ(p.engine.active.load(), 1);
  EXPECT_EQ(p.engine.latencySamples.load(), 64);
}

TEST(SavedState, NonFiniteEditorScaleCountsAsZero)
{
  // NaN and both infinities of the float scale become 0, while the width and height around it are
  // kept as read.
  for (float scale : {std::nanf(""), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
  {
    PlugHarness h;
    EXPECT_EQ(h.plug->UnserializeState(makeState(900, 600, scale, defaults()), 0), 260);
    EXPECT_EQ(h.plug->rememberedWidth, 900);
    EXPECT_EQ(h.plug->rememberedHeight, 600);
    EXPECT_EQ(h.plug->rememberedScale, 0.0f);
  }
}

TEST(SavedState, RestoringZerosWithNoEditorRemembersZeros)
{
  PlugHarness h;
  h.plug->rememberedWidth = 1000;
  h.plug->rememberedHeight = 700;
  h.plug->rememberedScale = 1.0f;
  // A state with zeros replaces the remembered editor size rather than being skipped.
  h.plug->UnserializeState(makeState(0, 0, 0.f, defaults()), 0);
  EXPECT_EQ(h.plug->rememberedWidth, 0);
  EXPECT_EQ(h.plug->rememberedHeight, 0);
  EXPECT_EQ(h.plug->rememberedScale, 0.0f);
}

TEST(SavedState, SavingChangesNothing)
{
  PlugHarness h;
  h.set(kLowInput, 3.3);
  iplug::IByteChunk a;
  iplug::IByteChunk b;
  h.plug->SerializeState(a);
  h.plug->SerializeState(b);
  ASSERT_EQ(a.Size(), b.Size());
  // Two saves in a row are compared byte for byte, and the engine setting is checked afterwards,
  // so saving changes neither the state nor the engine.
  EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.Size())), 0);
  EXPECT_EQ(h.plug->engine.lowInput.load(), 3.3);
}
