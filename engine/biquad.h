#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "simd.h"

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

  /** Takes other's specification: its type, Fc, Q and peakGain and its coefficients. For the seven types these
   *  are the values setBiquad gives for the same arguments, without a second pow and tan. Keeps z1 and z2. */
  void specifyAs(const biquad& other)
  {
    type = other.type;
    Fc = other.Fc;
    Q = other.Q;
    peakGain = other.peakGain;
    a0 = other.a0;
    a1 = other.a1;
    a2 = other.a2;
    b1 = other.b1;
    b2 = other.b2;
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

/** Two biquads stepped side by side, one per lane (left and right, or two filters fed in the same order): each
 *  lane is biquad::process of its filter to the bit, narrowing included. A working copy: construct it from the
 *  filters, step it, then store the state back. */
struct biquadPair
{
  biquadPair(const biquad& first, const biquad& second)
    : a0{first.a0, second.a0}, a1{first.a1, second.a1}, a2{first.a2, second.a2}, b1{first.b1, second.b1},
      b2{first.b2, second.b2}, z1{first.z1, second.z1}, z2{first.z2, second.z2}
  {
  }

  void storeState(biquad& first, biquad& second) const
  {
    first.z1 = z1[0];
    second.z1 = z1[1];
    first.z2 = z2[0];
    second.z2 = z2[1];
  }

  /** One process step of each filter: the input narrowed to single precision, the output too (widened again). */
  v2d step(v2d in)
  {
    const v2d x = narrowed(in);
    const v2d out = x * a0 + z1;
    z1 = (x * a1 + z2) - b1 * out;
    z2 = x * a2 - b2 * out;
    return narrowed(out);
  }

  v2d a0, a1, a2, b1, b2, z1, z2;
};
