/*
 * Looks up the module containing an address with GetModuleHandleExW; with the unchanged-refcount
 * flag the returned handle needs no FreeLibrary and does not keep the module loaded.
 */
#include "ModuleHandle.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace iplug
{
void* ModuleHandleContaining(const void* address)
{
  HMODULE module = nullptr;
  if (!address || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                      static_cast<LPCWSTR>(address), &module))
    return nullptr;
  return module;
}

} // namespace iplug
