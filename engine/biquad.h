#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

/** Conversion to single precision, nearest, ties to even; a value beyond the single-precision range becomes the
 *  largest finite value of its sign instead of an infinity, which a filter's state would turn into NaN for good.
 *  Every value that narrows to a finite number keeps its bits. */
inline float narrowToFloat(double x)
{
  constexpr double largest = std::numeric_limits<float>::max();
  x = largest < x ? largest : x;
  x = x < -largest ? -largest : x;
  return static_cast<float>(x);
}

/** Second-order filter section: seven response types, double-precision coefficients and state in transposed
 *  direct form II, single-precision samples in and out. */
class biquad
{
public:
  enum
  {
    lowpass = 0,
    highpass,
    bandpass,
    notch,
    peak,
    lowshelf,
    highshelf
  };

  biquad() = default;

  /** Fc in cycles per sample, peakGain in dB (types 4 to 6). Keeps z1 and z2: a running filter can be
   *  re-specified every block. */
  void setBiquad(int32_t type, double Fc, double Q, double peakGain)
  {
    this->type = type;
    this->Fc = Fc;
    this->Q = Q;
    this->peakGain = peakGain;
    calcBiquad();
  }

  float process(float in)
  {
    const double x = in;
    const double out = x * a0 + z1;
    z1 = (x * a1 + z2) - b1 * out;
    z2 = x * a2 - b2 * out;
    return narrowToFloat(out);
  }

  int32_t type = 0;
  double a0 = 1.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double Fc = 0.5;
  double Q = 0.707;
  double peakGain = 0.0;
  double z1 = 0.0;
  double z2 = 0.0;

private:
  void calcBiquad();
};
