#pragma once

#include "isa.h"

/** The chain's mathematics functions over arrays of frames. y may be x; n may be 0. They allocate nothing.
 *
 *  Built with TARVELO_EXACT_LIBM they call the platform's scalar libm for every element, so the engine's output
 *  is the same to the bit as a frame-by-frame evaluation. Otherwise they use the project's own vector kernels
 *  (vecmathKernels.h: within 1 to 2 ulp of the exact values, the same bits on every platform and instruction
 *  set) with the widest registers the processor offers (AVX-512, AVX2, else SSE2), chosen once when the module
 *  loads. */
namespace vecmath
{
void sin(const double* x, double* y, int n);
void tanh(const double* x, double* y, int n);
void exp(const double* x, double* y, int n);
void log(const double* x, double* y, int n);
/** pow(10, x). */
void pow10(const double* x, double* y, int n);

/** The waveshaper of saturate.h over an array: x + shaperGain * (sin(x^4) - (tanh(x^3) - tanh(x^4))). */
void saturate(const double* x, double* y, int n, double shaperGain);

/** Which implementation runs: "libm", "vector AVX-512", "vector AVX2" or "vector SSE2". */
const char* implementation();

/** The functions above as compiled for one instruction set. */
struct implementationSet
{
  void (*sin)(const double*, double*, int);
  void (*tanh)(const double*, double*, int);
  void (*exp)(const double*, double*, int);
  void (*log)(const double*, double*, int);
  void (*pow10)(const double*, double*, int);
  void (*saturate)(const double*, double*, int, double);
  const char* name;
};

#if !defined(TARVELO_EXACT_LIBM)
/** The vector kernels for a set, whether or not this processor has it (the tests compare the sets it has). */
const implementationSet& forIsa(isa set);
#endif
} // namespace vecmath
