/*
 * Exposes the plug-in's parameters to a VST3 host with IDs equal to their indices, plus one bypass
 * parameter with ID kBypassParamID, reported after the last of them. Each query handles the bypass
 * first, then resolves the ID through ParamFromID, which gives null for any ID outside the
 * parameter range. The bypass value lives in the atomic mBypass, and ordinary values live in the
 * IParams. The Inform calls pass the plug-in's own edits to the host's component handler as begin,
 * perform and end.
 */
#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "VST3Strings.h"

namespace iplug
{
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace vst = Steinberg::Vst;

namespace
{
// Used for both the title and the short title of the bypass.
constexpr const char* kBypassName = "Bypass";

/** A number at the start of `text` (after blanks), as a user types it; false when there is none. */
bool ParseNumber(const std::string& text, double& value)
{
  // strtod skips leading blanks and stops at the first character that cannot continue a number, so
  // "3.5 dB" gives 3.5. An end equal to begin means no digits were read, and infinities and NaN
  // are refused.
  const char* begin = text.c_str();
  char* end = nullptr;
  value = std::strtod(begin, &end);
  return end != begin && std::isfinite(value);
}
} // namespace

const IParam* IPlugVST3::ParamFromID(vst::ParamID id) const
{
  // An ID at or past NParams() returns null and never reaches GetParam.
  return id < static_cast<vst::ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}

IParam* IPlugVST3::ParamFromID(vst::ParamID id)
{
  return id < static_cast<vst::ParamID>(NParams()) ? GetParam(static_cast<int>(id)) : nullptr;
}


// One more than NParams() for the bypass, which getParameterInfo reports at index NParams().
int32 PLUGIN_API IPlugVST3::getParameterCount() { return NParams() + 1; }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, vst::ParameterInfo& info)
{
  // Index NParams() is valid: it is the bypass.
  if (paramIndex < 0 || paramIndex > NParams())
    return kInvalidArgument;

  if (paramIndex == NParams())
  {
    info.id = kBypassParamID;
    Steinberg::utf8ToUtf16(kBypassName, info.title, 128);
    Steinberg::utf8ToUtf16(kBypassName, info.shortTitle, 128);
    Steinberg::utf8ToUtf16("", info.units, 128);
    // A single step makes a two-state switch that is off at normalized 0.
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.unitId = vst::kRootUnitId;
    info.flags = vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsBypass;
    return kResultOk;
  }

  const IParam* param = GetParam(paramIndex);
  info.id = static_cast<vst::ParamID>(paramIndex);
  Steinberg::utf8ToUtf16(GetParamTitle(paramIndex), info.title, 128);
  Steinberg::utf8ToUtf16(GetParamTitle(paramIndex), info.shortTitle, 128);
  Steinberg::utf8ToUtf16(param->GetLabel(), info.units, 128);
  // Doubles are continuous (their step sets the display precision only); every other type moves in steps.
  info.stepCount =
    param->Type() == IParam::kTypeDouble ? 0 : static_cast<int32>(std::lround(param->GetRange() / param->GetStep()));
  info.defaultNormalizedValue = param->GetDefault(true);
  info.unitId = vst::kRootUnitId;
  info.flags = param->GetCanAutomate() ? vst::ParameterInfo::kCanAutomate : vst::ParameterInfo::kNoFlags;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized,
                                                    vst::String128 string)
{
  // NaN has no display. The bypass shows On from 0.5 upwards.
  if (!string || std::isnan(valueNormalized))
    return kInvalidArgument;
  if (id == kBypassParamID)
  {
    Steinberg::utf8ToUtf16(valueNormalized >= 0.5 ? "On" : "Off", string, 128);
    return kResultOk;
  }
  const IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  Steinberg::utf8ToUtf16(param->GetDisplay(valueNormalized, true).c_str(), string, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(vst::ParamID id, vst::TChar* string,
                                                    vst::ParamValue& valueNormalized)
{
  if (!string)
    return kInvalidArgument;
  // The host's text is a String128, so at most 128 UTF-16 units are read.
  const std::string text = Steinberg::utf16ToUtf8(string, 128);
  double value = 0.0;

  if (id == kBypassParamID)
  {
    // Accepts On or on, Off or off, or a number split at 0.5, so "0.7" gives 1.0 and "0.2" gives
    // 0.0.
    if (text == "On" || text == "on")
      valueNormalized = 1.0;
    else if (text == "Off" || text == "off")
      valueNormalized = 0.0;
    else if (ParseNumber(text, value))
      valueNormalized = value >= 0.5 ? 1.0 : 0.0;
    else
      return kResultFalse;
    return kResultOk;
  }

  const IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  // Text is refused when it is neither a display text the parameter maps nor a leading number.
  if (!param->MapDisplayText(text.c_str(), &value) && !ParseNumber(text, value))
    return kResultFalse;
  valueNormalized = param->ToNormalized(param->StringToValue(text.c_str()));
  return kResultOk;
}

vst::ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized)
{
  if (id == kBypassParamID)
    return std::isnan(valueNormalized) ? 0.0 : std::clamp(valueNormalized, 0.0, 1.0);
  const IParam* param = ParamFromID(id);
  // An unknown ID passes the value through unchanged.
  if (!param)
    return valueNormalized;
  // A NaN falls back to the normalized default before it is converted to a plain value.
  return param->FromNormalized(std::isnan(valueNormalized) ? param->GetDefault(true) : valueNormalized);
}

vst::ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue)
{
  if (id == kBypassParamID)
    return std::isnan(plainValue) ? 0.0 : std::clamp(plainValue, 0.0, 1.0);
  const IParam* param = ParamFromID(id);
  if (!param)
    return plainValue;
  // Here the NaN fallback is the plain default, because it is normalized afterwards.
  return param->ToNormalized(std::isnan(plainValue) ? param->GetDefault() : plainValue);
}

vst::ParamValue PLUGIN_API IPlugVST3::getParamNormalized(vst::ParamID id)
{
  if (id == kBypassParamID)
    return mBypass.load(std::memory_order_relaxed);
  const IParam* param = ParamFromID(id);
  return param ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(vst::ParamID id, vst::ParamValue value)
{
  // NaN is refused outright, while a bypass value out of range is clamped.
  if (std::isnan(value))
    return kInvalidArgument;
  if (id == kBypassParamID)
  {
    mBypass.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
    return kResultOk;
  }
  IParam* param = ParamFromID(id);
  if (!param)
    return kResultFalse;
  // The controller's value only: the engine hears of it when the host delivers it with an audio block.
  param->SetNormalized(value);
  // Sends what SetNormalized actually stored, so the editor sees the parameter's own value, not
  // necessarily the host's raw number.
  SendParameterValueFromDelegate(static_cast<int>(id), param->GetNormalized(), true);
  return kResultOk;
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx)
{
  // An index for which GetParam yields no parameter is dropped before the handler is asked.
  if (!GetParam(paramIdx))
    return;
  // With no handler, the edit is dropped. Otherwise the handler is released right after the call,
  // pairing with the reference acquireComponentHandler hands out.
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->beginEdit(static_cast<vst::ParamID>(paramIdx));
    handler->release();
  }
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue)
{
  if (!GetParam(paramIdx))
    return;
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->performEdit(static_cast<vst::ParamID>(paramIdx), normalizedValue);
    handler->release();
  }
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx)
{
  if (!GetParam(paramIdx))
    return;
  if (vst::IComponentHandler* handler = acquireComponentHandler())
  {
    handler->endEdit(static_cast<vst::ParamID>(paramIdx));
    handler->release();
  }
}

} // namespace iplug
