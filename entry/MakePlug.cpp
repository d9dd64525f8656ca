#include "CriticalSection.h"
#include "Tarvelo.h"

namespace
{
/** Serialises the construction of plug-in objects within one module. */
struct InstanceLock
{
  iplug::CriticalSection section;
};
} // namespace

Tarvelo* MakePlug(const iplug::InstanceInfo& info)
{
  // Built on the first call under the thread-safe initialisation of a local static, destroyed at unload.
  static InstanceLock instanceLock;
  iplug::CriticalSectionGuard guard(instanceLock.section);
  return new Tarvelo(info);
}
