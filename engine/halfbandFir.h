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

  /** One call: the input x, its output. */
  double process(double x)
  {
    makeRoom(1);
    const int p = parity;
    const int q = 1 - p;
    denormalOffset = -denormalOffset;
    double* newest = line[p] + head[p];
    *newest = x + denormalOffset;
    zeroRun[p] = x == 0.0 ? zeroRun[p] + 1 : 0;
    const double y = output(newest, line[q] + head[q] - 1) - denormalOffset;
    ++head[p];
    parity = q;
    return y;
  }

  /** 2n calls with the inputs x[0], 0, x[1], 0, ... (zero stuffing): first[i] receives the output of the call
   *  with x[i], second[i] that of the zero call after it. The same values to the bit as the 2n calls of
   *  process. n at most kMaxFrames. */
  void interpolate(const double* x, double* first, double* second, int n);

  /** 2n calls with the inputs first[0], second[0], first[1], ...; y[i] receives the output of the call with
   *  first[i] (the outputs of the other calls are not needed, so not formed). y may be first. n at most
   *  kMaxFrames. */
  void decimate(const double* first, const double* second, double* y, int n);

  static constexpr int kMaxFrames = 512;

  double denormalOffset = 1e-15;

private:
  // The line is kept as two, by the parity of the call that stored an entry: a call reads the entries of its
  // own parity at even delays and those of the other at odd delays (where all taps but the centre's are), so a
  // run of calls of one parity reads consecutive entries. kHistory entries of each parity precede the newest.
  static constexpr int kHistory = 64;
  static constexpr int kLength = kHistory + kMaxFrames;

  void makeRoom(int n);

  /** The sum for the entry at newest, with other the newest entry of the other parity before it: delay[k] is
   *  newest[-k / 2] for even k and other[-(k - 1) / 2] for odd k. The taps at even distance from the centre
   *  are zero and left out: with a running sum that starts at +0.0 and finite samples, adding their (signed)
   *  zero products changes nothing. */
  static double output(const double* newest, const double* other)
  {
    double y = 0.0;
    for (int m = 0; m < 32; ++m)
      y += coeffs[2 * m + 1] * (other[-m] + other[m - 63]);
    y += 0.5 * newest[-32];
    return y;
  }

  double line[2][kLength];
  int head[2];
  /** Which line the next call stores into. */
  int parity = 0;
  /** How many of the newest entries of each line came from a zero input (they hold that call's offset). */
  int zeroRun[2];
};
