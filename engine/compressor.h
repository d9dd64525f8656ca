#pragma once

#include "decibels.h"
#include "envFollower.h"

/** Gain computer: a static curve (threshold, ratio, soft knee) on the level of a peak envelope. */
class compressor : public envFollower
{
public:
  compressor()
  {
    setup(0, 5.0, 50.0, 0.0, 44100.0);
    calcCurve();
  }

  /** One envelope step on |larger of a and b|, then the curve; returns the gain reduction in dB (0 or below). */
  double gainComputer(double a, double b)
  {
    const double m = b > a ? b : a;
    step(std::fabs(m));
    return gainFromLogEnvelope(std::log(std::fabs(envelope)));
  }

  /** The second half of gainComputer, for a caller that forms ln|envelope| itself (many at once): the slope from
   *  the ratio, then the curve; stores and returns the gain reduction in dB. */
  double gainFromLogEnvelope(double logEnvelope)
  {
    const double level = logEnvelope * kLnToDb;
    slope = hardLimit ? 1.0 : 1.0 - 1.0 / ratio;
    gainReduction = curve(level);
    return gainReduction;
  }

  /** gainFromLogEnvelope of three compressors side by side over n frames (n may be 0), each followed by a new
   *  ratio as the chain hands it over: at frame i, lane b of x holds ln|envelope| of compressors[b] and receives
   *  compressors[b]->gainFromLogEnvelope(x[i][b]) * kDbToGain, the exponent of the reduction's linear gain,
   *  after which compressors[b]->setRatio(ratioOffset[i] + ratioBase[b]) runs. The same values to the bit, and
   *  the same compressor state afterwards, as those calls frame by frame. The fourth lane of a frame is padding:
   *  0.0 there stays 0.0. x is aligned to 32 bytes. */
  static void gainsSideBySide(compressor* const (&compressors)[3], double (*x)[4], const double* ratioOffset,
                              const double (&ratioBase)[3], int n);

  double process(double in) override
  {
    step(std::fabs(in));
    const double level = std::log(std::fabs(envelope)) * kLnToDb;
    gainReduction = curve(level);
    return in * std::exp(gainReduction * kDbToGain);
  }

  void setRatio(double value)
  {
    if (value != ratio)
    {
      ratio = value;
      calcCurve();
    }
  }

  void setThreshold(double value)
  {
    if (value != threshold)
    {
      threshold = value;
      calcCurve();
    }
  }

  void setKnee(double value)
  {
    if (value != knee)
    {
      knee = value;
      calcCurve();
    }
  }

  void calcCurve()
  {
    kneeWidth = threshold * knee * -1.0;
    kneeLow = threshold - kneeWidth * 0.5;
    kneeHigh = threshold + kneeWidth * 0.5;
    slope = hardLimit ? 1.0 : 1.0 - 1.0 / ratio;
  }

  double gainReduction = 0.0;
  double knee = 0.0;
  double ratio = 4.0;
  double threshold = 0.0;
  double kneeWidth = 0.0;
  double kneeLow = 0.0;
  double kneeHigh = 0.0;
  double slope = 0.0;
  int32_t hardLimit = 0;

  /** The static curve for a level in dB, with the derived fields of calcCurve and a slope: the gain
   *  reduction in dB, 0 or below. */
  static double curveAt(double level, double threshold, double kneeWidth, double kneeLow, double kneeHigh,
                        double slope)
  {
    double gr;
    if (kneeWidth > 0.0 && kneeLow < level && level < kneeHigh)
    {
      const double f = ((level - kneeLow) / kneeWidth) * 0.5 * slope;
      gr = (kneeLow - level) * f;
    }
    else
    {
      gr = (threshold - level) * slope;
      if (!(gr < 0.0))
        gr = 0.0;
    }
    return gr;
  }

private:
  double curve(double level) const { return curveAt(level, threshold, kneeWidth, kneeLow, kneeHigh, slope); }
};
