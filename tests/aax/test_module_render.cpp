/*
 * Renders audio through the AAX module's process procedure and compares it bit for bit with the
 * VST3 build's plug-in class, driven directly as a reference. Signals makes repeatable noise, a
 * side-chain tone and a decoy tone. Reference wraps the plug-in object and resets it whenever a
 * block is longer than any before. Apply sends the same settings to both sides. The fixture runs
 * once for mono and once for stereo, picking the matching component. Tests cover block-size
 * resets, which input slot counts as the side-chain, and render calls with missing or empty data.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "AAXModule.h"
#include "Tarvelo.h" // the plug-in class of the VST3 build: the reference for the engine's output

using aaxtest::Effect;
using aaxtest::Block;
using aaxtest::RecordingComponent;
using aaxtest::Renderer;
using aaxtest::RegisteredModule;

namespace
{
// Each step is a linear congruential update that wraps at 2^32. The top 24 bits divided by 2^23
// give [0, 2), shifted to [-1, 1) and scaled, so seed>>8 of 8388608 yields 0. Fixed seeds make
// every run identical.
std::vector<float> Noise(int n, float amp, uint32_t seed)
{
  std::vector<float> v(static_cast<size_t>(n));
  for (auto& x : v)
  {
    seed = seed * 1664525u + 1013904223u;
    x = amp * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return v;
}

// A sine at cyclesPerSample cycles per sample, so 0.01 repeats every 100 samples.
std::vector<float> Tone(int n, float amp, double cyclesPerSample)
{
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<size_t>(i)] = amp * static_cast<float>(std::sin(6.283185307179586 * cyclesPerSample * i));
  return v;
}

/** Input for a run of blocks: main left and right, a side-chain, and a decoy for a channel no one should read. */
struct Signals
{
  // Side and decoy differ in frequency, so reading the wrong channel changes the output.
  explicit Signals(int n)
  : mainL(Noise(n, 0.4f, 1)), mainR(Noise(n, 0.4f, 2)), side(Tone(n, 0.9f, 0.01)), decoy(Tone(n, 0.9f, 0.003))
  {
  }
  std::vector<float> mainL, mainR, side, decoy;
};

/** The VST3 build's plug-in object, driven as the AAX glue is meant to drive it. */
class Reference
{
public:
  // Connects nIn inputs and nOut outputs from channel 0 and resets once. Passing false for
  // resetOnLongerBlock gives a reference that never resets again, used to tell whether resets
  // change the output.
  Reference(double sampleRate, int nIn, int nOut, bool resetOnLongerBlock = true) : mReset(resetOnLongerBlock)
  {
    mPlug.SetSampleRate(sampleRate);
    mPlug.SetChannelConnections(iplug::kInput, 0, nIn, true);
    mPlug.SetChannelConnections(iplug::kOutput, 0, nOut, true);
    mPlug.OnReset();
  }
  void Set(int paramIdx, double normalized)
  {
    mPlug.GetParam(paramIdx)->SetNormalized(normalized);
    mPlug.OnParamChange(paramIdx);
  }
  /** Null channels are silent; the side-chain goes to engine input 2, and to input 3 too when `onBoth`. */
  Block Run(const float* l, const float* r, const float* side, int n, bool onBoth = false)
  {
    // The largest block so far starts at 512. With blocks 256, 512, 600, 100, 3000, 64, 2100,
    // resets happen only before 600 and 3000.
    if (mReset && n > mBlockSize)
    {
      mBlockSize = n;
      mPlug.OnReset();
    }
    // Four engine inputs: main left, main right, side-chain at 2, and input 3, which is filled
    // only when onBoth. Channels with no data stay zero.
    std::array<std::vector<double>, 4> in;
    for (auto& ch : in)
      ch.assign(static_cast<size_t>(n), 0.0);
    auto fill = [n](std::vector<double>& dst, const float* src) {
      for (int i = 0; src && i < n; ++i)
        dst[static_cast<size_t>(i)] = src[i];
    };
    fill(in[0], l);
    fill(in[1], r);
    fill(in[2], side);
    if (onBoth)
      fill(in[3], side);
    // Connection flags follow the data, so the engine sees input 2 as connected only when a
    // side-chain was given, and input 3 only when onBoth.
    mPlug.SetChannelConnections(iplug::kInput, 2, 1, side != nullptr);
    mPlug.SetChannelConnections(iplug::kInput, 3, 1, onBoth && side);
    std::array<std::vector<double>, 2> out;
    for (auto& ch : out)
      ch.assign(static_cast<size_t>(n), 0.0);
    double* ins[4] = {in[0].data(), in[1].data(), in[2].data(), in[3].data()};
    double* outs[2] = {out[0].data(), out[1].data()};
    mPlug.ProcessBlock(ins, outs, n);
    Block result;
    // Output is narrowed from double to float to compare with the module's float buffers.
    for (int c = 0; c < 2; ++c)
      result[static_cast<size_t>(c)].assign(out[static_cast<size_t>(c)].begin(), out[static_cast<size_t>(c)].end());
    return result;
  }

private:
  Tarvelo mPlug{iplug::InstanceInfo{}};
  bool mReset;
  int mBlockSize = 512;
};

struct Setting
{
  int paramIdx;
  double normalized;
};
// Indices into the plug-in's parameter list. They turn on the low band's side-chain and
// oversampling and move gains and mix off their defaults.
const Setting kSettings[] = {
  {kLowSidechain, 1.0}, {kOversampling, 1.0}, {kLowInput, 0.6}, {kMidInput, 0.5}, {kHighInput, 0.4},
  {kLowAttack, 0.2},    {kInput, 0.7},        {kMix, 0.8},       {kHighMix, 0.5},
};

void Apply(Effect& effect, Reference& reference)
{
  for (const Setting& s : kSettings)
  {
    // Host ids are the zero-based index plus one, as a string.
    ASSERT_EQ(effect->UpdateParameterNormalizedValue(std::to_string(s.paramIdx + 1).c_str(), s.normalized,
                                                     AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    reference.Set(s.paramIdx, s.normalized);
  }
}

// Byte comparison: any difference in any sample, including the sign of a zero, counts.
bool Same(const std::vector<float>& a, const std::vector<float>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}
} // namespace

class ModuleRender : public RegisteredModule, public ::testing::WithParamInterface<int>
{
protected:
  int Channels() const { return GetParam(); }
  int32_t Stem() const { return Channels() == 1 ? AAX_eStemFormat_Mono : AAX_eStemFormat_Stereo; }
  // Component 0 serves mono and component 1 stereo, following the channel count.
  const RecordingComponent& TheComponent() const { return Component(static_cast<size_t>(Channels() - 1)); }
  // Main channels come first and the side-chain goes right after them, so its slot equals
  // Channels().
  std::vector<const float*> HostInputs(const Signals& s, bool side) const
  {
    std::vector<const float*> in = {s.mainL.data()};
    if (Channels() == 2)
      in.push_back(s.mainR.data());
    if (side)
      in.push_back(s.side.data());
    return in;
  }
  const float* RightOrNull(const Signals& s) const { return Channels() == 2 ? s.mainR.data() : nullptr; }
};

TEST_P(ModuleRender, OutputEqualsTheVST3BuildWithAResetBeforeEachLongerBlock)
{
  // Sizes go above and below 512 and above earlier maxima, so resets happen mid-run.
  const int blocks[] = {256, 512, 600, 100, 3000, 64, 2100};
  int total = 0;
  for (int n : blocks)
    total += n;
  const Signals s(total);

  Effect effect(create, 48000.0, Stem());
  ASSERT_TRUE(effect.initialized);
  Renderer renderer(TheComponent(), *effect);
  Reference reference(48000.0, Channels(), Channels());
  Reference withoutResets(48000.0, Channels(), Channels(), false);
  Apply(effect, reference);
  Apply(effect, withoutResets);

  int offset = 0;
  bool resetsMatter = false;
  for (int n : blocks)
  {
    SCOPED_TRACE("block of " + std::to_string(n) + " at " + std::to_string(offset));
    const Block got = renderer.Run(HostInputs(s, true), Channels(), n, Channels(), offset);
    const Block want = reference.Run(s.mainL.data() + offset, Channels() == 2 ? s.mainR.data() + offset : nullptr,
                                     s.side.data() + offset, n);
    const Block unreset = withoutResets.Run(s.mainL.data() + offset,
                                            Channels() == 2 ? s.mainR.data() + offset : nullptr,
                                            s.side.data() + offset, n);
    for (int c = 0; c < Channels(); ++c)
    {
      EXPECT_TRUE(Same(got[static_cast<size_t>(c)], want[static_cast<size_t>(c)])) << "channel " << c;
      // Records whether any block differs from the reference that never resets.
      resetsMatter = resetsMatter || !Same(got[static_cast<size_t>(c)], unreset[static_cast<size_t>(c)]);
    }
    offset += n;
  }
  EXPECT_TRUE(resetsMatter) << "the settings must make the resets audible, or the comparison proves nothing";
  ASSERT_FALSE(effect.controller.latencies.empty());
  // Oversampling is on from kSettings, so the last reported latency must be 64.
  EXPECT_EQ(effect.controller.latencies.back(), 64) << "oversampling while processing";
}

TEST_P(ModuleRender, SideChainReachesEngineInputTwoOnly)
{
  constexpr int n = 2048;
  const Signals s(n);

  struct Case
  {
    const char* what;
    bool hostHasSideChain;
    int sideChainIdxOffset; // from the number of main channels; the decoy sits one slot further
    bool expectSideChain;
  };
  // The decoy is appended after the host inputs in every case. The slot given to the renderer is
  // the side-chain's, none, or the decoy's.
  const Case cases[] = {
    {"connected", true, 0, true},
    {"not connected", true, -1000, false},
    {"at a slot that is not the side-chain's", true, 1, false},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Effect effect(create, 44100.0, Stem());
    ASSERT_TRUE(effect.initialized);
    Renderer renderer(TheComponent(), *effect);
    Reference reference(44100.0, Channels(), Channels());
    Reference onBoth(44100.0, Channels(), Channels());
    Apply(effect, reference);
    Apply(effect, onBoth);

    std::vector<const float*> inputs = HostInputs(s, c.hostHasSideChain);
    inputs.push_back(s.decoy.data());
    // -1000 marks the case with no side-chain slot; it passes 0, and the reference then runs
    // without a side-chain.
    const int idx = c.sideChainIdxOffset == -1000 ? 0 : Channels() + c.sideChainIdxOffset;
    const Block got = renderer.Run(inputs, Channels(), n, idx);
    const Block want = reference.Run(s.mainL.data(), RightOrNull(s), c.expectSideChain ? s.side.data() : nullptr, n);
    for (int ch = 0; ch < Channels(); ++ch)
      EXPECT_TRUE(Same(got[static_cast<size_t>(ch)], want[static_cast<size_t>(ch)])) << "channel " << ch;

    if (c.expectSideChain)
    {
      // Feeding the side-chain to input 3 as well must change the result; otherwise matching with
      // input 2 alone would prove nothing.
      const Block wrong = onBoth.Run(s.mainL.data(), RightOrNull(s), s.side.data(), n, true);
      EXPECT_FALSE(Same(got[0], wrong[0])) << "a side-chain on input 3 as well must make a difference";
    }
  }
}

TEST_P(ModuleRender, OddRenderCallsTouchNothingTheyShouldNot)
{
  constexpr int n = 256;
  const Signals s(n);
  Effect effect(create, 44100.0, Stem());
  ASSERT_TRUE(effect.initialized);
  Renderer renderer(TheComponent(), *effect);

  // A missing main channel reads as silence.
  std::vector<const float*> inputs = HostInputs(s, true);
  inputs[0] = nullptr;
  Reference reference(44100.0, Channels(), Channels());
  const Block got = renderer.Run(inputs, Channels(), n, Channels());
  const Block want = reference.Run(nullptr, RightOrNull(s), s.side.data(), n);
  EXPECT_TRUE(Same(got[0], want[0]));

  // No frames, or fewer than none: the outputs stay as they were.
  for (int frames : {0, -5})
  {
    // Both output pointers share one buffer prefilled with 3.0, so any write by the procedure
    // shows.
    std::vector<float> out(4, 3.0f);
    float* outs[2] = {out.data(), out.data()};
    int32_t nFrames = frames;
    // Private data is sized in whole pointers with one to spare, and the effect sets it up before
    // the call.
    std::vector<void*> privateData(static_cast<size_t>(TheComponent().privateDataSize) / sizeof(void*) + 1);
    effect->ResetFieldData(TheComponent().privateData, privateData.data(),
                           static_cast<uint32_t>(TheComponent().privateDataSize));
    // A hand-built context: 64 null slots, with only the component's audio, length and
    // private-data fields filled at their declared indices.
    std::vector<void*> slots(64, nullptr);
    float* ins[3] = {nullptr, nullptr, nullptr};
    slots[static_cast<size_t>(TheComponent().audioIn)] = ins;
    slots[static_cast<size_t>(TheComponent().audioOut)] = outs;
    slots[static_cast<size_t>(TheComponent().bufferLength)] = &nFrames;
    slots[static_cast<size_t>(TheComponent().privateData)] = privateData.data();
    void* instances[] = {slots.data()};
    // The procedure takes the begin and end of a list of instance contexts.
    TheComponent().proc(instances, instances + 1);
    EXPECT_EQ(out, std::vector<float>(4, 3.0f));
  }

  // Contexts the host has not set up, and an empty list of instances.
  std::vector<void*> bare(64, nullptr);
  void* instances[] = {nullptr, bare.data()};
  // These calls pass if they return at all, since there is no output to inspect: a null context
  // beside an all-null one, an empty range, and a null range.
  TheComponent().proc(instances, instances + 2);
  TheComponent().proc(instances, instances);
  TheComponent().proc(nullptr, nullptr);
}

// Parameter values 1 and 2 become the channel count and are named Mono and Stereo in test output.
INSTANTIATE_TEST_SUITE_P(MonoAndStereo, ModuleRender, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Mono") : std::string("Stereo");
                         });
