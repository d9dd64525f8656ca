#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define TARVELO_HAVE_MXCSR 1
#endif

/** For its lifetime the processor flushes subnormal results to zero and reads subnormal operands as zero; the
 *  caller's mode comes back when it ends. A release that decays towards zero would otherwise spend its tail in
 *  subnormal numbers, each operation on them many times the cost of a normal one. One control register governs
 *  every SSE, AVX and AVX-512 instruction, so the mode holds for all of the engine's instruction-set paths; no
 *  value the engine forms from normal numbers with a normal result changes. Cheap enough for every process call
 *  (two register moves), and it neither allocates nor calls the system. */
class denormalsOff
{
public:
  denormalsOff()
  {
#if defined(TARVELO_HAVE_MXCSR)
    saved = _mm_getcsr();
    _mm_setcsr(saved | kFlushToZero | kDenormalsAreZero);
#endif
  }

  ~denormalsOff()
  {
#if defined(TARVELO_HAVE_MXCSR)
    _mm_setcsr(saved);
#endif
  }

  denormalsOff(const denormalsOff&) = delete;
  denormalsOff& operator=(const denormalsOff&) = delete;

#if defined(TARVELO_HAVE_MXCSR)
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;

private:
  unsigned saved;
#endif
};
