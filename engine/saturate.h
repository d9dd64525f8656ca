#pragma once

#include <cmath>

/** The waveshaper: x plus a small level-dependent colouring, never more than 3 * shaperGain away from x. */
inline double saturate(double x, double shaperGain)
{
  const double x3 = (x * x) * x;
  const double x4 = x3 * x;
  return ((std::sin(x4) - (std::tanh(x3) - std::tanh(x4))) * shaperGain) + x;
}
