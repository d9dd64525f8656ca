#pragma once

/** The instruction sets the engine's kernels come in: SSE2 (every x86-64 processor), AVX2 and AVX-512 (with the
 *  VL, DQ and BW extensions that every AVX-512 desktop and server processor has). */
enum class isa : int
{
  sse2 = 0,
  avx2 = 1,
  avx512 = 2
};

/** The widest set the processor offers, chosen once when the module loads (sse2 before that). The environment
 *  variable TARVELO_ISA=sse2|avx2 narrows the choice (avx512 keeps it), so that the tests can run every path on
 *  one machine. */
isa engineIsa();

/** The set's name as TARVELO_ISA spells it. */
const char* isaName(isa set);

/** The set that TARVELO_ISA names ("sse2", "avx2" or "avx512"); false for any other text. */
bool isaFromName(const char* name, isa& set);

#if defined(__x86_64__) || defined(_M_X64)
#define TARVELO_TARGET_AVX2 __attribute__((target("avx2")))
#define TARVELO_TARGET_AVX512 __attribute__((target("avx512f,avx512vl,avx512dq,avx512bw")))
#else
#define TARVELO_TARGET_AVX2
#define TARVELO_TARGET_AVX512
#endif

/** Defines `void name params` running `name##Body<set> args` compiled for each instruction set and picked by
 *  engineIsa(). The bodies (templates on the set, declared TARVELO_KERNEL_BODY) are always inlined, so each copy
 *  is built with its set's registers; none of the sets enables FMA, so every copy computes the same values. */
#define TARVELO_ISA_VARIANTS(name, params, args)                                                                     \
  TARVELO_TARGET_AVX512 void name##Avx512 params { name##Body<isa::avx512> args; }                                  \
  TARVELO_TARGET_AVX2 void name##Avx2 params { name##Body<isa::avx2> args; }                                         \
  void name##Sse2 params { name##Body<isa::sse2> args; }                                                             \
  void name params                                                                                                   \
  {                                                                                                                  \
    switch (engineIsa())                                                                                             \
    {                                                                                                                \
      case isa::avx512: name##Avx512 args; return;                                                                   \
      case isa::avx2: name##Avx2 args; return;                                                                       \
      default: name##Sse2 args; return;                                                                              \
    }                                                                                                                \
  }

#define TARVELO_KERNEL_BODY inline __attribute__((always_inline))
