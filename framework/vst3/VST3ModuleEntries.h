#pragma once

#include <atomic>

#include "ModuleHandle.h"

namespace iplug
{
/** The counting behind the module entries of every platform (ModuleEntry/ModuleExit, InitDll/ExitDll): hosts may
 *  pair them more than once per load; only the first entry and the last exit count. */
inline std::atomic<int> gVST3ModuleEntries{0};

inline bool EnterVST3Module(void* moduleHandle)
{
  if (gVST3ModuleEntries.fetch_add(1) == 0)
    SetModuleHandle(moduleHandle);
  return true;
}

/** False for an exit without an entry. */
inline bool LeaveVST3Module()
{
  int entries = gVST3ModuleEntries.load();
  do
  {
    if (entries <= 0)
      return false;
  } while (!gVST3ModuleEntries.compare_exchange_weak(entries, entries - 1));
  if (entries == 1)
    SetModuleHandle(nullptr);
  return true;
}

} // namespace iplug
