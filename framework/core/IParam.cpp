/*
 * Init stores a sorted range, a positive step, a cloned shape and a display precision, then sets
 * the value to the constrained default. After that, every value passes through Constrain, and
 * normalised positions go through the shape in FromNormalized and ToNormalized. Display texts are
 * a list matched by exact value, used both to show a value and to parse typed text.
 */
#include "IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace iplug
{
namespace
{
constexpr int kMaxDisplayPrecision = 6;
}

double IParam::ShapeLinear::NormalizedToValue(double normalized, const IParam& param) const
{
  return param.GetMin() + normalized * param.GetRange();
}

double IParam::ShapeLinear::ValueToNormalized(double value, const IParam& param) const
{
  return (value - param.GetMin()) / param.GetRange();
}

double IParam::ShapePowCurve::NormalizedToValue(double normalized, const IParam& param) const
{
  // With shape 2 over 0 to 100, n 0.5 gives 0 + 100 * 0.25 = 25, and ValueToNormalized(25) gives
  // 0.25^(1/2) = 0.5.
  return param.GetMin() + param.GetRange() * std::pow(normalized, mShape);
}

double IParam::ShapePowCurve::ValueToNormalized(double value, const IParam& param) const
{
  return std::pow((value - param.GetMin()) / param.GetRange(), 1.0 / mShape);
}

IParam::IParam() : mShape(std::make_unique<ShapeLinear>()) {}

void IParam::Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit)
{
  mType = type;
  mName = name ? name : "";
  mLabel = label ? label : "";
  mGroup = group ? group : "";
  mFlags = flags;
  mUnit = unit;
  // Bounds given in reverse order are swapped, and a step of zero or less becomes 1.
  mMin = std::min(minVal, maxVal);
  mMax = std::max(minVal, maxVal);
  mStep = step > 0.0 ? step : 1.0;
  mShape = shape.Clone();

  // As many decimals as the step needs: none for 1, one for 0.1.
  mDisplayPrecision = 0;
  // Multiplies the step by 10 until it is whole, at most six times: step 0.25 goes 0.25, 2.5, 25,
  // giving two decimals.
  for (double s = mStep; mDisplayPrecision < kMaxDisplayPrecision && s != std::floor(s); s *= 10.0)
    ++mDisplayPrecision;

  mDefault = Constrain(defaultVal);
  mValue.store(mDefault, std::memory_order_relaxed);
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText)
{
  // Forced stepped with step 1 over 0 to 1, so any stored value is exactly 0 or 1 and the off and
  // on texts always match.
  Init(kTypeBool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, label, flags | kFlagStepped, group, ShapeLinear(),
       kUnitCustom);
  SetDisplayText(0.0, offText);
  SetDisplayText(1.0, onText);
}

void IParam::InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label, int flags,
                     const char* group)
{
  Init(kTypeInt, name, defaultValue, minVal, maxVal, 1.0, label, flags | kFlagStepped, group, ShapeLinear(),
       kUnitCustom);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit)
{
  Init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group, shape, unit);
}

void IParam::SetDisplayText(double value, const char* str)
{
  for (auto& entry : mDisplayTexts)
  {
    if (entry.mValue == value)
    {
      entry.mText = str ? str : "";
      return;
    }
  }
  // Entries keep their insertion order; a repeated value replaces its text instead of adding a
  // second entry.
  mDisplayTexts.push_back({value, str ? str : ""});
}

double IParam::Constrain(double value) const
{
  if (GetStepped())
    value = std::round(value / mStep) * mStep; // halves away from zero
  return std::clamp(value, mMin, mMax);
}

double IParam::ConstrainNormalized(double normalizedValue) const
{
  // A round trip that snaps to the step: an integer parameter over 0 to 4 maps 0.3 to 1.2, rounds
  // to 1 and returns 0.25.
  return ToNormalized(Constrain(FromNormalized(normalizedValue)));
}

void IParam::Set(double value)
{
  // A NaN would pass through clamp unchanged, so it is dropped and the old value kept.
  if (std::isnan(value))
    return;
  mValue.store(Constrain(value), std::memory_order_relaxed);
}

void IParam::SetNormalized(double normalizedValue)
{
  if (std::isnan(normalizedValue))
    return;
  Set(FromNormalized(normalizedValue));
}

double IParam::ToNormalized(double nonNormalizedValue) const
{
  // A zero range has no position to map to, so every value reports 0 and the shape is never asked
  // to divide by it.
  if (GetRange() <= 0.0)
    return 0.0;
  return std::clamp(mShape->ValueToNormalized(Constrain(nonNormalizedValue), *this), 0.0, 1.0);
}

double IParam::FromNormalized(double normalizedValue) const
{
  return Constrain(mShape->NormalizedToValue(std::clamp(normalizedValue, 0.0, 1.0), *this));
}

std::string IParam::GetDisplay(double value, bool normalized, bool withDisplayText) const
{
  if (normalized)
    value = FromNormalized(value);

  if (withDisplayText)
  {
    if (const char* text = GetDisplayText(value))
      return text;
  }

  // The flag negates only the shown number; StringToValue negates typed numbers back.
  double shown = (mFlags & kFlagNegateDisplay) ? -value : value;
  // Avoid "-0" for a value that rounds to zero at the shown precision.
  if (std::fabs(shown) < 0.5 * std::pow(10.0, -mDisplayPrecision))
    shown = 0.0;

  char buf[64];
  if (mFlags & kFlagSignDisplay)
    std::snprintf(buf, sizeof(buf), "%+.*f", mDisplayPrecision, shown);
  else
    std::snprintf(buf, sizeof(buf), "%.*f", mDisplayPrecision, shown);
  return buf;
}

std::string IParam::GetDisplayWithLabel(bool withDisplayText) const
{
  std::string text = GetDisplay(withDisplayText);
  const bool hasDisplayText = withDisplayText && GetDisplayText(Value()) != nullptr;
  // The label follows only a number; a display text such as "on" stands alone.
  if (!hasDisplayText && !mLabel.empty())
  {
    text += ' ';
    text += mLabel;
  }
  return text;
}

const char* IParam::GetDisplayText(double value) const
{
  for (const auto& entry : mDisplayTexts)
  {
    if (entry.mValue == value)
      return entry.mText.c_str();
  }
  return nullptr;
}

const char* IParam::GetDisplayTextAtIdx(int idx, double* pValue) const
{
  if (idx < 0 || idx >= NDisplayTexts())
    return nullptr;
  if (pValue)
    *pValue = mDisplayTexts[static_cast<size_t>(idx)].mValue;
  return mDisplayTexts[static_cast<size_t>(idx)].mText.c_str();
}

bool IParam::MapDisplayText(const char* str, double* pValue) const
{
  if (!str)
    return false;
  for (const auto& entry : mDisplayTexts)
  {
    // Matching ignores case, and the first matching entry wins.
    if (strcasecmp(str, entry.mText.c_str()) == 0)
    {
      *pValue = entry.mValue;
      return true;
    }
  }
  return false;
}

double IParam::StringToValue(const char* str) const
{
  double value = 0.0;
  if (MapDisplayText(str, &value))
    return value;
  // Text that does not start with a number yields 0, and the result is not constrained here.
  value = str ? std::strtod(str, nullptr) : 0.0;
  if (mFlags & kFlagNegateDisplay)
    value = -value;
  return value;
}

} // namespace iplug
