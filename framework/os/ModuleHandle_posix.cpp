/*
 * Finds the module holding an address through dladdr and returns its load base.
 */
#include "ModuleHandle.h"

#include <dlfcn.h>

namespace iplug
{
void* ModuleHandleContaining(const void* address)
{
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0)
    return nullptr;
  return info.dli_fbase;
}

} // namespace iplug
