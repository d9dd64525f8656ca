// The module entries of a Windows VST3 module: the loader's DllMain records the module handle, and the host's
// InitDll, called before it asks for the factory, hands it to the framework; ExitDll takes it back.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "VST3ModuleEntries.h"
#include "VST3Base.h"

namespace
{
// Written under the loader lock before any export can be called; read by InitDll.
HINSTANCE gLoadedModule = nullptr;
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
  return iplug::EnterVST3Module(gLoadedModule);
}

TARVELO_VST3_EXPORT bool ExitDll()
{
  return iplug::LeaveVST3Module();
}

} // extern "C"
