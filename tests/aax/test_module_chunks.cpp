/*
 * Tests the plug-in's state chunk through the registered module: its one id, its size, its default
 * contents, and save and restore between instances. It also covers refused or malformed records,
 * and CompareActiveChunk. A chunk is 260 bytes. The first 12 hold the editor's width and height
 * (int32) and scale (float). Then come 31 parameter values as doubles of 8 bytes each, so 12 + 31
 * × 8 = 260. The helpers below read and write those doubles by parameter index; a ChunkRecord
 * wraps a record whose data area the tests size exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AAXModule.h"

using aaxtest::ChunkRecord;
using aaxtest::Effect;
using aaxtest::RecordingAutomation;
using aaxtest::RegisteredModule;

using ModuleChunks = RegisteredModule;

namespace
{
// The one chunk id the effect owns, taken from the test module.
const AAX_CTypeID kTrv1 = Effect::ChunkID();
// A well-formed id the effect does not own, used to check refusals.
const AAX_CTypeID kOther = static_cast<AAX_CTypeID>(iplug::MakeFourCC("Trv2"));

// Reads parameter paramIdx's double at byte 12 + 8 × paramIdx. Index 30 covers bytes 252 to 259,
// the last of 260. There is no bounds check, so the chunk must be long enough.
double ValueAt(const std::vector<unsigned char>& chunk, int paramIdx)
{
  double v = 0.0;
  // memcpy avoids a misaligned double read, since offset 12 is not a multiple of 8.
  std::memcpy(&v, chunk.data() + 12 + 8 * paramIdx, sizeof v);
  return v;
}

void SetValueAt(std::vector<unsigned char>& chunk, int paramIdx, double v)
{
  std::memcpy(chunk.data() + 12 + 8 * paramIdx, &v, sizeof v);
}

// Starts at -1 so a call that fails or never writes shows up as an impossible normalized value,
// besides the recorded EXPECT failure.
double Normalized(const Effect& effect, const char* id)
{
  double v = -1.0;
  EXPECT_EQ(effect->GetParameterNormalizedValue(id, &v), AAX_SUCCESS);
  return v;
}

// The -1 start marks a change count that was never written.
int32_t Changes(const Effect& effect)
{
  int32_t n = -1;
  EXPECT_EQ(effect->GetNumberOfChanges(&n), AAX_SUCCESS);
  return n;
}
} // namespace

TEST_F(ModuleChunks, OneChunkNamedByTheProductCode)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  int32_t n = 0;
  EXPECT_EQ(effect->GetNumberOfChunks(&n), AAX_SUCCESS);
  EXPECT_EQ(n, 1);

  AAX_CTypeID id = 1;
  EXPECT_EQ(effect->GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
  EXPECT_EQ(id, 0x54727631u); // 'Trv1'
  // Indexes past the one chunk, below zero, or further out are refused, and the id output is
  // cleared to 0 rather than left at 1.
  for (int32_t index : {1, -1, 2})
  {
    id = 1;
    EXPECT_EQ(effect->GetChunkIDFromIndex(index, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
  }

  uint32_t size = 1;
  EXPECT_EQ(effect->GetChunkSize(kTrv1, &size), AAX_SUCCESS);
  EXPECT_EQ(size, 260u);
  // An unknown id, and id 0, are refused by every chunk call, with the size output zeroed.
  for (AAX_CTypeID other : {kOther, AAX_CTypeID{0}})
  {
    size = 1;
    EXPECT_EQ(effect->GetChunkSize(other, &size), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(size, 0u);
    ChunkRecord chunk(260, other);
    EXPECT_EQ(effect->GetChunk(other, &chunk.record), AAX_ERROR_INVALID_CHUNK_ID);
    EXPECT_EQ(effect->SetChunk(other, &chunk.record), AAX_ERROR_INVALID_CHUNK_ID);
  }
  // None of the refused calls may bump the effect's change counter.
  EXPECT_EQ(Changes(effect), 0) << "a refused chunk changes nothing";
  EXPECT_EQ(effect->GetChunkIDFromIndex(0, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect->GetChunkSize(kTrv1, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect->GetChunk(kTrv1, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect->SetChunk(kTrv1, nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST_F(ModuleChunks, FreshStateIsEditorZerosThenTheDefaults)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  ChunkRecord chunk(260);
  ASSERT_EQ(effect->GetChunk(kTrv1, &chunk.record), AAX_SUCCESS);
  ASSERT_EQ(chunk.record.fSize, 260);
  const std::vector<unsigned char> bytes = chunk.Bytes();
  // A fresh instance has no editor size yet, so all 12 editor bytes are zero.
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 12), std::vector<unsigned char>(12, 0));
  const double defaults[31] = {10, 400, 0, 0, 100, 10, 400, 0, 0, 100, 10, 400, 0, 0, 100, 425,
                               5500, 0, 0, 100, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(ValueAt(bytes, i), defaults[i]) << i;
}

TEST_F(ModuleChunks, ChunkThatDoesNotFitTheRecordIsRefused)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  // A 259-byte record claiming 7 bytes cannot hold 260. The read is refused and fSize is left as
  // given.
  ChunkRecord small(259);
  small.record.fSize = 7;
  EXPECT_EQ(effect->GetChunk(kTrv1, &small.record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
  EXPECT_EQ(small.record.fSize, 7);
  ChunkRecord noData(260);
  noData.record.fData = nullptr;
  EXPECT_EQ(effect->GetChunk(kTrv1, &noData.record), AAX_ERROR_INCORRECT_CHUNK_SIZE);
}

TEST_F(ModuleChunks, SavedChunkRestoresIntoASecondInstance)
{
  Effect a(create), b(create);
  ASSERT_TRUE(a.initialized && b.initialized);
  // Changes four host parameters on a so the saved chunk differs from the defaults in several
  // places.
  for (const auto& [id, v] : std::vector<std::pair<const char*, double>>{{"1", 0.3}, {"17", 0.8}, {"31", 1.0}, {"30", 0.0}})
    ASSERT_EQ(a->UpdateParameterNormalizedValue(id, v, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  const std::vector<unsigned char> saved = a.Chunk();
  ASSERT_EQ(saved.size(), 260u);

  const int32_t changesBefore = Changes(b);
  ChunkRecord chunk(260, kTrv1);
  chunk.Assign(saved);
  ASSERT_EQ(b->SetChunk(kTrv1, &chunk.record), AAX_SUCCESS);
  // One restore counts as exactly one change, whatever number of parameters it sets.
  EXPECT_EQ(Changes(b), changesBefore + 1);
  EXPECT_EQ(b.Chunk(), saved);
  // "2" was never changed on a; it checks an untouched value carries over too.
  for (const char* id : {"1", "17", "31", "30", "2"})
    EXPECT_EQ(Normalized(b, id), Normalized(a, id)) << id;

  AAX_CBoolean equal = 0;
  EXPECT_EQ(b->CompareActiveChunk(&chunk.record, &equal), AAX_SUCCESS);
  EXPECT_TRUE(equal);
}

TEST_F(ModuleChunks, RestoreGoesToTheHostsAutomationForEveryHostParameter)
{
  Effect a(create), b(create);
  RecordingAutomation automation;
  b.controller.automation = &automation;
  ASSERT_TRUE(a.initialized && b.initialized);
  ASSERT_EQ(a->UpdateParameterNormalizedValue("5", 0.25, AAX_eUpdateSource_Parameter), AAX_SUCCESS);

  ChunkRecord chunk(260, kTrv1);
  chunk.Assign(a.Chunk());
  ASSERT_EQ(b->SetChunk(kTrv1, &chunk.record), AAX_SUCCESS);

  std::vector<std::string> ids;
  for (const auto& [id, value] : automation.sets)
    ids.push_back(id);
  std::vector<std::string> expected;
  // Host ids 1 to 31 without 21 to 23, the meter slots, give 28 expected sets.
  for (int i = 1; i <= 31; ++i)
  {
    if (i < 21 || i > 23)
      expected.push_back(std::to_string(i));
  }
  EXPECT_EQ(ids, expected) << "in index order, the meter slots left out, the master bypass not touched";
  ASSERT_EQ(automation.sets.size(), expected.size());
  // Entry 4 is id "5", the value changed on a.
  EXPECT_EQ(automation.sets[4].second, 0.25);
}

TEST_F(ModuleChunks, ShortOrOverstatedChunksAreReadAsFarAsTheyGo)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("3", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);

  // Editor fields and the first value only: "Low Attack" becomes 25 ms, "Low Release" takes its limited 0.0
  // (100 ms), "Low Input" keeps its value.
  std::vector<unsigned char> state(12 + 8, 0);
  // The short state is 20 bytes: the 12 editor bytes plus one double.
  SetValueAt(state, 0, 25.0);
  ChunkRecord shortChunk(static_cast<uint32_t>(state.size()), kTrv1);
  shortChunk.Assign(state);
  ASSERT_EQ(effect->SetChunk(kTrv1, &shortChunk.record), AAX_SUCCESS);
  // 25 ms as a normalized value; the expected number is sqrt(24/49) ≈ 0.700.
  EXPECT_NEAR(Normalized(effect, "1"), std::sqrt(24.0 / 49.0), 1e-12);
  EXPECT_EQ(Normalized(effect, "2"), 0.0);
  EXPECT_EQ(Normalized(effect, "3"), 1.0);

  // A byte count beyond the data area: only the area is read (the tests run under AddressSanitizer).
  Effect source(create);
  ASSERT_EQ(source->UpdateParameterNormalizedValue("20", 0.5, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  ChunkRecord overstated(260, kTrv1);
  overstated.Assign(source.Chunk());
  // fSize far exceeds the 260-byte buffer. The restore succeeds, and the effect ends up exactly
  // like source, so the 260 real bytes were taken.
  overstated.record.fSize = 100000;
  ASSERT_EQ(effect->SetChunk(kTrv1, &overstated.record), AAX_SUCCESS);
  EXPECT_EQ(effect.Chunk(), source.Chunk());

  ChunkRecord none(0, kTrv1);
  none.record.fSize = 260;
  none.record.fData = nullptr;
  // Null data with a positive size is accepted and leaves every parameter as it was.
  ASSERT_EQ(effect->SetChunk(kTrv1, &none.record), AAX_SUCCESS);
  EXPECT_EQ(effect.Chunk(), source.Chunk()) << "an empty state changes no parameter";
  ChunkRecord negative(260, kTrv1);
  negative.Assign(std::vector<unsigned char>(260, 0xFF));
  // A negative size is accepted too; the 0xFF bytes are ignored and the state stays source's.
  negative.record.fSize = -5;
  ASSERT_EQ(effect->SetChunk(kTrv1, &negative.record), AAX_SUCCESS);
  EXPECT_EQ(effect.Chunk(), source.Chunk());
}

TEST_F(ModuleChunks, CompareIgnoresTheEditorAndLooksAtSinglePrecision)
{
  Effect effect(create);
  ASSERT_TRUE(effect.initialized);
  const std::vector<unsigned char> active = effect.Chunk();
  ASSERT_EQ(active.size(), 260u);

  struct Case
  {
    const char* what;
    std::vector<unsigned char> bytes;
    AAX_CTypeID id;
    bool equal;
  };
  auto changed = [&](int paramIdx, double v) {
    std::vector<unsigned char> bytes = active;
    SetValueAt(bytes, paramIdx, v);
    return bytes;
  };
  std::vector<unsigned char> otherEditor = active;
  // 1994 × 1224 at scale 2 differs from the zeroed editor fields of the active state.
  const int32_t width = 1994, height = 1224;
  const float scale = 2.f;
  std::memcpy(otherEditor.data(), &width, 4);
  std::memcpy(otherEditor.data() + 4, &height, 4);
  std::memcpy(otherEditor.data() + 8, &scale, 4);
  std::vector<unsigned char> longer = active;
  // Pads 40 bytes of 0xAB after the 260 to show that trailing bytes beyond the state are ignored.
  longer.resize(300, 0xAB);

  // The tolerance case traces: a difference of 5e-6 on 10 counts as equal, while 2e-5 does not. A
  // NaN is never equal. A different chunk id reports equal even with a changed value.
  const Case cases[] = {
    {"the active state", active, kTrv1, true},
    {"another editor size", otherEditor, kTrv1, true},
    {"a difference below single precision", changed(0, 10.0 + 1e-9), kTrv1, true},
    {"a difference below the tolerance", changed(0, 10.000005), kTrv1, true},
    {"a difference above the tolerance", changed(0, 10.00002), kTrv1, false},
    {"the last value changed", changed(30, 1.0), kTrv1, false},
    {"not a number", changed(5, std::nan("")), kTrv1, false},
    {"bytes after the state", longer, kTrv1, true},
    {"one byte short", std::vector<unsigned char>(active.begin(), active.end() - 1), kTrv1, false},
    {"empty", {}, kTrv1, false},
    {"another chunk ID", changed(0, 30.0), kOther, true},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The record's data area is exactly the bytes, so a read beyond them is caught.
    ChunkRecord chunk(static_cast<uint32_t>(c.bytes.size()), c.id);
    chunk.Assign(c.bytes);
    // Starts at 2 so the check sees a real 0 or nonzero written by the call.
    AAX_CBoolean equal = 2;
    EXPECT_EQ(effect->CompareActiveChunk(&chunk.record, &equal), AAX_SUCCESS);
    EXPECT_EQ(equal != 0, c.equal);
  }

  // The buffer holds 200 bytes while fSize claims 260; the comparison reports unequal.
  ChunkRecord overstated(200, kTrv1);
  overstated.Assign(std::vector<unsigned char>(active.begin(), active.begin() + 200));
  overstated.record.fSize = 260;
  AAX_CBoolean equal = 1;
  EXPECT_EQ(effect->CompareActiveChunk(&overstated.record, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal);
  EXPECT_EQ(effect->CompareActiveChunk(&overstated.record, nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(effect->CompareActiveChunk(nullptr, &equal), AAX_ERROR_NULL_OBJECT);

  // After "31" changes, the earlier active bytes no longer match.
  ASSERT_EQ(effect->UpdateParameterNormalizedValue("31", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  ChunkRecord before(260, kTrv1);
  before.Assign(active);
  EXPECT_EQ(effect->CompareActiveChunk(&before.record, &equal), AAX_SUCCESS);
  EXPECT_FALSE(equal) << "the plug-in has changed since";
}
