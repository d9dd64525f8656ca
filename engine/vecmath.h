#pragma once

/** The chain's mathematics functions over arrays of frames. y may be x; n may be 0. They allocate nothing.
 *
 *  Built with TARVELO_EXACT_LIBM they call the platform's scalar libm for every element, so the engine's output
 *  is the same to the bit as a frame-by-frame evaluation. Otherwise they use glibc's vector library (libmvec),
 *  about 1 ulp from libm, with the widest registers the processor offers (AVX-512, AVX2, else SSE2), chosen once
 *  when the module loads. */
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

/** Which implementation runs: "libm", "libmvec AVX-512", "libmvec AVX2" or "libmvec SSE2". */
const char* implementation();
} // namespace vecmath
