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
  config.latency = 0;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = true;
  config.plugType = iplug::kEffect;
  config.plugHasUI = true;
  config.plugWidth = 997;
  config.plugHeight = 612;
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

  for (int i = 0; i < kNumParams; ++i)
    OnParamChange(i);

  mMakeGraphicsFunc = [this]() { return MakeGraphics(*this); };
  mLayoutFunc = [](iplug::igraphics::IGraphics* pGraphics) { LayoutControls(pGraphics); };
}

Tarvelo::~Tarvelo() = default;

void Tarvelo::OnParamChange(int paramIdx)
{
  if (static_cast<unsigned>(paramIdx) > static_cast<unsigned>(kOversampling))
    return;
  if (paramIdx == kLowMeter || paramIdx == kMidMeter || paramIdx == kHighMeter)
    return;

  const double v = GetParam(paramIdx)->Value();
  constexpr auto relaxed = std::memory_order_relaxed;
  auto db2gain = [](double db) { return std::pow(10.0, db / 20.0); };

  switch (paramIdx)
  {
    case kLowAttack: lowAttack.store(v, relaxed); break;
    case kLowRelease: lowRelease.store(v, relaxed); break;
    case kLowInput: lowInput.store(v, relaxed); break;
    case kLowOutput: lowOutput.store(v * 0.5, relaxed); break;
    case kLowMix: lowMix.store(v / 100.0, relaxed); break;
    case kMidAttack: midAttack.store(v, relaxed); break;
    case kMidRelease: midRelease.store(v, relaxed); break;
    case kMidInput: midInput.store(v, relaxed); break;
    case kMidOutput: midOutput.store(v * 0.5, relaxed); break;
    case kMidMix: midMix.store(v / 100.0, relaxed); break;
    case kHighAttack: highAttack.store(v, relaxed); break;
    case kHighRelease: highRelease.store(v, relaxed); break;
    case kHighInput: highInput.store(v * 1.5, relaxed); break;
    case kHighOutput: highOutput.store(v * 0.5, relaxed); break;
    case kHighMix: highMix.store(v / 100.0, relaxed); break;
    case kLowCrossover: lowCrossover.store(v, relaxed); break;
    case kHighCrossover: highCrossover.store(v, relaxed); break;
    case kInput: inputGain.store(db2gain(v), relaxed); break;
    case kOutput: outputGain.store(db2gain(v), relaxed); break;
    case kMix: mix.store(v / 100.0, relaxed); break;
    case kLowSidechain: lowSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kMidSidechain: midSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kHighSidechain: highSidechain.store(static_cast<int32_t>(v), relaxed); break;
    case kLowBypass: lowActive.store(static_cast<int32_t>(v), relaxed); break;
    case kMidBypass: midActive.store(static_cast<int32_t>(v), relaxed); break;
    case kHighBypass: highActive.store(static_cast<int32_t>(v), relaxed); break;
    case kBypass:
    {
      const int32_t n = static_cast<int32_t>(v);
      if (n == 0 || n == 1)
        active.store(n, relaxed);
      break;
    }
    case kOversampling:
    {
      const int32_t n = static_cast<int32_t>(v);
      if (n == 0 || n == 1)
      {
        oversampling.store(n == 1 ? 2 : 0, relaxed);
        latencySamples.store(n == 1 ? 64 : 0, relaxed);
      }
      break;
    }
    default: break;
  }
}

const char* Tarvelo::GetParamTitle(int paramIdx) const
{
  for (const TarveloSlotTitle& slot : kTarveloSlotTitles)
  {
    if (slot.index == paramIdx)
      return slot.title;
  }
  return tarvelo_detail::PluginBase::GetParamTitle(paramIdx);
}

bool Tarvelo::SerializeState(iplug::IByteChunk& chunk) const
{
  SerializeEditorState(chunk);
  SerializeParams(chunk);
  return true;
}

int Tarvelo::UnserializeState(const iplug::IByteChunk& chunk, int startPos)
{
  const int pos = UnserializeEditorState(chunk, startPos);
  return UnserializeParams(chunk, pos);
}
