#include "isa.h"

#include <cstdlib>
#include <cstring>
#include <iterator>

namespace
{
constexpr const char* kNames[] = {"sse2", "avx2", "avx512"};

// A value TARVELO_ISA does not name is ignored, not refused: a module loaded by a host must never stop or speak
// because of the environment it was started in. The test programs refuse it instead.
isa choose()
{
#if defined(__x86_64__) || defined(_M_X64)
  __builtin_cpu_init();
  isa wanted = isa::avx512;
  if (const char* name = std::getenv("TARVELO_ISA"))
    isaFromName(name, wanted);
  const bool sse2Only = wanted == isa::sse2;
  const bool avx2Only = wanted == isa::avx2;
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

const char* isaName(isa set)
{
  const int index = static_cast<int>(set);
  return index >= 0 && index < static_cast<int>(std::size(kNames)) ? kNames[index] : "unknown";
}

bool isaFromName(const char* name, isa& set)
{
  for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i)
  {
    if (std::strcmp(name, kNames[i]) == 0)
    {
      set = static_cast<isa>(i);
      return true;
    }
  }
  return false;
}
