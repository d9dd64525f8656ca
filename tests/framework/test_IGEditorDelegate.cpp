/*
 * Tests how IGEditorDelegate remembers and stores an editor size: a width, a height and a scale,
 * saved as 12 bytes (two int32 and a float). A delegate starts with no UI, no factories and all
 * three values at zero. Each test builds the input with editorState, restores it with
 * UnserializeEditorState from a start position, and checks the fields with expectRemembered.
 * Saving after a restore must give back the same bytes. Non-finite scales restore as 0, and short
 * data restores as zeros with a result of -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "IGEditorDelegate.h"

using iplug::IByteChunk;
using iplug::igraphics::IGEditorDelegate;

namespace
{
// Writes prefixBytes junk bytes first, so that a restore can start from a nonzero position; the
// three fields then follow in order, 12 bytes in all.
IByteChunk editorState(int32_t width, int32_t height, float scale, int prefixBytes = 0)
{
  IByteChunk chunk;
  for (int i = 0; i < prefixBytes; ++i)
  {
    const uint8_t junk = 0xEE;
    chunk.Put(&junk);
  }
  chunk.Put(&width);
  chunk.Put(&height);
  chunk.Put(&scale);
  return chunk;
}

struct Remembered
{
  int32_t width;
  int32_t height;
  float scale;
};

void expectRemembered(const IGEditorDelegate& d, Remembered r)
{
  EXPECT_EQ(d.rememberedWidth, r.width);
  EXPECT_EQ(d.rememberedHeight, r.height);
  EXPECT_EQ(d.rememberedScale, r.scale);
  // EXPECT_EQ treats -0.f as equal to 0.f, so the sign is checked on its own; a negative NaN or -0
  // restored as scale must come out as +0.
  EXPECT_FALSE(std::signbit(d.rememberedScale));
}
} // namespace

TEST(IGEditorDelegate, StartsWithoutEditorAndWithNothingRemembered)
{
  IGEditorDelegate d(31);
  EXPECT_EQ(d.GetUI(), nullptr);
  EXPECT_EQ(d.NParams(), 31);
  EXPECT_FALSE(static_cast<bool>(d.mMakeGraphicsFunc));
  EXPECT_FALSE(static_cast<bool>(d.mLayoutFunc));
  expectRemembered(d, {0, 0, 0.f});

  IByteChunk chunk;
  EXPECT_TRUE(d.SerializeEditorState(chunk));
  // Nothing has been restored yet, so the 12 bytes are the remembered zeros.
  ASSERT_EQ(chunk.Size(), 12);
  const std::vector<uint8_t> zeros(12, 0);
  EXPECT_EQ(std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + 12), zeros);
}

TEST(IGEditorDelegate, RemembersARestoredSizeAndSavesItAgain)
{
  const struct
  {
    int32_t width, height;
    float scale;
    int startPos;
  } cases[] = {
    {1200, 736, 1.25f, 0}, {498, 306, 0.5f, 0}, {0, 0, 0.f, 0}, {2000, 0, 1.f, 0}, {-5, 70000, 3.f, 0},
    {997, 612, 1.f, 3},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.scale);
    IGEditorDelegate d(0);
    d.rememberedWidth = 1; // restoring replaces whatever was remembered, zeros included
    d.rememberedHeight = 2;
    d.rememberedScale = 3.f;
    const IByteChunk in = editorState(c.width, c.height, c.scale, c.startPos);
    // The result is the position after the three fields: with a 3-byte prefix the read starts at 3
    // and returns 15.
    EXPECT_EQ(d.UnserializeEditorState(in, c.startPos), c.startPos + 12);
    expectRemembered(d, {c.width, c.height, c.scale});

    IByteChunk out;
    d.SerializeEditorState(out);
    ASSERT_EQ(out.Size(), 12);
    // The round trip keeps every byte, even for a zero size or a negative width.
    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + 12),
              std::vector<uint8_t>(in.GetData() + c.startPos, in.GetData() + in.Size()));
  }
}

TEST(IGEditorDelegate, NonFiniteScaleCountsAsZero)
{
  for (float scale : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN(),
                      std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
  {
    SCOPED_TRACE(scale);
    IGEditorDelegate d(0);
    EXPECT_EQ(d.UnserializeEditorState(editorState(1200, 736, scale), 0), 12);
    expectRemembered(d, {1200, 736, 0.f});
  }
}

// A missing field reads as 0, the values read before it are kept, and the result is -1.
TEST(IGEditorDelegate, ShortDataGivesZerosAndMinusOne)
{
  const IByteChunk full = editorState(1200, 736, 1.25f);
  const struct
  {
    int bytes;
    Remembered expected;
  } cases[] = {
    {0, {0, 0, 0.f}},  {3, {0, 0, 0.f}},      {4, {1200, 0, 0.f}},
    {7, {1200, 0, 0.f}}, {8, {1200, 736, 0.f}}, {11, {1200, 736, 0.f}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes");
    IByteChunk shortChunk;
    // Copies only the first c.bytes bytes; for example, 7 bytes hold the width and part of the
    // height, so the height reads as 0.
    shortChunk.PutBytes(full.GetData(), c.bytes);
    IGEditorDelegate d(0);
    d.rememberedWidth = 1;
    d.rememberedHeight = 2;
    d.rememberedScale = 3.f;
    EXPECT_EQ(d.UnserializeEditorState(shortChunk, 0), -1);
    expectRemembered(d, c.expected);
  }

  IGEditorDelegate d(0);
  EXPECT_EQ(d.UnserializeEditorState(full, -1), -1) << "an earlier failure carries on";
  expectRemembered(d, {0, 0, 0.f});
  EXPECT_EQ(d.UnserializeEditorState(full, 1), -1) << "11 bytes from position 1";
}
