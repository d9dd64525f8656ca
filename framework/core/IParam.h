/*
 * Describes one parameter and holds its value as an atomic double, so different threads can read
 * or write it without tearing. Shape objects turn a 0-to-1 position into a value and back. The
 * parameter keeps a clone of the shape, so callers can pass temporaries. The three public Init
 * calls fix the type, range, step, flags and display texts before use.
 */
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace iplug
{
/** One plug-in parameter: its description and its current value (one atomic double, always within range). */
class IParam
{
public:
  // InitBool, InitInt and InitDouble set kTypeBool, kTypeInt and kTypeDouble; a parameter never
  // initialised stays kTypeNone.
  enum EParamType
  {
    kTypeNone,
    kTypeBool,
    kTypeInt,
    kTypeEnum,
    kTypeDouble
  };

  // Stored for describing the parameter; the value and display handling here does not depend on
  // it.
  enum EParamUnit
  {
    kUnitPercentage,
    kUnitSeconds,
    kUnitMilliseconds,
    kUnitSamples,
    kUnitDB,
    kUnitLinearGain,
    kUnitPan,
    kUnitPhase,
    kUnitDegrees,
    kUnitMeters,
    kUnitRate,
    kUnitRatio,
    kUnitFrequency,
    kUnitOctaves,
    kUnitCents,
    kUnitAbsCents,
    kUnitSemitones,
    kUnitMIDINote,
    kUnitMIDICtrlNum,
    kUnitBPM,
    kUnitBeats,
    kUnitCustom
  };

  // Bits combined in the flags argument; InitBool and InitInt add the stepped bit whatever the
  // caller passes.
  enum EFlags
  {
    kFlagsNone = 0,
    // Clear by default, so GetCanAutomate is true unless this bit is passed.
    kFlagCannotAutomate = 0x1,
    kFlagStepped = 0x2,
    kFlagNegateDisplay = 0x4,
    kFlagSignDisplay = 0x8,
    kFlagMeta = 0x10
  };

  /** Maps a normalised position (0 to 1) to a value and back. */
  struct Shape
  {
    virtual ~Shape() = default;
    // Lets IParam keep its own copy of a derived shape that reaches it through a base reference.
    virtual std::unique_ptr<Shape> Clone() const = 0;
    virtual double NormalizedToValue(double normalized, const IParam& param) const = 0;
    virtual double ValueToNormalized(double value, const IParam& param) const = 0;
  };

  struct ShapeLinear : Shape
  {
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapeLinear>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
  };

  /** value = min + (max - min) * n^shape; n = ((value - min) / (max - min))^(1 / shape). */
  struct ShapePowCurve : Shape
  {
    explicit ShapePowCurve(double shape) : mShape(shape) {}
    std::unique_ptr<Shape> Clone() const override { return std::make_unique<ShapePowCurve>(*this); }
    double NormalizedToValue(double normalized, const IParam& param) const override;
    double ValueToNormalized(double value, const IParam& param) const override;
    // The exponent: 1 behaves like the linear shape, and 2 puts a quarter of the range in the
    // first half of the travel.
    double mShape;
  };

  IParam();
  // Not copyable, since it holds an atomic value and an owned shape.
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0, const char* group = "",
                const char* offText = "off", const char* onText = "on");
  void InitInt(const char* name, int defaultValue, int minVal, int maxVal, const char* label = "", int flags = 0,
               const char* group = "");
  void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label = "", int flags = 0, const char* group = "", const Shape& shape = ShapeLinear(),
                  EParamUnit unit = kUnitCustom);

  /** Shows `str` in place of the number while the value equals `value`. */
  void SetDisplayText(double value, const char* str);

  /** The real (not normalised) value, read atomically. */
  double Value() const { return mValue.load(std::memory_order_relaxed); }
  // Truncates toward zero, which for a stepped integer parameter is the stored value itself.
  int Int() const { return static_cast<int>(Value()); }
  // A bool parameter holds exactly 0 or 1, so the 0.5 threshold only matters for other kinds.
  bool Bool() const { return Value() >= 0.5; }

  /** Stores `value` limited to the range (stepped parameters rounded to their step); a NaN is ignored. */
  void Set(double value);
  void SetNormalized(double normalizedValue);
  void SetToDefault() { Set(mDefault); }

  // Computed from the stored real value each time, through the current range and shape.
  double GetNormalized() const { return ToNormalized(Value()); }
  double ToNormalized(double nonNormalizedValue) const;
  double FromNormalized(double normalizedValue) const;
  double Constrain(double value) const;
  double ConstrainNormalized(double normalizedValue) const;

  // With normalized set, the default goes through ToNormalized: 25 over 0 to 100 with shape 2
  // gives 0.5.
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  double GetRange() const { return mMax - mMin; }
  double GetStep() const { return mStep; }
  // Decimals shown, from 0 to 6, derived from the step in Init.
  int GetDisplayPrecision() const { return mDisplayPrecision; }
  EParamType Type() const { return mType; }
  EParamUnit Unit() const { return mUnit; }
  int GetFlags() const { return mFlags; }
  bool GetStepped() const { return (mFlags & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (mFlags & kFlagCannotAutomate) == 0; }
  const char* GetName() const { return mName.c_str(); }
  const char* GetLabel() const { return mLabel.c_str(); }
  const char* GetGroup() const { return mGroup.c_str(); }
  const Shape& GetShape() const { return *mShape; }

  /** The text shown for the current value: its display text if it has one, else the number. */
  std::string GetDisplay(bool withDisplayText = true) const { return GetDisplay(Value(), false, withDisplayText); }
  std::string GetDisplay(double value, bool normalized, bool withDisplayText = true) const;
  std::string GetDisplayWithLabel(bool withDisplayText = true) const;

  int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
  const char* GetDisplayText(double value) const;
  const char* GetDisplayTextAtIdx(int idx, double* pValue = nullptr) const;
  bool MapDisplayText(const char* str, double* pValue) const;
  /** Parses a text typed by a user: a display text, else a number. */
  double StringToValue(const char* str) const;

private:
  void Init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
            const char* label, int flags, const char* group, const Shape& shape, EParamUnit unit);

  struct DisplayText
  {
    double mValue;
    std::string mText;
  };

  EParamType mType = kTypeNone;
  EParamUnit mUnit = kUnitCustom;
  // Relaxed access keeps each read whole but orders nothing else; the other fields are not atomic.
  std::atomic<double> mValue{0.0};
  double mMin = 0.0;
  double mMax = 1.0;
  double mStep = 1.0;
  double mDefault = 0.0;
  int mDisplayPrecision = 0;
  int mFlags = 0;
  std::string mName;
  std::string mLabel;
  std::string mGroup;
  std::unique_ptr<Shape> mShape;
  // Searched linearly with exact double comparison, so a text shows only for a value equal to its
  // key.
  std::vector<DisplayText> mDisplayTexts;
};

} // namespace iplug
