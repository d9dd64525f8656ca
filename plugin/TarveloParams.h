#pragma once

#include "IParam.h"

enum EParams
{
  kLowAttack = 0,
  kLowRelease,
  kLowInput,
  kLowOutput,
  kLowMix,
  kMidAttack,
  kMidRelease,
  kMidInput,
  kMidOutput,
  kMidMix,
  kHighAttack,
  kHighRelease,
  kHighInput,
  kHighOutput,
  kHighMix,
  kLowCrossover,
  kHighCrossover,
  kInput,
  kOutput,
  kMix,
  kLowMeter,
  kMidMeter,
  kHighMeter,
  kLowSidechain,
  kMidSidechain,
  kHighSidechain,
  kLowBypass,
  kMidBypass,
  kHighBypass,
  kBypass,
  kOversampling,
  kNumParams
};

/** One row of the parameter table. Switches are declared with InitInt, the rest with InitDouble. */
struct TarveloParamSpec
{
  enum Kind
  {
    kDouble,
    kSwitch
  };

  int index;
  Kind kind;
  const char* name;
  double defaultValue;
  double minValue;
  double maxValue;
  double step;
  const char* label;
  double shapeExponent; // 1.0: linear; otherwise a power curve with this exponent
};

/** Every declared parameter, in declaration order: the switches first, then the doubles 0 to 19.
 *  The meter slots 20 to 22 are not declared and keep the framework's default state. */
inline constexpr TarveloParamSpec kTarveloParams[] = {
  {kBypass, TarveloParamSpec::kSwitch, "Bypass", 1, 0, 1, 1, "", 1.0},
  {kOversampling, TarveloParamSpec::kSwitch, "Oversampling", 0, 0, 1, 1, "", 1.0},
  {kLowBypass, TarveloParamSpec::kSwitch, "Low Bypass", 1, 0, 1, 1, "", 1.0},
  {kLowSidechain, TarveloParamSpec::kSwitch, "Low Sidechain", 0, 0, 1, 1, "", 1.0},
  {kMidBypass, TarveloParamSpec::kSwitch, "Mid Bypass", 1, 0, 1, 1, "", 1.0},
  {kMidSidechain, TarveloParamSpec::kSwitch, "Mid Sidechain", 0, 0, 1, 1, "", 1.0},
  {kHighBypass, TarveloParamSpec::kSwitch, "High Bypass", 1, 0, 1, 1, "", 1.0},
  {kHighSidechain, TarveloParamSpec::kSwitch, "High Sidechain", 0, 0, 1, 1, "", 1.0},
  {kLowAttack, TarveloParamSpec::kDouble, "Low Attack", 10, 1, 50, 1, "ms", 2.0},
  {kLowRelease, TarveloParamSpec::kDouble, "Low Release", 400, 100, 3000, 1, "ms", 2.0},
  {kLowInput, TarveloParamSpec::kDouble, "Low Input", 0, 0, 40, 0.1, "dB", 1.0},
  {kLowOutput, TarveloParamSpec::kDouble, "Low Output", 0, 0, 40, 0.1, "dB", 1.0},
  {kLowMix, TarveloParamSpec::kDouble, "Low Mix", 100, 0, 100, 1, "%", 1.0},
  {kMidAttack, TarveloParamSpec::kDouble, "Mid Attack", 10, 1, 50, 1, "ms", 2.0},
  {kMidRelease, TarveloParamSpec::kDouble, "Mid Release", 400, 100, 3000, 1, "ms", 2.0},
  {kMidInput, TarveloParamSpec::kDouble, "Mid Input", 0, 0, 40, 0.1, "dB", 1.0},
  {kMidOutput, TarveloParamSpec::kDouble, "Mid Output", 0, 0, 40, 0.1, "dB", 1.0},
  {kMidMix, TarveloParamSpec::kDouble, "Mid Mix", 100, 0, 100, 1, "%", 1.0},
  {kHighAttack, TarveloParamSpec::kDouble, "High Attack", 10, 1, 50, 1, "ms", 2.0},
  {kHighRelease, TarveloParamSpec::kDouble, "High Release", 400, 100, 3000, 1, "ms", 2.0},
  {kHighInput, TarveloParamSpec::kDouble, "High Input", 0, 0, 40, 0.1, "dB", 1.0},
  {kHighOutput, TarveloParamSpec::kDouble, "High Output", 0, 0, 40, 0.1, "dB", 1.0},
  {kHighMix, TarveloParamSpec::kDouble, "High Mix", 100, 0, 100, 1, "%", 1.0},
  {kLowCrossover, TarveloParamSpec::kDouble, "Low X-Over", 425, 50, 1200, 1, "Hz", 1.5},
  {kHighCrossover, TarveloParamSpec::kDouble, "High X-Overx", 5500, 1200, 12000, 1, "Hz", 1.5},
  {kInput, TarveloParamSpec::kDouble, "Input", 0, -20, 20, 0.1, "dB", 1.0},
  {kOutput, TarveloParamSpec::kDouble, "Output", 0, -20, 20, 0.1, "dB", 1.0},
  {kMix, TarveloParamSpec::kDouble, "Mix", 100, 0, 100, 1, "%", 1.0},
};

/** The titles under which hosts list the meter slots. The slots themselves stay unnamed, as the framework makes
 *  them; a VST3 host refuses or shows blank any parameter it is given without a title. */
struct TarveloSlotTitle
{
  int index;
  const char* title;
};

inline constexpr TarveloSlotTitle kTarveloSlotTitles[] = {
  {kLowMeter, "Low Meter"},
  {kMidMeter, "Mid Meter"},
  {kHighMeter, "High Meter"},
};
