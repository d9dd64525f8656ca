#include "isa.h"

#include <cstdlib>
#include <cstring>

namespace
{
isa choose()
{
#if defined(__x86_64__) || defined(_M_X64)
  __builtin_cpu_init();
  const char* wanted = std::getenv("TARVELO_ISA");
  const bool sse2Only = wanted && std::strcmp(wanted, "sse2") == 0;
  const bool avx2Only = wanted && std::strcmp(wanted, "avx2") == 0;
  if (!sse2Only && !avx2Only && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
      __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw"))
    return isa::avx512;
  if (!sse2Only && __builtin_cpu_supports("avx2"))
    return isa::avx2;
#endif
  return isa::sse2;
}

// Zero (sse2) until the module's initialisers run, so an early caller gets the baseline, never a wrong set.
const isa chosen = choose();
} // namespace

isa engineIsa() { return chosen; }
