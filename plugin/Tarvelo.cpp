/*
 * Describes the plug-in to the framework, declares its parameters from kTarveloParams and turns
 * each parameter value into a setting of the engine. The constructor declares every table row,
 * then calls OnParamChange for all indices so the engine matches the defaults before the first
 * block. OnParamChange converts units on the way: decibels to linear gain, percentages to
 * fractions, and fixed scale factors for the band levels. The three meter slots get titles from
 * kTarveloSlotTitles, and the saved state is the editor state followed by the parameters.
 */
#include "Tarvelo.h"

#include <cmath>

#include "TarveloEditor.h"

iplug::Config Tarvelo::MakeConfig()
{
  iplug::Config config;
  config.nParams = kNumParams;
  config.nPresets = 1;
  config.channelIOStr = "1-1 1.1-1 1.2-1 1.2-2 2.1-1 2.1-2 2-2 2.2-2";
  config.pluginName = "Tarvelo";
  config.productName = "Tarvelo";
  config.mfrName = "Corvantis";
  config.vendorVersion = iplug::MakeVersion(1, 0, 0);
  config.uniqueID = iplug::MakeFourCC("Trv1");
  config.mfrID = iplug::MakeFourCC("Crvn");
  // Starts with no latency; the oversampling switch sets engine.latencySamples to 64 or 0.
  config.latency = 0;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  // The chunk is written and read by SerializeState and UnserializeState below.
  config.plugDoesChunks = true;
  config.plugType = iplug::kEffect;
  config.plugHasUI = true;
  config.plugWidth = 997;
  config.plugHeight = 612;
  // The limits are half and twice the default size: 997 / 2 rounds down to 498, 612 / 2 is 306.
  config.plugMinWidth = 498;
  config.plugMaxWidth = 1994;
  config.plugMinHeight = 306;
  config.plugMaxHeight = 1224;
  config.plugHostResize = false;
  config.bundleID = "";
  return config;
}

Tarvelo::Tarvelo(const iplug::InstanceInfo& info) : tarvelo_detail::PluginBase(info, MakeConfig())
{
  // The meter slots are not in the table, so their parameters stay as the framework made them.
  for (const TarveloParamSpec& spec : kTarveloParams)
  {
    iplug::IParam* param = GetParam(spec.index);
    if (spec.kind == TarveloParamSpec::kSwitch)
    {
      param->InitInt(spec.name, static_cast<int>(spec.defaultValue), static_cast<int>(spec.minValue),
                     static_cast<int>(spec.maxValue), spec.label);
      if (spec.index == kOversampling)
      {
        param->SetDisplayText(0, "Oversampling Off");
        param->SetDisplayText(1, "Oversampling On");
      }
    }
    else if (spec.shapeExponent == 1.0)
    {
      param->InitDouble(spec.name, spec.defaultValue, spec.minValue, spec.maxValue, spec.step, spec.label, 0, "",
                        iplug::IParam::ShapeLinear());
    }
    else
    {
      param->InitDouble(spec.name, spec.defaultValue, spec.minValue, spec.maxValue, spec.step, spec.label, 0, "",
                        iplug::IParam::ShapePowCurve(spec.shapeExponent));
    }
  }

  // Every index is passed, the meters included; OnParamChange itself skips those it does not map.
  for (int i = 0; i < kNumParams; ++i)
    OnParamChange(i);

  // The graphics function captures this, so it is bound to this instance.
  mMakeGraphicsFunc = [this]() { return MakeGraphics(*this); };
  mLayoutFunc = [](iplug::igraphics::IGraphics* pGraphics) { LayoutControls(pGraphics); };
}

Tarvelo::~Tarvelo() = default;

void Tarvelo::OnParamChange(int paramIdx)
{
  // The unsigned cast turns a negative index into a large value, so one comparison rejects
  // negatives and every index past kOversampling.
  if (static_cast<unsigned>(paramIdx) > static_cast<unsigned>(kOversampling))
    return;
  if (paramIdx == kLowMeter || paramIdx == kMidMeter || paramIdx == kHighMeter)
    return;

  const double v = GetParam(paramIdx)->Value();
  // Each setting is stored on its own, so the audio thread may see some fields new and others
  // still old within one block.
  constexpr auto relaxed = std::memory_order_relaxed;
  // 0 dB gives 1.0, +20 dB gives 10.0 and -20 dB gives 0.1.
  auto db2gain = [](double db) { return std::pow(10.0, db / 20.0); };

  switch (paramIdx)
  {
    case kLowAttack: engine.lowAttack.store(v, relaxed); break;
    case kLowRelease: engine.lowRelease.store(v, relaxed); break;
    case kLowInput: engine.lowInput.store(v, relaxed); break;
    // Band outputs are halved: the 40 dB maximum is stored as 20.
    case kLowOutput: engine.lowOutput.store(v * 0.5, relaxed); break;
    // Mix percentages become fractions: 100 is stored as 1.0, 50 as 0.5.
    case kLowMix: engine.lowMix.store(v / 100.0, relaxed); break;
    case kMidAttack: engine.midAttack.store(v, relaxed); break;
    case kMidRelease: engine.midRelease.store(v, relaxed); break;
    case kMidInput: engine.midInput.store(v, relaxed); break;
    case kMidOutput: engine.midOutput.store(v * 0.5, relaxed); break;
    case kMidMix: engine.midMix.store(v / 100.0, relaxed); break;
    case kHighAttack: engine.highAttack.store(v, relaxed); break;
    case kHighRelease: engine.highRelease.store(v, relaxed); break;
    // Unlike the other band inputs, the high band's is scaled by 1.5: 40 is stored as 60.
    case kHighInput: engine.highInput.store(v * 1.5, relaxed); break;
    case kHighOutput: engine.highOutput.store(v * 0.5, relaxed); break;
    case kHighMix: engine.highMix.store(v / 100.0, relaxed); break;
    case kLowCrossover: engine.lowCrossover.store(v, relaxed); break;
    case kHighCrossover: engine.highCrossover.store(v, relaxed); break;
    case kInput: engine.inputGain.store(db2gain(v), relaxed); break;
    case kOutput: engine.outputGain.store(db2gain(v), relaxed); break;
    case kMix: engine.mix.store(v / 100.0, relaxed); break;
    case kLowSidechain: engine.lowSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kMidSidechain: engine.midSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kHighSidechain: engine.highSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kLowBypass: engine.lowActive.store(static_cast<int32_t>(v), relaxed); break;
    case kMidBypass: engine.midActive.store(static_cast<int32_t>(v), relaxed); break;
    case kHighBypass: engine.highActive.store(static_cast<int32_t>(v), relaxed); break;
    case kBypass:
    {
      const int32_t n = static_cast<int32_t>(v);
      // A value other than 0 or 1 is ignored and the previous setting stays.
      if (n == 0 || n == 1)
        engine.active.store(n, relaxed);
      break;
    }
    case kOversampling:
    {
      const int32_t n = static_cast<int32_t>(v);
      if (n == 0 || n == 1)
      {
        // On stores factor 2 with 64 samples of latency; off stores 0 for both.
        engine.oversampling.store(n == 1 ? 2 : 0, relaxed);
        engine.latencySamples.store(n == 1 ? 64 : 0, relaxed);
      }
      break;
    }
    default: break;
  }
}

const char* Tarvelo::GetParamTitle(int paramIdx) const
{
  // Meter slots are found here; any other index falls through to the framework's name.
  for (const TarveloSlotTitle& slot : kTarveloSlotTitles)
  {
    if (slot.index == paramIdx)
      return slot.title;
  }
  return tarvelo_detail::PluginBase::GetParamTitle(paramIdx);
}

bool Tarvelo::SerializeState(iplug::IByteChunk& chunk) const
{
  // The editor state goes first; UnserializeState reads the same order, starting the parameters
  // where the editor state ended.
  SerializeEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int Tarvelo::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  const int pos = UnserializeEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}
