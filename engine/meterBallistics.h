#pragma once

#include <cmath>

#include "simd.h"

// Gain-reduction meters: a one-pole step towards a target 1.25 % beyond the gain, on the side away from the
// state, so that a meter reaches a new gain in finite time and then dithers around it instead of creeping.

/** The target's factor when the gain lies above the state, and when it lies at or below it. */
inline constexpr double kMeterRise = 1.0125;
inline constexpr double kMeterFall = 0.9875;

/** The step's coefficient at a sample rate (Hz): 99 % of the distance closed in 0.3 s (-4.60517018599 is ln 0.01
 *  to 12 significant digits, used as written). */
inline double meterCoefficient(double sampleRate) { return std::exp(-4.60517018599 / (sampleRate * 0.3)); }

/** One step of a meter's state towards |value| (a linear gain), coef from meterCoefficient. */
inline double meterStep(double state, double value, double coef)
{
  double t = std::fabs(value);
  if (t > state)
    t = t * kMeterRise;
  else
    t = t * kMeterFall;
  return (state - t) * coef + t;
}

/** meterStep on four meters side by side: lane by lane the same values to the bit. By reference: a 32-byte
 *  vector is no argument of the baseline ABI. */
inline __attribute__((always_inline)) void meterStep(v4d& states, const v4d& values, const v4d& coef)
{
  v4d t = values;
  makeAbsolute(t);
  const v4d rise = t * kMeterRise;
  const v4d fall = t * kMeterFall;
  states = t > states ? (states - rise) * coef + rise : (states - fall) * coef + fall;
}

/** One step of a meter's ballistics at a sample rate (Hz). */
inline double meterBallistics(double state, double value, double sampleRate)
{
  return meterStep(state, value, meterCoefficient(sampleRate));
}
