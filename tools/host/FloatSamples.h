#pragma once

#include <cmath>
#include <limits>

namespace vst3host
{
/** A sample brought within the range of a 32-bit float, as a plug-in processing at 32 bits narrows its own: a
 *  finite value beyond the range becomes the largest float of its sign instead of an infinity (a plain conversion
 *  of it is undefined). Every other value is kept, so that it narrows to the same bits as a plain conversion;
 *  infinities and NaN stay what they are. */
inline double withinFloatRange(double x)
{
  constexpr double largest = std::numeric_limits<float>::max();
  if (std::isfinite(x))
  {
    x = largest < x ? largest : x;
    x = x < -largest ? -largest : x;
  }
  return x;
}

/** `x` as a 32-bit float sample, nearest, ties to even; see withinFloatRange. */
inline float toFloatSample(double x) { return static_cast<float>(withinFloatRange(x)); }

} // namespace vst3host
