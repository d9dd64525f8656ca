/*
 * Keeps the host services got at start-up in one atomic pointer that holds one reference. Set
 * swaps it, and the forwarding calls report success when no services are held.
 */
#include "AAXHostServices.h"

#include <atomic>

#include "AAXResults.h"

namespace
{
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
} // namespace

void AAX_CHostServices::Set(IACFUnknown* host)
{
  // The old reference is taken out and released before the new host is asked, so Set(nullptr) ends
  // with none held.
  if (AAX_IHostServices* old = gHostServices.exchange(nullptr))
    old->Release();
  if (!host)
    return;
  void* services = nullptr;
  if (host->QueryInterface(IID_AAX_IHostServices, &services) == ACF_OK && services)
    gHostServices.store(static_cast<AAX_IHostServices*>(services));
}

AAX_Result AAX_CHostServices::HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags)
{
  AAX_IHostServices* services = gHostServices.load();
  return services ? services->HandleAssertFailure(file, line, note, flags) : AAX_SUCCESS;
}

AAX_Result AAX_CHostServices::Trace(int32_t priority, const char* message)
{
  AAX_IHostServices* services = gHostServices.load();
  return services ? services->Trace(priority, message) : AAX_SUCCESS;
}
