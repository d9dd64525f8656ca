// Tarvelo as a VST3 host sees it: its 32 parameters, its saved state and how it loads, bypass and latency,
// and 32-bit processing against 64-bit.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "EngineStates.h"
#include "Tarvelo.h"
#include "TarveloVST3Entry.h"
#include "VST3TestHost.h"

namespace
{
using namespace Steinberg;
using vst3test::MemoryStream;
using vst3test::TestBlock;

// This is the bypass that the IPlugVST3 layer adds on top of the plug-in's own parameters. The
// parameter-info test shows its ID as 65536, so it never collides with the plug-in's own kBypass.
constexpr Vst::ParamID kGlueBypass = iplug::IPlugVST3::kBypassParamID;

/** One instance made the way the factory makes it, with the interfaces a host holds. */
struct Instance
{
  // createInstance hands back one reference and each queryInterface adds one. Releasing `made`
  // leaves exactly the three interface references that the destructor drops. The cast to Tarvelo
  // relies on the component pointer being the plug-in object itself.
  Instance()
  {
    FUnknown* made = createInstance(nullptr);
    void* obj = nullptr;
    made->queryInterface(Vst::IComponent::iid.data, &obj);
    component = static_cast<Vst::IComponent*>(obj);
    made->queryInterface(Vst::IAudioProcessor::iid.data, &obj);
    processor = static_cast<Vst::IAudioProcessor*>(obj);
    made->queryInterface(Vst::IEditController::iid.data, &obj);
    controller = static_cast<Vst::IEditController*>(obj);
    made->release();
    plug = static_cast<Tarvelo*>(component);
  }

  // terminate comes before the releases; the last release must reach 0, or a leaked reference is
  // reported from every test that builds an Instance.
  ~Instance()
  {
    component->terminate();
    controller->release();
    processor->release();
    EXPECT_EQ(component->release(), 0u);
  }

  // Setup, activation and processing-on go in the order VST3 requires. The 64-bit default matches
  // the double blocks that Deliver sends; a failed ASSERT here leaves only Start, not the calling
  // test.
  void Start(int32 maxBlock = 512, double sampleRate = 48000.0, int32 sampleSize = Vst::kSample64)
  {
    Vst::ProcessSetup setup = vst3test::MakeSetup(sampleRate, maxBlock, sampleSize);
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
  }

  /** One silent block that carries the given changes (by plain value). */
  void Deliver(const std::vector<std::pair<Vst::ParamID, double>>& plainValues)
  {
    vst3test::TestParamChanges changes;
    for (const auto& [id, plain] : plainValues)
      changes.Add(id, {{0, controller->plainParamToNormalized(id, plain)}});
    TestBlock<double> block(16);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(processor->process(block.data), kResultOk);
  }

  // Writes the component state into a fresh memory stream and returns its bytes exactly as a host
  // would store them.
  std::vector<uint8_t> Save()
  {
    MemoryStream stream;
    EXPECT_EQ(component->getState(&stream), kResultOk);
    return stream.data;
  }

  Vst::IComponent* component = nullptr;
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  Tarvelo* plug = nullptr;
};

struct InfoRow
{
  const char* title;
  const char* units;
  int32 stepCount;
  double defaultNormalized;
};

double Pow(double base, double e) { return std::pow(base, e); }

// Each default is ((default − min) / range)^(1 / shape). For example, Low Attack at 10 ms over
// 1..50 ms with shape 2 gives (9/49)^0.5 ≈ 0.429, and the conversion test checks the inverse: 1 +
// 49 · 0.5² = 13.25.
const InfoRow kInfo[] = {
  {"Low Attack", "ms", 0, Pow(9.0 / 49.0, 0.5)},
  {"Low Release", "ms", 0, Pow(300.0 / 2900.0, 0.5)},
  {"Low Input", "dB", 0, 0.0},
  {"Low Output", "dB", 0, 0.0},
  {"Low Mix", "%", 0, 1.0},
  {"Mid Attack", "ms", 0, Pow(9.0 / 49.0, 0.5)},
  {"Mid Release", "ms", 0, Pow(300.0 / 2900.0, 0.5)},
  {"Mid Input", "dB", 0, 0.0},
  {"Mid Output", "dB", 0, 0.0},
  {"Mid Mix", "%", 0, 1.0},
  {"High Attack", "ms", 0, Pow(9.0 / 49.0, 0.5)},
  {"High Release", "ms", 0, Pow(300.0 / 2900.0, 0.5)},
  {"High Input", "dB", 0, 0.0},
  {"High Output", "dB", 0, 0.0},
  {"High Mix", "%", 0, 1.0},
  {"Low X-Over", "Hz", 0, Pow(375.0 / 1150.0, 1.0 / 1.5)},
  {"High X-Overx", "Hz", 0, Pow(4300.0 / 10800.0, 1.0 / 1.5)},
  {"Input", "dB", 0, 0.5},
  {"Output", "dB", 0, 0.5},
  {"Mix", "%", 0, 1.0},
  {"Low Meter", "", 1, 0.0},
  {"Mid Meter", "", 1, 0.0},
  {"High Meter", "", 1, 0.0},
  {"Low Sidechain", "", 1, 0.0},
  {"Mid Sidechain", "", 1, 0.0},
  {"High Sidechain", "", 1, 0.0},
  {"Low Bypass", "", 1, 1.0},
  {"Mid Bypass", "", 1, 1.0},
  {"High Bypass", "", 1, 1.0},
  {"Bypass", "", 1, 1.0},
  {"Oversampling", "", 1, 0.0},
};

// The controller lists 32 parameters: the plug-in's 31, whose IDs equal their indices, then the
// glue's bypass. Every plug-in parameter must be automatable, in the root unit, with the short
// title equal to the title.
TEST(TarveloVST3, PublishesItsThirtyOneParametersAndTheGluesBypass)
{
  Instance instance;
  ASSERT_EQ(instance.controller->getParameterCount(), 32);
  for (int32 i = 0; i < 31; ++i)
  {
    const InfoRow& row = kInfo[i];
    Vst::ParameterInfo info{};
    ASSERT_EQ(instance.controller->getParameterInfo(i, info), kResultOk) << i;
    EXPECT_EQ(info.id, static_cast<Vst::ParamID>(i));
    EXPECT_EQ(utf16ToUtf8(info.title, 128), row.title) << i;
    EXPECT_EQ(utf16ToUtf8(info.shortTitle, 128), row.title) << i;
    EXPECT_EQ(utf16ToUtf8(info.units, 128), row.units) << i;
    EXPECT_EQ(info.stepCount, row.stepCount) << row.title;
    EXPECT_NEAR(info.defaultNormalizedValue, row.defaultNormalized, 1e-12) << row.title;
    EXPECT_EQ(info.flags, Vst::ParameterInfo::kCanAutomate) << row.title;
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
  }

  // The meter slots are titled for the host only: the parameters keep their empty names.
  for (int slot : {kLowMeter, kMidMeter, kHighMeter})
    EXPECT_STREQ(instance.plug->GetParam(slot)->GetName(), "") << slot;

  // Index 31 is the glue's bypass. It is stepped, off by default and flagged kIsBypass, so hosts
  // use it as their own bypass switch.
  Vst::ParameterInfo bypass{};
  ASSERT_EQ(instance.controller->getParameterInfo(31, bypass), kResultOk);
  EXPECT_EQ(bypass.id, 65536u);
  EXPECT_EQ(utf16ToUtf8(bypass.title, 128), "Bypass");
  EXPECT_EQ(bypass.stepCount, 1);
  EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
  EXPECT_EQ(bypass.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);

  // An index past the end and a negative index are both refused, not clamped.
  Vst::ParameterInfo none{};
  EXPECT_NE(instance.controller->getParameterInfo(32, none), kResultOk);
  EXPECT_NE(instance.controller->getParameterInfo(-1, none), kResultOk);
}

struct TextRow
{
  Vst::ParamID id;
  double normalized;
  const char* text;
};

// The texts follow each parameter's display precision and value texts. For example, Low Attack at
// 0.5 is 13.25 ms and shows as "13"; Input at 0.5 is 0 dB and shows as "0.0"; switches without
// value texts show "0" or "1".
TEST(TarveloVST3, ShowsValuesWithTheParametersTextsAndPrecision)
{
  Instance instance;
  const TextRow rows[] = {
    {kLowInput, 12.5 / 40.0, "12.5"},     {kLowAttack, 0.5, "13"},  {kInput, 0.5, "0.0"},
    {kOutput, 0.0, "-20.0"},              {kMix, 0.5, "50"},        {kOversampling, 0.0, "Oversampling Off"},
    {kOversampling, 1.0, "Oversampling On"}, {kLowBypass, 1.0, "1"}, {kLowSidechain, 0.0, "0"},
    {kLowMeter, 1.0, "1"},                {kGlueBypass, 1.0, "On"}, {kGlueBypass, 0.0, "Off"},
  };
  for (const TextRow& row : rows)
  {
    Vst::String128 text = {};
    ASSERT_EQ(instance.controller->getParamStringByValue(row.id, row.normalized, text), kResultOk) << row.text;
    EXPECT_EQ(utf16ToUtf8(text, 128), row.text);
  }
  Vst::String128 text = {};
  // 31 is an index, not an ID: the glue's bypass is 65536, so no parameter answers to 31. A NaN
  // value is refused rather than formatted.
  EXPECT_NE(instance.controller->getParamStringByValue(31, 0.5, text), kResultOk);
  EXPECT_NE(instance.controller->getParamStringByValue(kLowInput, std::nan(""), text), kResultOk);
}

// The unit suffix is allowed, and values outside the range clamp: Input spans −20..20 dB, so "−20"
// gives 0 and "99" gives 1. Value texts such as "Oversampling On" and "On" parse back to their
// steps.
TEST(TarveloVST3, ReadsTypedValues)
{
  Instance instance;
  struct ParseRow
  {
    Vst::ParamID id;
    const char* text;
    double normalized;
  };
  const ParseRow rows[] = {
    {kLowInput, "12.5", 12.5 / 40.0}, {kLowInput, "12.5 dB", 12.5 / 40.0}, {kInput, "-20", 0.0},
    {kInput, "99", 1.0},              {kOversampling, "Oversampling On", 1.0}, {kGlueBypass, "On", 1.0},
    {kGlueBypass, "0", 0.0},
  };
  for (const ParseRow& row : rows)
  {
    Vst::String128 text = {};
    utf8ToUtf16(row.text, text, 128);
    double value = -1.0;
    ASSERT_EQ(instance.controller->getParamValueByString(row.id, text, value), kResultOk) << row.text;
    EXPECT_DOUBLE_EQ(value, row.normalized) << row.text;
  }
  // The empty text, a word and a bare unit all report kResultFalse.
  for (const char* garbage : {"", "loud", "dB"})
  {
    Vst::String128 text = {};
    utf8ToUtf16(garbage, text, 128);
    double value = -1.0;
    EXPECT_EQ(instance.controller->getParamValueByString(kLowInput, text, value), kResultFalse) << garbage;
  }
}

// Attack and release follow plain = min + range · n²; the crossovers follow plain = min + range ·
// n^1.5. So Low Release at 0.5 is 100 + 2900 · 0.25 = 825 ms.
TEST(TarveloVST3, ConvertsBetweenNormalizedAndPlainByTheShapes)
{
  Instance instance;
  Vst::IEditController* c = instance.controller;
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kLowAttack, 0.5), 13.25);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kLowRelease, 0.5), 825.0);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kLowCrossover, 0.5), 50.0 + 1150.0 * std::pow(0.5, 1.5));
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kHighCrossover, 0.5), 1200.0 + 10800.0 * std::pow(0.5, 1.5));
  // A stepped switch rounds, so 0.6 lands on 1.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kLowBypass, 0.6), 1.0);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(kLowAttack, 13.25), 0.5);
  EXPECT_DOUBLE_EQ(c->plainParamToNormalized(kInput, 40.0), 1.0);
  // A normalized value above 1 clamps to the top of the range (20 dB), and NaN yields 0 dB rather
  // than propagating.
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kInput, 2.0), 20.0);
  EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(kInput, std::nan("")), 0.0);
}

// memcpy reads a double at any offset without an alignment requirement, in the machine's byte
// order, as the state was written. The offset must leave 8 bytes in the vector.
double DoubleAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  double v = 0.0;
  std::memcpy(&v, bytes.data() + offset, sizeof(v));
  return v;
}

int32 IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
  int32 v = 0;
  std::memcpy(&v, bytes.data() + offset, sizeof(v));
  return v;
}

// The 264 bytes are a 12-byte editor header, then 31 plain doubles from offset 12 (12 + 31 · 8 =
// 260), then the 4-byte glue bypass word at 260. With no editor ever opened, width, height and
// scale are all zero.
TEST(TarveloVST3State, AFreshInstanceSavesEditorZerosDefaultsAndTheBypassWord)
{
  Instance instance;
  ASSERT_EQ(instance.component->initialize(nullptr), kResultOk);
  const std::vector<uint8_t> state = instance.Save();
  ASSERT_EQ(state.size(), 264u);
  EXPECT_EQ(IntAt(state, 0), 0);
  EXPECT_EQ(IntAt(state, 4), 0);
  float scale = -1.f;
  std::memcpy(&scale, state.data() + 8, sizeof(scale));
  EXPECT_EQ(scale, 0.f);
  const double defaults[31] = {10, 400, 0, 0, 100, 10, 400, 0, 0, 100, 10, 400, 0, 0, 100, 425,
                               5500, 0, 0, 100, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0};
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(DoubleAt(state, 12 + 8 * static_cast<size_t>(i)), defaults[i]) << i;
  EXPECT_EQ(IntAt(state, 260), 0);

  // Setting the glue's bypass through the controller alone changes the saved word; no processing
  // block is needed.
  ASSERT_EQ(instance.controller->setParamNormalized(kGlueBypass, 1.0), kResultOk);
  EXPECT_EQ(IntAt(instance.Save(), 260), 1);

  // A null stream is rejected in both directions with kInvalidArgument.
  EXPECT_EQ(instance.component->getState(nullptr), kInvalidArgument);
  EXPECT_EQ(instance.component->setState(nullptr), kInvalidArgument);
}

/** A saved state whose every parameter differs from its default, with the glue's bypass on. */
std::vector<uint8_t> ChangedState()
{
  // Start uses the 64-bit default that Deliver's double block needs. The changes are sent through
  // process so that they reach the engine and not only the parameter values.
  Instance source;
  source.component->initialize(nullptr);
  source.Start();
  source.Deliver({{kLowAttack, 20}, {kLowInput, 12.5}, {kMidRelease, 1000}, {kHighMix, 40}, {kLowCrossover, 300},
                  {kInput, -6}, {kLowMeter, 1}, {kMidSidechain, 1}, {kHighBypass, 0}, {kBypass, 0},
                  {kOversampling, 1}, {kGlueBypass, 1}});
  return source.Save();
}

TEST(TarveloVST3State, RoundTripsThroughAnotherInstance)
{
  const std::vector<uint8_t> saved = ChangedState();
  ASSERT_EQ(saved.size(), 264u);
  EXPECT_EQ(DoubleAt(saved, 12 + 8 * kLowInput), 12.5);
  EXPECT_EQ(IntAt(saved, 260), 1);

  Instance target;
  target.component->initialize(nullptr);
  MemoryStream stream(saved);
  ASSERT_EQ(target.component->setState(&stream), kResultOk);
  // The reload is exact: saving the target reproduces every byte, including the editor header and
  // the bypass word.
  EXPECT_EQ(target.Save(), saved);
  EXPECT_EQ(target.controller->getParamNormalized(kGlueBypass), 1.0);
  // The restore reached the engine settings, not only the parameter values.
  EXPECT_EQ(target.plug->engine.lowInput.load(), 12.5);
  // An Oversampling switch of 1 becomes a factor of 2 in the engine, and the plug-in's Bypass at 0
  // clears `active`. Input at −6 dB becomes a linear gain of 10^(−6/20) ≈ 0.501.
  EXPECT_EQ(target.plug->engine.oversampling.load(), 2);
  EXPECT_EQ(target.plug->engine.active.load(), 0);
  EXPECT_DOUBLE_EQ(target.plug->engine.inputGain.load(), std::pow(10.0, -6.0 / 20.0));
}

// The reader takes pieces of up to 128 bytes, so it can run into the 40 trailing bytes. Its single
// seek, to 260, returns to the end of the parameter data, where the bypass word begins.
TEST(TarveloVST3State, ReadsInPiecesOfAtMost128BytesAndSeeksToWhereTheStateEnded)
{
  std::vector<uint8_t> saved = ChangedState();
  saved.insert(saved.end(), 40, 0xEE); // whatever the host stores behind the state
  Instance target;
  target.component->initialize(nullptr);
  MemoryStream stream(saved);
  ASSERT_EQ(target.component->setState(&stream), kResultOk);
  EXPECT_LE(stream.largestReadRequest, 128);
  ASSERT_EQ(stream.seeks.size(), 1u);
  EXPECT_EQ(stream.seeks[0], 260);
  EXPECT_EQ(target.controller->getParamNormalized(kGlueBypass), 1.0);
}

/** ChangedState as saved with the editor open at its first size and the glue's bypass off: the editor's width
 *  (997) is what a host stream that clamps the seek to -1 would hand back as a bypass word. */
std::vector<uint8_t> ChangedStateWithEditorSize()
{
  std::vector<uint8_t> bytes = ChangedState();
  // The glue's bypass word is cleared here, so a value of 997 read from offset 0 cannot be
  // mistaken for the real word.
  const int32 width = 997, height = 612, off = 0;
  const float scale = 1.f;
  std::memcpy(bytes.data(), &width, 4);
  std::memcpy(bytes.data() + 4, &height, 4);
  std::memcpy(bytes.data() + 8, &scale, 4);
  std::memcpy(bytes.data() + 260, &off, 4);
  return bytes;
}

// Worked lengths: 100 bytes hold (100 − 12) / 8 = 11 whole parameters, so parameter 11 takes its
// constrained 0.0. 55 bytes hold 5 whole parameters and 3 stray bytes, and 259 bytes hold 30. The
// lengths 261 and 263 cut the bypass word short.
struct ShortState
{
  size_t bytes;
  int restored; // parameters 0 .. restored-1 come from the state; parameter `restored` takes its constrained 0.0
  bool whole;   // the load is reported as a success
  bool wholeIfSeekMisses; // the same through a stream whose seek does not land where it was asked
};

class TarveloShortState : public ::testing::TestWithParam<ShortState>
{
};

TEST_P(TarveloShortState, RestoresWhatIsThereAndReportsWhetherItWasWhole)
{
  using Seeking = MemoryStream::Seeking;
  const ShortState row = GetParam();
  struct StreamKind
  {
    Seeking seeking;
    const char* name;
    bool lands;
  };
  // `lands` marks the streams whose seek to 260 really ends at 260; the failing, unmoving and
  // rewinding streams leave the position somewhere else.
  const StreamKind kinds[] = {{Seeking::RefusesBeforeTheStart, "refusing", true},
                              {Seeking::ClampsToTheStart, "clamping", true},
                              {Seeking::Fails, "failing", false},
                              {Seeking::StaysPut, "unmoving", false},
                              {Seeking::GoesToTheStart, "rewinding", false},
                              {Seeking::LandsSilently, "silent", true}};

  for (const int32 bypassWord : {0, 1})
  {
    std::vector<uint8_t> full = ChangedStateWithEditorSize();
    std::memcpy(full.data() + 260, &bypassWord, 4);
    // For lengths beyond 264, such as 300, host bytes are added behind the state; the copy is then
    // cut to exactly `row.bytes`.
    full.resize(std::max(full.size(), row.bytes), 0xEE); // whatever the host stores behind the state
    const std::vector<uint8_t> bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(row.bytes));
    for (const StreamKind& kind : kinds)
    {
      for (double bypassBefore : {0.0, 1.0})
      {
        SCOPED_TRACE(std::string(kind.name) + " stream, bypass word " + std::to_string(bypassWord) + ", bypass " +
                     (bypassBefore != 0.0 ? "on" : "off") + " before");
        Instance target;
        target.component->initialize(nullptr);
        ASSERT_EQ(target.controller->setParamNormalized(kGlueBypass, bypassBefore), kResultOk);
        // These values let the loop below check that parameters past the cut keep what they had
        // before the load.
        std::vector<double> before(31);
        for (int i = 0; i < 31; ++i)
          before[static_cast<size_t>(i)] = target.plug->GetParam(i)->Value();
        // Announced again means recomputed: a setting moved behind its parameter's back comes back.
        target.plug->engine.highMix.store(-7.0);

        MemoryStream stream(bytes);
        stream.seeking = kind.seeking;
        // A stream that stays put stands where it was asked when the state ends where the word would begin.
        const bool lands = kind.lands || (kind.seeking == Seeking::StaysPut && row.bytes == 260);
        // For example, 260 bytes through a stream whose seek misses is a failure, because nothing
        // shows where the word would be.
        const bool whole = lands ? row.whole : row.wholeIfSeekMisses;
        EXPECT_EQ(target.component->setState(&stream), whole ? kResultOk : kResultFalse);
        // Only behind complete parameter data is there a bypass word to seek to.
        EXPECT_EQ(stream.seeks, row.restored == 31 ? std::vector<int64>{260} : std::vector<int64>{});
        for (int i = 0; i < 31; ++i)
        {
          const double value = target.plug->GetParam(i)->Value();
          if (i < row.restored)
            EXPECT_EQ(value, DoubleAt(full, 12 + 8 * static_cast<size_t>(i))) << i;
          else if (i == row.restored)
            EXPECT_EQ(value, target.plug->GetParam(i)->Constrain(0.0)) << i;
          else
            EXPECT_EQ(value, before[static_cast<size_t>(i)]) << i;
        }
        EXPECT_NE(target.plug->engine.highMix.load(), -7.0);
        // A whole state sets the bypass from its word, or off when it ends before the word; any other keeps it.
        const double expected = !whole ? bypassBefore : row.bytes >= 264 ? bypassWord : 0.0;
        // For example, a whole 260-byte state through a landing stream turns the bypass off
        // whatever the word was, while a 264-byte state takes the word.
        EXPECT_EQ(target.controller->getParamNormalized(kGlueBypass), expected);
      }
    }
  }
}

// Where the seek misses, the word is taken from the bytes already read; a state that ends where the word would
// begin cannot tell an older save from a stream that is elsewhere, so it fails.
INSTANTIATE_TEST_SUITE_P(Lengths, TarveloShortState,
                         ::testing::Values(ShortState{0, -1, false, false}, ShortState{8, -1, false, false},
                                           ShortState{12, 0, false, false}, ShortState{12 + 8 * 5, 5, false, false},
                                           ShortState{12 + 8 * 5 + 3, 5, false, false},
                                           ShortState{100, 11, false, false}, ShortState{259, 30, false, false},
                                           ShortState{260, 31, true, false}, ShortState{261, 31, false, false},
                                           ShortState{263, 31, false, false}, ShortState{264, 31, true, true},
                                           ShortState{300, 31, true, true}),
                         [](const auto& info) { return std::to_string(info.param.bytes) + "Bytes"; });

// `capacity` is how many bytes the stream accepts; `overflow` is what it does with a write that
// goes past that.
struct FailingWrite
{
  int64 capacity;
  MemoryStream::Overflow overflow;
};

class TarveloFailingWrite : public ::testing::TestWithParam<FailingWrite>
{
};

// Every capacity below 264 must be reported as a failed save, whatever the stream itself claims.
TEST_P(TarveloFailingWrite, IsAFailedSave)
{
  const FailingWrite row = GetParam();
  Instance instance;
  instance.component->initialize(nullptr);
  ASSERT_EQ(instance.controller->setParamNormalized(kGlueBypass, 1.0), kResultOk);

  MemoryStream stream;
  stream.writeCapacity = row.capacity;
  stream.overflow = row.overflow;
  EXPECT_EQ(instance.component->getState(&stream), kResultFalse);
  if (row.overflow == MemoryStream::Overflow::WritesNothingAndFails)
  {
    // Nothing after the failed write: the bypass word never lands where the state should have begun.
    EXPECT_EQ(stream.data.size(), row.capacity < 260 ? 0u : 260u);
  }
  else
  {
    // The two fitting modes keep exactly `capacity` bytes. WritesWhatFitsAndSucceeds reports
    // success on a short write, so the save has to count the bytes written, not only check the
    // result.
    EXPECT_EQ(stream.data.size(), static_cast<size_t>(row.capacity));
  }
}

using Overflow = MemoryStream::Overflow;

// The array is indexed by the enum's value, so its order must follow the declaration of Overflow.
std::string FailingWriteName(const FailingWrite& row)
{
  const char* kinds[] = {"WritesNothingAndFails", "WritesWhatFitsAndFails", "WritesWhatFitsAndSucceeds"};
  return std::string(kinds[static_cast<int>(row.overflow)]) + "At" + std::to_string(row.capacity);
}

INSTANTIATE_TEST_SUITE_P(
  CutPoints, TarveloFailingWrite,
  ::testing::Values(FailingWrite{0, Overflow::WritesNothingAndFails},
                    FailingWrite{100, Overflow::WritesNothingAndFails},
                    FailingWrite{260, Overflow::WritesNothingAndFails},
                    FailingWrite{263, Overflow::WritesNothingAndFails},
                    FailingWrite{0, Overflow::WritesWhatFitsAndFails},
                    FailingWrite{100, Overflow::WritesWhatFitsAndFails},
                    FailingWrite{262, Overflow::WritesWhatFitsAndFails},
                    FailingWrite{0, Overflow::WritesWhatFitsAndSucceeds},
                    FailingWrite{100, Overflow::WritesWhatFitsAndSucceeds},
                    FailingWrite{260, Overflow::WritesWhatFitsAndSucceeds},
                    FailingWrite{263, Overflow::WritesWhatFitsAndSucceeds}),
  [](const auto& info) { return FailingWriteName(info.param); });

TEST(TarveloVST3State, AStreamWithRoomForTheWholeStateIsASave)
{
  Instance instance;
  instance.component->initialize(nullptr);
  for (const Overflow overflow : {Overflow::WritesNothingAndFails, Overflow::WritesWhatFitsAndSucceeds})
  {
    MemoryStream stream;
    // 264 is exactly the size of the state, so even the strictest stream accepts every write.
    stream.writeCapacity = 264;
    stream.overflow = overflow;
    EXPECT_EQ(instance.component->getState(&stream), kResultOk);
    EXPECT_EQ(stream.data, instance.Save());
  }
}

struct HostRow
{
  const char* hostName;
  bool readsPastFailures;
};

class TarveloHostStreams : public ::testing::TestWithParam<HostRow>
{
};

// The host's name comes from the IHostApplication passed to initialize. The rows show that the
// case of "WaveLab" does not matter and that the Elements edition is treated like any other host.
TEST_P(TarveloHostStreams, OnlyWaveLabReadsOnAfterAFailedRead)
{
  const HostRow row = GetParam();
  const std::vector<uint8_t> saved = ChangedState();
  vst3test::TestHostApplication host(row.hostName);
  Instance target;
  ASSERT_EQ(target.component->initialize(&host), kResultOk);

  // Every read that comes up short reports failure: the last piece of the state (264 = 2 * 128 + 8) included.
  MemoryStream stream(saved);
  stream.shortReadFails = true;
  const tresult result = target.component->setState(&stream);
  if (row.readsPastFailures)
  {
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(target.plug->GetParam(kOversampling)->Value(), 1.0);
    EXPECT_EQ(target.controller->getParamNormalized(kGlueBypass), 1.0);
  }
  else
  {
    // The 8 bytes are dropped: the state ends inside the last parameter, and the bypass word cannot be read.
    EXPECT_EQ(result, kResultFalse);
    // The kept 256 bytes reach 12 + 30 · 8 + 4, so Bypass (parameter 29) still loads its saved 0.
    // Oversampling (parameter 30) is half read and falls back to its constrained 0.
    EXPECT_EQ(target.plug->GetParam(kBypass)->Value(), 0.0);
    EXPECT_EQ(target.plug->GetParam(kOversampling)->Value(), 0.0);
    EXPECT_EQ(target.controller->getParamNormalized(kGlueBypass), 0.0);
  }
  target.component->terminate();
}

INSTANTIATE_TEST_SUITE_P(Hosts, TarveloHostStreams,
                         ::testing::Values(HostRow{"WaveLab Pro 11", true}, HostRow{"WAVELAB 9", true},
                                           HostRow{"WaveLab Elements 11", false}, HostRow{"Cubase 12", false},
                                           HostRow{"", false}),
                         [](const auto& info) {
                           // Parameter names in gtest may contain only letters, digits and
                           // underscores and may not be empty, hence the filter and the "Unnamed"
                           // fallback.
                           std::string name;
                           for (const char* c = info.param.hostName; *c; ++c)
                           {
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                           }
                           return name.empty() ? std::string("Unnamed") : name;
                         });

// Three bad streams: one whose reads all fail, one that reports more bytes than it delivered, and
// one with no end.
TEST(TarveloVST3State, StreamsThatFailOrLieOrNeverEnd)
{
  const std::vector<uint8_t> saved = ChangedState();

  {
    Instance target;
    target.component->initialize(nullptr);
    MemoryStream failing(saved);
    failing.readsFail = true;
    EXPECT_EQ(target.component->setState(&failing), kResultFalse);
    // Low Input's default is 0 dB, so 0.0 shows that nothing from the failed read was applied.
    EXPECT_EQ(target.plug->GetParam(kLowInput)->Value(), 0.0);
  }
  {
    Instance target;
    target.component->initialize(nullptr);
    MemoryStream overstating(saved);
    overstating.overstatesReads = true;
    EXPECT_EQ(target.component->setState(&overstating), kResultOk);
    EXPECT_EQ(target.plug->GetParam(kLowInput)->Value(), 12.5);
    EXPECT_EQ(target.plug->GetParam(kOversampling)->Value(), 1.0);
  }
  {
    Instance target;
    target.component->initialize(nullptr);
    vst3test::EndlessStream endless;
    EXPECT_EQ(target.component->setState(&endless), kResultOk);
    // The reader stops at the state limit; the one extra 128-byte piece allows for the read that
    // crosses it.
    EXPECT_LE(endless.delivered, iplug::IPlugVST3::kMaxStateBytes + 128);
    // Garbage is read as a state, every value kept within its parameter's range.
    for (int i = 0; i < 31; ++i)
    {
      const iplug::IParam* param = target.plug->GetParam(i);
      EXPECT_GE(param->Value(), param->GetMin()) << i;
      EXPECT_LE(param->Value(), param->GetMax()) << i;
    }
  }
}

TEST(TarveloVST3State, TheControllerStateIsEmpty)
{
  Instance instance;
  instance.component->initialize(nullptr);
  MemoryStream out;
  // The controller keeps no state of its own: it writes nothing, and both setters accept any
  // stream without reading from it, as the unmoved position (pos 0) and the default Low Attack of
  // 10 ms show.
  EXPECT_EQ(instance.controller->getState(&out), kResultOk);
  EXPECT_TRUE(out.data.empty());

  MemoryStream garbage(std::vector<uint8_t>(300, 0xAB));
  EXPECT_EQ(instance.controller->setState(&garbage), kResultOk);
  EXPECT_EQ(instance.controller->setComponentState(&garbage), kResultOk);
  EXPECT_EQ(garbage.pos, 0);
  EXPECT_EQ(instance.plug->GetParam(kLowAttack)->Value(), 10.0);
}

TEST(TarveloVST3Processing, BypassDelaysByTheLatencyOfOversampling)
{
#if defined(_WIN32)
  GTEST_SKIP() << "the latency restart reaches the host through the Linux run loop in this test";
#endif
  vst3test::TestRunLoop runLoop;
  vst3test::TestHostApplication host("Host", &runLoop);
  vst3test::TestComponentHandler handler;
  Instance instance;
  ASSERT_EQ(instance.component->initialize(&host), kResultOk);
  // setComponentHandler answers kResultTrue, not kResultOk, which is why the comparison names it.
  ASSERT_EQ(instance.controller->setComponentHandler(&handler), kResultTrue);
  instance.Start(256);
  EXPECT_EQ(instance.processor->getLatencySamples(), 0u);

  instance.Deliver({{kOversampling, 1}});
  // Oversampling on sets the latency to 64 samples at once. The restart request reaches the
  // handler only when the run loop fires.
  EXPECT_EQ(instance.processor->getLatencySamples(), 64u);
  runLoop.Fire();
  ASSERT_EQ(handler.RestartCount(), 1u);
  EXPECT_EQ(handler.restarts[0], Vst::kLatencyChanged);

  vst3test::TestParamChanges bypass;
  bypass.Add(kGlueBypass, {{0, 1.0}});
  TestBlock<double> block(256);
  block.data.inputParameterChanges = &bypass;
  // With the glue's bypass on, the dry signal is delayed by the reported latency, keeping the
  // host's delay compensation aligned. The sample at 3 therefore comes out at 3 + 64 = 67, with
  // zeros everywhere else.
  block.in[0][3] = 0.75;
  block.in[1][3] = -0.25;
  ASSERT_EQ(instance.processor->process(block.data), kResultOk);
  for (int s = 0; s < 256; ++s)
  {
    EXPECT_EQ(block.out[0][static_cast<size_t>(s)], s == 67 ? 0.75 : 0.0) << s;
    EXPECT_EQ(block.out[1][static_cast<size_t>(s)], s == 67 ? -0.25 : 0.0) << s;
  }

  // The plug-in's own bypass switch (processing off) drops the latency to 0.
  instance.controller->setParamNormalized(kGlueBypass, 0.0);
  // Switching the plug-in's own Bypass to 0 turns processing off, which drops the latency and
  // posts a second restart.
  instance.Deliver({{kBypass, 0}});
  EXPECT_EQ(instance.processor->getLatencySamples(), 0u);
  runLoop.Fire();
  EXPECT_EQ(handler.RestartCount(), 2u);
}

// Input bus 1 (the side-chain) is activated, so each block carries four input channels. The
// settings travel with the first block only, so both precisions apply them at the same sample.
template <typename T>
std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& input, const std::vector<int>& blocks)
{
  Instance instance;
  instance.component->initialize(nullptr);
  instance.component->activateBus(Vst::kAudio, Vst::kInput, 1, true);
  instance.Start(512, 44100.0, std::is_same_v<T, float> ? Vst::kSample32 : Vst::kSample64);

  vst3test::TestParamChanges settings;
  auto set = [&](Vst::ParamID id, double plain) {
    settings.Add(id, {{0, instance.controller->plainParamToNormalized(id, plain)}});
  };
  set(kLowInput, 30);
  set(kMidInput, 24);
  set(kHighInput, 20);
  set(kLowOutput, 12);
  set(kInput, 6);
  set(kMidSidechain, 1);
  set(kOversampling, 1);

  std::vector<std::vector<float>> output(2);
  size_t pos = 0;
  bool first = true;
  for (int n : blocks)
  {
    TestBlock<T> block(n);
    for (int c = 0; c < 4; ++c)
    {
      for (int s = 0; s < n; ++s)
        block.in[c][static_cast<size_t>(s)] = static_cast<T>(input[static_cast<size_t>(c)][pos + static_cast<size_t>(s)]);
    }
    if (first)
      block.data.inputParameterChanges = &settings;
    first = false;
    EXPECT_EQ(instance.processor->process(block.data), kResultOk);
    for (int c = 0; c < 2; ++c)
    {
      for (int s = 0; s < n; ++s)
        output[static_cast<size_t>(c)].push_back(static_cast<float>(block.out[c][static_cast<size_t>(s)]));
    }
    pos += static_cast<size_t>(n);
  }
  return output;
}

TEST(TarveloVST3Processing, SinglePrecisionOutputIsTheDoubleOutputRounded)
{
  // The block sizes sum to 2323 samples; sizes such as 1, 2 and 511 exercise block edges and
  // partial blocks.
  const std::vector<int> blocks = {512, 1, 37, 256, 511, 2, 128, 300, 64, 512};
  size_t total = 0;
  for (int n : blocks)
    total += static_cast<size_t>(n);
  // The fixed seed gives both renders the same input, and the same input on every run.
  std::mt19937 rng(1234);
  std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
  std::vector<std::vector<float>> input(4, std::vector<float>(total));
  for (auto& channel : input)
  {
    for (float& x : channel)
      x = noise(rng);
  }

  const auto out32 = Render<float>(input, blocks);
  const auto out64 = Render<double>(input, blocks);
  ASSERT_EQ(out32[0].size(), total);
  size_t differing = 0;
  double energy = 0.0;
  for (int c = 0; c < 2; ++c)
  {
    for (size_t s = 0; s < total; ++s)
    {
      differing += out32[static_cast<size_t>(c)][s] != out64[static_cast<size_t>(c)][s];
      energy += static_cast<double>(out64[static_cast<size_t>(c)][s]) * out64[static_cast<size_t>(c)][s];
    }
  }
  // The host's float samples are exact in double and the engine runs in double both times.
  EXPECT_EQ(differing, 0u);
  // The energy bound makes sure the output is not near silence, which would make the match
  // meaningless.
  EXPECT_GT(energy, 1.0);
}

} // namespace

namespace
{
// One burst case: `count` samples of `value`, starting at sample 100 of block 1 on `channel`, with
// `settings` delivered to both instances beforehand.
struct HugeSamples
{
  std::string name;
  bool singlePrecision;
  int channel; // 0, 1 main; 2, 3 side-chain
  double value;
  int count;
  std::vector<std::pair<Vst::ParamID, double>> settings;
};

template <typename T>
void expectHugeSamplesLeaveNoTrace(const HugeSamples& c)
{
  // Two instances on the same noise, one of them with the burst.
  Instance clean;
  Instance dirty;
  for (Instance* instance : {&clean, &dirty})
  {
    instance->component->initialize(nullptr);
    instance->component->activateBus(Vst::kAudio, Vst::kInput, 1, true);
    instance->Start(512, 44100.0, std::is_same_v<T, float> ? Vst::kSample32 : Vst::kSample64);
    instance->Deliver(c.settings);
  }

  std::mt19937 random(7);
  std::uniform_real_distribution<double> sample(-0.5, 0.5);
  // 12 s: the burst in the second block, then clean noise.
  constexpr int kBlocks = 1034;
  for (int b = 0; b < kBlocks; ++b)
  {
    SCOPED_TRACE(testing::Message() << "block " << b);
    TestBlock<T> reference(512);
    for (auto& channel : reference.in)
    {
      for (T& x : channel)
        x = static_cast<T>(sample(random));
    }
    TestBlock<T> block(512);
    // The dirty block copies the reference input, so the two instances differ only in the burst
    // samples.
    for (int ch = 0; ch < 4; ++ch)
      block.in[ch] = reference.in[ch];
    if (b == 1)
    {
      for (int i = 0; i < c.count; ++i)
        block.in[c.channel][static_cast<size_t>(100 + i)] = static_cast<T>(c.value);
    }
    ASSERT_EQ(clean.processor->process(reference.data), kResultOk);
    ASSERT_EQ(dirty.processor->process(block.data), kResultOk);
    for (const auto& channel : block.out)
    {
      for (T x : channel)
        ASSERT_TRUE(std::isfinite(x)) << x;
    }
    // After every block, each engine state must stay finite, not only the audio output.
    for (const auto& [name, value] : engineStates(dirty.plug->engine))
      ASSERT_TRUE(std::isfinite(value)) << name << " = " << value;
  }
  // The compressors let go of the burst as of any loud passage, at their release rate: from the level of the
  // largest single-precision value (about 770 dB) some 8 s at the default 400 ms per 40 dB. Then the instance
  // compresses as the one that never saw the burst.
  const auto expected = engineStates(clean.plug->engine);
  const auto actual = engineStates(dirty.plug->engine);
  for (size_t i = 0; i < actual.size(); ++i)
  {
    // Only the gain-reduction states are compared, with a tolerance of 0.05.
    if (actual[i].first.find("gainReduction") != std::string::npos)
    {
      EXPECT_NEAR(actual[i].second, expected[i].second, 0.05) << actual[i].first;
    }
  }
}
} // namespace

TEST(TarveloVST3Processing, HugeFiniteSamplesLeaveNoTrace)
{
  const std::vector<std::pair<Vst::ParamID, double>> oversampled = {{kOversampling, 1}};
  std::vector<HugeSamples> cases = {
    {"1e39 at 64 bits", false, 0, 1e39, 1, {}},
    {"100 x 3.4e38 at 32 bits", true, 0, 3.4e38, 100, {}},
    {"100 x 3.4e38 at 64 bits", false, 1, 3.4e38, 100, {}},
    {"100 x 3.4e38 at 32 bits, oversampled", true, 1, 3.4e38, 100, oversampled},
    {"4e37 with Input +20 dB at 32 bits", true, 0, 4e37, 1, {{kInput, 20}}},
    {"-1.7e308 on both sides of the range at 64 bits, Input +20 dB", false, 0, -1.7e308, 100,
     {{kInput, 20}, {kOversampling, 1}}},
    {"3.4e38 at 32 bits, Input -20 dB and every output raised", true, 0, 3.4e38, 100,
     {{kInput, -20}, {kOutput, 20}, {kLowOutput, 40}, {kMidOutput, 40}, {kHighOutput, 40}}},
  };
  // Each band's side-chain is switched on in turn, and its burst is fed on the left (channel 2) or
  // right (channel 3) side-chain input, adding six cases.
  const std::pair<const char*, Vst::ParamID> bands[] = {
    {"low", kLowSidechain}, {"mid", kMidSidechain}, {"high", kHighSidechain}};
  for (const auto& [band, param] : bands)
  {
    for (int channel : {2, 3})
    {
      cases.push_back({std::string("1e300 on side-chain ") + (channel == 2 ? "left" : "right") + ", " + band +
                         " side-chain on",
                       false, channel, 1e300, 100, {{param, 1}}});
    }
  }
  for (const HugeSamples& c : cases)
  {
    SCOPED_TRACE(c.name);
    if (c.singlePrecision)
      expectHugeSamplesLeaveNoTrace<float>(c);
    else
      expectHugeSamplesLeaveNoTrace<double>(c);
  }
}
