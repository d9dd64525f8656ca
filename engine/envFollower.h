#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

/** Peak envelope follower with separate attack and release smoothing and an optional hold.
 *  Times are in milliseconds; the coefficients are for the rate given to setup. */
class envFollower
{
public:
  envFollower() { setup(0, 5.0, 50.0, 0.0, 44100.0); }

  virtual void setup(int32_t mode, double attackMs, double releaseMs, double holdMs, double sampleRate)
  {
    this->mode = mode;
    this->sampleRate = sampleRate;
    attackCoef = timeCoef(attackMs);
    releaseCoef = timeCoef(releaseMs);
    lastAttackMs = attackMs;
    lastReleaseMs = releaseMs;
    envelope = 0.0;
    holdCounter = 0;
    holdSamples = holdLength(holdMs);
    lastHoldMs = holdMs;
  }

  virtual double process(double in)
  {
    step(std::fabs(in));
    return envelope;
  }

  /** The envelope step of three followers side by side over n frames (n may be 0): lane b of each frame of x
   *  feeds followers[b] and receives |envelope| after the step. The same values to the bit, and the same follower
   *  state afterwards, as envFollower::process frame by frame (a compressor's override is not called). Without
   *  hold, the case of the chain, the three run in the lanes of one vector. The fourth lane of a frame is
   *  padding: a finite value there becomes its magnitude. x is aligned to 32 bytes. */
  static void processSideBySide(envFollower* const (&followers)[3], double (*x)[4], int n);

  // The chain hands the same times to the follower at every sample; recomputing only when a time
  // changes keeps the per-sample cost to a comparison.
  void setAttack(double ms)
  {
    if (!sameTime(ms, lastAttackMs))
    {
      attackCoef = timeCoef(ms);
      lastAttackMs = ms;
    }
  }

  void setRelease(double ms)
  {
    if (!sameTime(ms, lastReleaseMs))
    {
      releaseCoef = timeCoef(ms);
      lastReleaseMs = ms;
    }
  }

  void setHold(double ms)
  {
    if (!sameTime(ms, lastHoldMs))
    {
      holdSamples = holdLength(ms);
      lastHoldMs = ms;
    }
  }

  double attackCoef;
  double releaseCoef;
  double envelope;
  double sampleRate;
  int32_t holdCounter;
  int32_t holdSamples;
  int32_t mode;

protected:
  /** One envelope step on an already rectified value. */
  void step(double x)
  {
    if (x > envelope)
    {
      holdCounter = 0;
      envelope = (envelope - x) * attackCoef + x;
    }
    else if (holdCounter < holdSamples)
    {
      ++holdCounter;
    }
    else
    {
      envelope = (envelope - x) * releaseCoef + x;
    }
  }

private:
  // By representation, not by value: 0.0 and -0.0 compare equal but give different coefficients.
  static bool sameTime(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

  /** The factor by which the distance to a constant input shrinks per sample: 1 % remains after `ms`. */
  double timeCoef(double ms) const { return std::pow(0.01, 1.0 / (ms * sampleRate * 0.001)); }
  int32_t holdLength(double ms) const { return static_cast<int32_t>((ms / 1000.0) * sampleRate); }

  double lastAttackMs;
  double lastReleaseMs;
  double lastHoldMs;
};
