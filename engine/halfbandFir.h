#pragma once

/** 129-tap linear-phase half-band low-pass for 2x oversampling (64 samples of delay at its own rate).
 *  A ±1e-15 offset that flips sign at every call keeps the delay line out of the denormal range. */
class halfbandFir
{
public:
  static constexpr int kTaps = 129;
  static const double coeffs[kTaps];

  halfbandFir() { reset(); }

  /** Clears the delay line; the offset keeps its sign. */
  void reset();

  double process(double x)
  {
    denormalOffset = -denormalOffset;
    pos = pos == 0 ? kTaps - 1 : pos - 1;
    const double in = x + denormalOffset;
    line[pos] = in;
    line[pos + kTaps] = in;

    // delay[k] is line[pos + k]. The taps at even distance from the centre are zero and left out: with a
    // running sum that starts at +0.0 and finite samples, adding their (signed) zero products changes nothing.
    const double* d = line + pos;
    double y = 0.0;
    for (int k = 1; k < 64; k += 2)
      y += coeffs[k] * (d[k] + d[kTaps - 1 - k]);
    y += 0.5 * d[64];
    return y - denormalOffset;
  }

  double denormalOffset = 1e-15;

private:
  int pos = 0;
  double line[2 * kTaps];
};
