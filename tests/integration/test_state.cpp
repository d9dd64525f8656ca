// Saving and restoring through the host's streams: the 264 bytes, and states that are short, empty or garbage.

#include <random>

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;

// 12 header bytes (width and height as int32, then a float scale), 31 doubles at offsets 12 to
// 259, and a 4-byte host bypass word at 260: 12 + 31 * 8 + 4 = 264.
constexpr size_t kStateSize = 264;
// The plug-in's own parameters, IDs 0 to 30; the host bypass is not among them.
constexpr size_t kParams = 31;

// Byte offset of a parameter's double: parameter 0 is at 12 and parameter 2 at 28, and
// offsetOf(31) = 260 is where the bypass word starts.
size_t offsetOf(size_t param) { return 12 + 8 * param; }

/** Plain values that differ from every default, one per parameter (the meter slots stay 0). */
const double kSettings[kParams] = {25, 1500, 12.5, 3.5, 50, 2, 200, 7.5, 1.5, 75, 40, 2500, 33.3, 20, 10,
                                   800, 9000, -6.5, 4.5, 60, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1};

class State : public ::testing::Test
{
protected:
  /** An instance whose parameters hold kSettings (delivered with a block, as a host does). */
  std::unique_ptr<PluginInstance> configured(bool hostBypass)
  {
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    plugin->prepare(stereoConfig());
    Changes changes;
    // Every setting and the host bypass go in as points at offset 0, delivered by running one
    // 256-frame block. stop follows, so the instance is idle when it is saved.
    for (size_t i = 0; i < kParams; ++i)
      changes->add(static_cast<Vst::ParamID>(i), 0, plugin->controller()->plainParamToNormalized(
                                                      static_cast<Vst::ParamID>(i), kSettings[i]));
    changes->add(kHostBypassID, 0, hostBypass ? 1.0 : 0.0);
    const auto in = std::vector<std::vector<double>>{noise(256, 0.3, 1), noise(256, 0.3, 2)};
    runBlocks(*plugin, in, 256, changes.get());
    plugin->stop();
    return plugin;
  }

  // Restores component state from the bytes. By default the stream reports failure when a read
  // runs past its end, so a missing bypass word makes this call fail.
  static tresult load(PluginInstance& plugin, std::vector<uint8_t> bytes,
                      MemoryStream::AtEnd atEnd = MemoryStream::AtEnd::ReportsFailure)
  {
    Stream<> stream(std::move(bytes), atEnd);
    return plugin.component()->setState(stream.get());
  }

  // Checks after a restore: every normalized value lies in 0 to 1, and the saved plain value of
  // each of the 31 parameters lies in its range. The host bypass is left out of the plain-value
  // check.
  static void expectEveryParameterInRange(PluginInstance& plugin)
  {
    const std::vector<uint8_t> state = plugin.saveState();
    ASSERT_EQ(state.size(), kStateSize);
    for (const ParameterInfo& p : plugin.parameters())
    {
      const double n = plugin.controller()->getParamNormalized(p.id);
      EXPECT_TRUE(n >= 0.0 && n <= 1.0) << "parameter " << p.id << " at " << n;
      if (p.id < kParams)
      {
        const auto [lo, hi] = plugin.plainRange(p.id);
        const double v = stateValue(state, offsetOf(p.id));
        EXPECT_TRUE(v >= lo && v <= hi) << "parameter " << p.id << " holds " << v;
        // The meter slots (20 to 22) are published with one step but, having no type, are not rounded.
        if (p.id >= 23)
        {
          EXPECT_EQ(v, std::round(v)) << "switch " << p.id;
        }
      }
    }
  }
};

TEST_F(State, ParametersAndTheBypassWordRoundTrip)
{
  std::unique_ptr<PluginInstance> source = configured(true);
  const std::vector<uint8_t> saved = source->saveState();
  ASSERT_EQ(saved.size(), kStateSize);
  for (size_t i = 0; i < 12; ++i)
    EXPECT_EQ(saved[i], 0) << "no editor was opened: width, height and scale are 0";
  for (size_t i = 0; i < kParams; ++i)
    EXPECT_NEAR(stateValue(saved, offsetOf(i)), kSettings[i], 1e-9) << "parameter " << i;
  int32 bypassWord = -1;
  // The bypass word is read as a native int32 and holds 1 when the bypass is on.
  std::memcpy(&bypassWord, saved.data() + 260, 4);
  EXPECT_EQ(bypassWord, 1);

  std::unique_ptr<PluginInstance> restored = makeInstance();
  ASSERT_EQ(restored->loadState(saved), kResultOk);
  EXPECT_EQ(restored->saveState(), saved);
  for (const ParameterInfo& p : restored->parameters())
    EXPECT_EQ(restored->controller()->getParamNormalized(p.id), source->controller()->getParamNormalized(p.id))
      << "parameter " << p.id;

  // Two instances restored from one state sound alike, and unlike one left at its defaults.
  std::vector<uint8_t> processing = saved;
  // Clearing the bypass word lets the restored instances process rather than pass the audio
  // through, so their settings are audible.
  processing[260] = 0;
  const auto in = std::vector<std::vector<double>>{noise(4096, 0.6, 3), noise(4096, 0.6, 4)};
  std::vector<std::vector<double>> outs[3];
  for (int k = 0; k < 3; ++k)
  {
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    if (k < 2)
    {
      ASSERT_EQ(plugin->loadState(processing), kResultOk);
    }
    plugin->prepare(stereoConfig());
    outs[k] = runBlocks(*plugin, in, 256);
  }
  EXPECT_EQ(outs[0], outs[1]);
  EXPECT_NE(outs[0], outs[2]);
}

TEST_F(State, ShortStatesRestoreWhatIsThere)
{
  std::unique_ptr<PluginInstance> source = configured(false);
  const std::vector<uint8_t> full = source->saveState();
  // complete counts the whole parameters in the cut state; extra adds 5 bytes of the next one.
  for (size_t complete : {size_t{0}, size_t{1}, size_t{11}, size_t{30}, kParams})
  {
    for (size_t extra : {size_t{0}, size_t{5}})
    {
      // Capped at 260, so no bypass word is ever present. For complete 1 and extra 5 the length is
      // 20 + 5 = 25; for complete 31 it is 260 whatever extra is.
      const size_t length = std::min(offsetOf(complete) + (complete < kParams ? extra : 0), size_t{260});
      SCOPED_TRACE(std::to_string(length) + " bytes");
      std::unique_ptr<PluginInstance> target = makeInstance();
      const std::vector<uint8_t> before = target->saveState();
      // No bypass word after the parameters: the stream reports failure reading it.
      EXPECT_NE(load(*target, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(length))),
                kResultOk);
      const std::vector<uint8_t> after = target->saveState();
      for (size_t i = 0; i < kParams; ++i)
      {
        double expected = stateValue(before, offsetOf(i));
        // Parameters before the cut take the saved values, and later ones keep the target's own.
        // The first parameter not read whole ends as 0 clamped into its range, so Low Release (100
        // to 3000 ms) would end at 100.
        if (i < complete)
          expected = stateValue(full, offsetOf(i));
        else if (i == complete)
          expected = std::clamp(0.0, target->plainRange(static_cast<Vst::ParamID>(i)).first,
                                target->plainRange(static_cast<Vst::ParamID>(i)).second);
        EXPECT_EQ(stateValue(after, offsetOf(i)), expected) << "parameter " << i;
      }
    }
  }
}

TEST_F(State, FewerThanTwelveBytesChangeNoParameter)
{
  // Lengths 0, 4, 8 and 11 all stop inside the 12-byte header, and the saved bytes afterwards must
  // match those from before.
  const std::vector<uint8_t> full = configured(false)->saveState();
  for (size_t length : {0, 4, 8, 11})
  {
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    const std::vector<uint8_t> before = plugin->saveState();
    load(*plugin, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(length)));
    EXPECT_EQ(plugin->saveState(), before) << length << " bytes";
  }
}

TEST_F(State, WhetherAMissingBypassWordFailsIsTheStreamsAnswer)
{
  for (auto atEnd : {MemoryStream::AtEnd::ReportsFailure, MemoryStream::AtEnd::ReportsSuccess})
  {
    // Only the stream's answer at its end decides whether a 260-byte state without the bypass word
    // fails. The parameters it does hold are restored in both cases.
    const bool fails = atEnd == MemoryStream::AtEnd::ReportsFailure;
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    EXPECT_NE(load(*plugin, {}, atEnd), kResultOk) << "an empty state fails whatever the stream answers";
    std::unique_ptr<PluginInstance> source = configured(true);
    std::vector<uint8_t> noWord = source->saveState();
    noWord.resize(260);
    EXPECT_EQ(load(*plugin, noWord, atEnd) == kResultOk, !fails) << "no bypass word";
    EXPECT_EQ(stateValue(plugin->saveState(), offsetOf(2)), kSettings[2]) << "the parameters are restored either way";
  }
}

TEST_F(State, GarbageLeavesEveryParameterInRange)
{
  // A fixed seed keeps the 40 rounds the same from run to run.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  // Doubles planted in parameter slots: NaNs of both signs, infinities, huge magnitudes, negative
  // zero and the subnormal 4e-320.
  const double special[] = {std::nan(""), -std::nan(""), INFINITY, -INFINITY, 1e308, -1e308, 0.5, -0.0, 4e-320};
  for (int round = 0; round < 40; ++round)
  {
    // The first 10 rounds are full-sized. The rest take a random length from 0 to 765 in steps of
    // 3, so some cut inside the header or inside a value.
    const size_t length = round < 10 ? 264 : static_cast<size_t>(byte(random)) * 3;
    std::vector<uint8_t> bytes(length);
    for (uint8_t& b : bytes)
      b = static_cast<uint8_t>(byte(random));
    // Even rounds overwrite each whole parameter slot inside the buffer with one of the special
    // doubles. The choice rotates with the round, so each slot meets several of them.
    if (round % 2 == 0)
    {
      for (size_t p = 0; offsetOf(p) + 8 <= length && p < kParams; ++p)
        std::memcpy(bytes.data() + offsetOf(p), &special[(p + static_cast<size_t>(round)) % std::size(special)], 8);
    }
    std::unique_ptr<PluginInstance> plugin = makeInstance();
    // Whether the load fails does not matter; only the resulting state and the audio are checked.
    load(*plugin, bytes);
    SCOPED_TRACE("round " + std::to_string(round));
    expectEveryParameterInRange(*plugin);

    plugin->prepare(stereoConfig());
    const auto out = runBlocks(*plugin, {noise(512, 0.5, 5), noise(512, 0.5, 6)}, 256);
    // Any non-finite sample fails the round, even when the state looked in range.
    for (const auto& channel : out)
      for (double x : channel)
        ASSERT_TRUE(std::isfinite(x));
  }
}

TEST_F(State, TheControllerStateIsEmptyAndAnyIsAccepted)
{
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  Stream<> saved;
  // The controller keeps no state of its own: it saves nothing and accepts any bytes, or none.
  ASSERT_EQ(plugin->controller()->getState(saved.get()), kResultOk);
  EXPECT_TRUE(saved->bytes().empty());
  Stream<> garbage(std::vector<uint8_t>{1, 2, 3, 4, 5});
  EXPECT_EQ(plugin->controller()->setState(garbage.get()), kResultOk);
  Stream<> empty;
  EXPECT_EQ(plugin->controller()->setState(empty.get()), kResultOk);
}

/** How a host stream's seek misses: it takes a seek before its start as a seek to the start; or, wherever it is
 *  asked to go, it reports failure and stays; reports success and stays (saying where it is); or goes to the
 *  start and says so. */
enum class Seeking
{
  ClampsToTheStart,
  Fails,
  StaysPut,
  GoesToTheStart
};

class MissingSeeks : public MemoryStream
{
public:
  MissingSeeks(std::vector<uint8_t> bytes, Seeking seeking)
  : MemoryStream(std::move(bytes), AtEnd::ReportsSuccess)
  , mSeeking(seeking)
  {
  }
  // Replaces MemoryStream's seek with the chosen behaviour; Fails returns without touching result.
  tresult PLUGIN_API seek(Steinberg::int64 pos, int32 mode, Steinberg::int64* result) override
  {
    switch (mSeeking)
    {
      case Seeking::ClampsToTheStart:
        // Only an absolute seek before 0 is moved to 0; relative and end-relative seeks pass
        // unchanged.
        return MemoryStream::seek(mode == kIBSeekSet ? std::max<Steinberg::int64>(pos, 0) : pos, mode, result);
      case Seeking::Fails: return kResultFalse;
      // A zero relative seek reports the current position as the result without moving.
      case Seeking::StaysPut: return MemoryStream::seek(0, kIBSeekCur, result);
      case Seeking::GoesToTheStart: break;
    }
    return MemoryStream::seek(0, kIBSeekSet, result);
  }

private:
  Seeking mSeeking;
};

const char* seekingName(Seeking seeking)
{
  // Indexed by the enum's value, so this order must follow the enum's.
  const char* names[] = {"clamping", "failing", "unmoving", "rewinding"};
  return names[static_cast<int>(seeking)];
}

TEST_F(State, ACutStateFailsAndLeavesTheBypassAsItWas)
{
  // Saved with the bypass off and the editor open at 997 x 612: the width is what a cut state's clamped seek
  // would hand back in place of the bypass word.
  std::vector<uint8_t> saved = configured(false)->saveState();
  const int32 editor[2] = {997, 612};
  const float scale = 1.f;
  // Writes width 997 and height 612 as int32, and scale 1 as float, into the 12 header bytes.
  std::memcpy(saved.data(), editor, sizeof(editor));
  std::memcpy(saved.data() + 8, &scale, sizeof(scale));
  for (const Seeking seeking : {Seeking::ClampsToTheStart, Seeking::Fails, Seeking::StaysPut, Seeking::GoesToTheStart})
  {
    // 0 is empty, 100 and 259 cut inside the parameters, and 262 holds every parameter but only 2
    // of the bypass word's 4 bytes.
    for (const size_t length : {size_t{0}, size_t{100}, size_t{259}, size_t{262}})
    {
      for (const double bypassBefore : {0.0, 1.0})
      {
        SCOPED_TRACE(std::string(seekingName(seeking)) + " stream, " + std::to_string(length) + " bytes, bypass " +
                     (bypassBefore != 0.0 ? "on" : "off") + " before");
        std::unique_ptr<PluginInstance> plugin = makeInstance();
        ASSERT_EQ(plugin->controller()->setParamNormalized(kHostBypassID, bypassBefore), kResultOk);
        Stream<MissingSeeks> stream(std::vector<uint8_t>(saved.begin(), saved.begin() + static_cast<long>(length)),
                                    seeking);
        // Each cut state must fail, however the stream handles seeks.
        EXPECT_NE(plugin->component()->setState(stream.get()), kResultOk);
        EXPECT_EQ(plugin->controller()->getParamNormalized(kHostBypassID), bypassBefore);
        // The number of doubles the cut holds whole: 100 bytes give (100 - 12) / 8 = 11, 259 give
        // 30, and 262 is capped at 31.
        const size_t restored = length < 12 ? 0 : std::min((length - 12) / 8, kParams);
        for (size_t i = 0; i < restored; ++i)
          EXPECT_EQ(stateValue(plugin->saveState(), offsetOf(i)), stateValue(saved, offsetOf(i))) << "parameter " << i;
      }
    }
  }
}

TEST_F(State, AWholeStatesBypassWordSurvivesASeekThatMisses)
{
  for (const bool bypassWord : {false, true})
  {
    const std::vector<uint8_t> saved = configured(bypassWord)->saveState();
    ASSERT_EQ(saved.size(), kStateSize);
    for (const Seeking seeking : {Seeking::Fails, Seeking::StaysPut, Seeking::GoesToTheStart})
    {
      for (const double bypassBefore : {0.0, 1.0})
      {
        SCOPED_TRACE(std::string(seekingName(seeking)) + " stream, bypass word " + (bypassWord ? "on" : "off") +
                     ", bypass " + (bypassBefore != 0.0 ? "on" : "off") + " before");
        std::unique_ptr<PluginInstance> plugin = makeInstance();
        ASSERT_EQ(plugin->controller()->setParamNormalized(kHostBypassID, bypassBefore), kResultOk);
        Stream<MissingSeeks> stream(saved, seeking);
        // A whole state must restore fully and report success even when every seek misses, so the
        // bypass word and all the bytes come back as saved.
        EXPECT_EQ(plugin->component()->setState(stream.get()), kResultOk);
        EXPECT_EQ(plugin->controller()->getParamNormalized(kHostBypassID), bypassWord ? 1.0 : 0.0);
        EXPECT_EQ(plugin->saveState(), saved);
      }
    }
  }
}

/** A host stream with room for `capacity` bytes; a write that does not fit writes nothing and fails. */
class FullAfter : public MemoryStream
{
public:
  explicit FullAfter(size_t capacity) : mCapacity(static_cast<Steinberg::int64>(capacity)) {}
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
  {
    // A write goes through only when it ends at or before the capacity; otherwise nothing is
    // written and 0 bytes are reported.
    if (mPosition + numBytes <= mCapacity)
      return MemoryStream::write(buffer, numBytes, numBytesWritten);
    if (numBytesWritten)
      *numBytesWritten = 0;
    return kResultFalse;
  }

private:
  Steinberg::int64 mCapacity;
};

TEST_F(State, ASaveThatDoesNotFitTheStreamFails)
{
  std::unique_ptr<PluginInstance> plugin = configured(true);
  // Every capacity is under 264 bytes; the largest, 263, leaves out only the last byte of the
  // bypass word.
  for (const size_t capacity : {size_t{0}, size_t{100}, size_t{260}, size_t{263}})
  {
    Stream<FullAfter> stream(capacity);
    EXPECT_NE(plugin->component()->getState(stream.get()), kResultOk) << capacity << " bytes of room";
  }
  // Exactly 264 bytes is enough, and the stream then holds what saveState returns.
  Stream<FullAfter> roomy(kStateSize);
  EXPECT_EQ(plugin->component()->getState(roomy.get()), kResultOk);
  EXPECT_EQ(roomy->bytes(), plugin->saveState());
}

/** A host stream that reports failure on every read, though it delivers the bytes. */
class FailingReads : public MemoryStream
{
public:
  using MemoryStream::MemoryStream;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    // The bytes still arrive in the buffer and the count is still set; only the result says
    // failure.
    MemoryStream::read(buffer, numBytes, numBytesRead);
    return kResultFalse;
  }
};

TEST_F(State, OnlyWaveLabIsReadPastAFailingRead)
{
  const std::vector<uint8_t> saved = configured(false)->saveState();
  struct Case
  {
    const char* hostName;
    bool restores;
  };
  // Only the names marked true restore. The check is on the exact host name, so a difference in
  // letter case alone is enough to stop it.
  for (const Case& c : {Case{"tarvelo-host", false}, Case{"WaveLab 11.2", true}, Case{"WaveLab Pro", true},
                        Case{"WaveLab Elements 11", false}, Case{"Wavelab Elements", false}})
  {
    PluginInstance::Options options;
    options.hostName = c.hostName;
    std::unique_ptr<PluginInstance> plugin = makeInstance(options);
    Stream<FailingReads> stream(saved);
    plugin->component()->setState(stream.get());
    // Parameter 2 is 0 dB at its default and was configured as 12.5, so its value tells whether
    // the restore went ahead.
    EXPECT_EQ(stateValue(plugin->saveState(), offsetOf(2)), c.restores ? kSettings[2] : 0.0) << c.hostName;
  }
}

/** A stream that claims to have read more than it was asked for. */
class Boasting : public MemoryStream
{
public:
  using MemoryStream::MemoryStream;
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override
  {
    const tresult result = MemoryStream::read(buffer, numBytes, numBytesRead);
    // Any read that got bytes claims four times what was asked.
    if (numBytesRead && *numBytesRead > 0)
      *numBytesRead = numBytes * 4;
    return result;
  }
};

TEST_F(State, AStreamThatLiesAboutItsSizeDoesNoHarm)
{
  const std::vector<uint8_t> saved = configured(false)->saveState();
  std::unique_ptr<PluginInstance> plugin = makeInstance();
  Stream<Boasting> stream(saved);
  // The result is not checked; the test only requires every parameter to stay in range afterwards.
  plugin->component()->setState(stream.get());
  expectEveryParameterInRange(*plugin);
}

} // namespace
} // namespace integration
