// The module entries a Linux host calls after loading the module and before unloading it.

#if !defined(_WIN32)

#include "VST3ModuleEntries.h"
#include "VST3Base.h"

extern "C" {

TARVELO_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
  return iplug::EnterVST3Module(sharedLibraryHandle);
}

TARVELO_VST3_EXPORT bool ModuleExit()
{
  return iplug::LeaveVST3Module();
}

} // extern "C"

#endif
