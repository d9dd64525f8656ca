#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "IByteChunk.h"

using iplug::IByteChunk;

namespace
{
std::vector<uint8_t> bytesOf(const IByteChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

IByteChunk chunkOfSize(int n)
{
  IByteChunk chunk;
  for (int i = 0; i < n; ++i)
  {
    const uint8_t b = static_cast<uint8_t>(0xA0 + i);
    chunk.Put(&b);
  }
  return chunk;
}
} // namespace

TEST(IByteChunk, PutAppendsLittleEndian)
{
  IByteChunk chunk;
  const int32_t i = 0x01020304;
  const int32_t negative = -2;
  const float f = 1.0f;     // 0x3F800000
  const double d = -2.5;    // 0xC004000000000000
  EXPECT_EQ(chunk.Put(&i), 4);
  EXPECT_EQ(chunk.Put(&negative), 8);
  EXPECT_EQ(chunk.Put(&f), 12);
  EXPECT_EQ(chunk.Put(&d), 20);
  const std::vector<uint8_t> expected = {0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                         0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0};
  EXPECT_EQ(bytesOf(chunk), expected);
}

TEST(IByteChunk, GetReadsBackAndYieldsTheNextPosition)
{
  IByteChunk chunk;
  const int32_t w = 997, h = 612;
  const float scale = 1.5f;
  const double v = 425.0;
  chunk.Put(&w);
  chunk.Put(&h);
  chunk.Put(&scale);
  chunk.Put(&v);

  int32_t w2 = 0, h2 = 0;
  float scale2 = 0.f;
  double v2 = 0.0;
  int pos = chunk.Get(&w2, 0);
  EXPECT_EQ(pos, 4);
  pos = chunk.Get(&h2, pos);
  EXPECT_EQ(pos, 8);
  pos = chunk.Get(&scale2, pos);
  EXPECT_EQ(pos, 12);
  pos = chunk.Get(&v2, pos);
  EXPECT_EQ(pos, 20);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
  EXPECT_EQ(scale2, scale);
  EXPECT_EQ(v2, v);
}

// A value that does not fit yields -1 and leaves its target as it was.
TEST(IByteChunk, GetOutsideTheDataFails)
{
  const struct
  {
    int size, start;
    bool asDouble;
    int result;
  } cases[] = {
    {6, 2, false, 6},   // exactly fits
    {6, 3, false, -1},  // one byte short
    {6, 0, true, -1},   // 8 bytes wanted, 6 there
    {8, 0, true, 8},
    {0, 0, false, -1},  // empty
    {6, 6, false, -1},  // at the end
    {6, 100, false, -1},
    {6, -1, false, -1}, // negative start: the result of an earlier failure
    {6, -4, false, -1},
    {6, INT_MIN, true, -1},
    {6, INT_MAX, false, -1}, // start + size would overflow an int
    {6, INT_MAX - 3, true, -1},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " start " << c.start
                                    << (c.asDouble ? " double" : " int32"));
    const IByteChunk chunk = chunkOfSize(c.size);
    if (c.asDouble)
    {
      double target = 123.0;
      EXPECT_EQ(chunk.Get(&target, c.start), c.result);
      if (c.result < 0)
      {
        EXPECT_EQ(target, 123.0);
      }
    }
    else
    {
      int32_t target = 77;
      EXPECT_EQ(chunk.Get(&target, c.start), c.result);
      if (c.result < 0)
      {
        EXPECT_EQ(target, 77);
      }
    }
  }
}

// After the first read that fails, every later read of the same sequence fails too and changes nothing.
TEST(IByteChunk, ReadsAfterAFailureStayFailed)
{
  const IByteChunk chunk = chunkOfSize(10);
  int32_t a = 1, b = 2, c = 3, d = 4;
  int pos = chunk.Get(&a, 0);
  pos = chunk.Get(&b, pos);
  ASSERT_EQ(pos, 8);
  pos = chunk.Get(&c, pos); // 2 bytes left
  EXPECT_EQ(pos, -1);
  pos = chunk.Get(&d, pos);
  EXPECT_EQ(pos, -1);
  EXPECT_NE(a, 1);
  EXPECT_NE(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(d, 4);
}
