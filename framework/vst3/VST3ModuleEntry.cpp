// The module entries a Linux host calls after loading the module and before unloading it.

#if !defined(_WIN32)

#include <atomic>

#include "ModuleHandle.h"
#include "VST3Base.h"

namespace
{
// Hosts may pair the entries more than once per load; only the first entry and the last exit count.
std::atomic<int> gModuleEntries{0};
} // namespace

extern "C" {

TARVELO_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
  if (gModuleEntries.fetch_add(1) == 0)
    iplug::SetModuleHandle(sharedLibraryHandle);
  return true;
}

TARVELO_VST3_EXPORT bool ModuleExit()
{
  int entries = gModuleEntries.load();
  do
  {
    if (entries <= 0)
      return false;
  } while (!gModuleEntries.compare_exchange_weak(entries, entries - 1));
  if (entries == 1)
    iplug::SetModuleHandle(nullptr);
  return true;
}

} // extern "C"

#endif
