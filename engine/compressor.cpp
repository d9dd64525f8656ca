#include "compressor.h"

#include "isa.h"
#include "simd.h"

namespace
{
struct curveLanes
{
  /** The curve's fields; they stay as they are while only the ratio changes. */
  v4d threshold, kneeWidth, kneeLow, kneeHigh;
  v4l hardLimit;
  v4d ratioBase;
  /** In: the ratio each compressor holds; out: the ratio of the last frame's curve. */
  v4d ratio;
  /** Out: the ratio handed over after the last frame. */
  v4d nextRatio;
  /** Out: the last frame's slope and gain reduction (dB). */
  v4d slope, reduction;
};

template <isa>
TARVELO_KERNEL_BODY void curvesBody(double (*x)[4], const double* ratioOffset, int n, curveLanes& c)
{
  const v4d zero = {};
  const v4d one = zero + 1.0;
  v4d ratio = c.ratio;
  v4d next = ratio;
  v4d slope = c.slope;
  v4d gr = c.reduction;
  for (int i = 0; i < n; ++i)
  {
    ratio = next;
    const v4d level = *reinterpret_cast<const v4d*>(x[i]) * kLnToDb;
    slope = c.hardLimit ? one : 1.0 - 1.0 / ratio;
    const v4l inKnee = (c.kneeWidth > 0.0) & (c.kneeLow < level) & (level < c.kneeHigh);
    const v4d f = ((level - c.kneeLow) / c.kneeWidth) * 0.5 * slope;
    const v4d knee = (c.kneeLow - level) * f;
    const v4d straight = (c.threshold - level) * slope;
    const v4d limited = straight < 0.0 ? straight : zero;
    gr = inKnee ? knee : limited;
    *reinterpret_cast<v4d*>(x[i]) = gr * kDbToGain;
    next = ratioOffset[i] + c.ratioBase;
  }
  c.ratio = ratio;
  c.nextRatio = next;
  c.slope = slope;
  c.reduction = gr;
}

TARVELO_ISA_VARIANTS(curves, (double (*x)[4], const double* ratioOffset, int n, curveLanes& c),
                     (x, ratioOffset, n, c))
} // namespace

void compressor::gainsSideBySide(compressor* const (&compressors)[3], double (*x)[4], const double* ratioOffset,
                                 const double (&ratioBase)[3], int n)
{
  if (n <= 0)
    return;
  // The padding lane limits at a threshold of 0 dB, so a level of 0 dB gives no reduction.
  curveLanes c;
  for (int lane = 0; lane < 3; ++lane)
  {
    const compressor& k = *compressors[lane];
    c.threshold[lane] = k.threshold;
    c.kneeWidth[lane] = k.kneeWidth;
    c.kneeLow[lane] = k.kneeLow;
    c.kneeHigh[lane] = k.kneeHigh;
    c.hardLimit[lane] = k.hardLimit ? -1 : 0;
    c.ratioBase[lane] = ratioBase[lane];
    c.ratio[lane] = k.ratio;
    c.slope[lane] = k.slope;
    c.reduction[lane] = k.gainReduction;
  }
  c.threshold[3] = c.kneeWidth[3] = c.kneeLow[3] = c.kneeHigh[3] = c.ratioBase[3] = 0.0;
  c.hardLimit[3] = -1;
  c.ratio[3] = c.slope[3] = 1.0;
  c.reduction[3] = 0.0;
  curves(x, ratioOffset, n, c);
  for (int lane = 0; lane < 3; ++lane)
  {
    // The state of the last frame: its curve's ratio and slope, its reduction, then the ratio handed over.
    compressor& k = *compressors[lane];
    k.ratio = c.ratio[lane];
    k.slope = c.slope[lane];
    k.gainReduction = c.reduction[lane];
    k.setRatio(c.nextRatio[lane]);
  }
}
