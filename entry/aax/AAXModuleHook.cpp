#include "ModuleHandle.h"

#if defined(_WIN32)

// The loader calls it for every reason (process and thread attach and detach); each call stores the same handle.
extern "C" int __stdcall DllMain(void* hDllInst, unsigned long /*reason*/, void* /*reserved*/)
{
  iplug::SetModuleHandle(hDllInst);
  return 1;
}

#else

namespace
{
// Without a DllMain, the module's own initialisation takes its place: the loader runs it when it maps the
// module, before the host can reach any export.
struct ModuleHandleRecorder
{
  ModuleHandleRecorder() { iplug::SetModuleHandle(iplug::ModuleHandleContaining(this)); }
} gModuleHandleRecorder;
} // namespace

#endif
