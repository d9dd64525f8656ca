// The module entries of a Windows VST3 module: the loader's DllMain records the module handle, and the host's
// InitDll, called before it asks for the factory, hands it to the framework; ExitDll takes it back.

#include <atomic>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ModuleHandle.h"
#include "VST3Base.h"

namespace
{
// Written under the loader lock before any export can be called; read by InitDll.
HINSTANCE gLoadedModule = nullptr;
// Hosts may pair the entries more than once per load; only the first entry and the last exit count.
std::atomic<int> gModuleEntries{0};
} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/)
{
  if (reason == DLL_PROCESS_ATTACH)
    gLoadedModule = instance;
  return TRUE;
}

TARVELO_VST3_EXPORT bool InitDll()
{
  if (gModuleEntries.fetch_add(1) == 0)
    iplug::SetModuleHandle(gLoadedModule);
  return true;
}

TARVELO_VST3_EXPORT bool ExitDll()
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
