// The module's exports and its registration entry, called on the host's main thread. An exception never crosses
// into the host: every export answers with a result code.

#include <cstdio>

#include "AAX.h"

namespace
{
void LogRegistrationFailure(const char* text)
{
  char message[512];
  std::snprintf(message, sizeof(message), "AAXRegisterPlugin exception caught: %s", text);
  AAX_CHostServices::Trace(AAX_eTracePriorityHost_Critical, message);
}
} // namespace

ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  if (!ppPluginDefinition)
    return ACF_E_POINTER;
  *ppPluginDefinition = nullptr;
  if (!pUnkHost)
    return ACF_E_POINTER;

  void* queried = nullptr;
  if (pUnkHost->QueryInterface(IID_AAX_ICollection, &queried) != ACF_OK || !queried)
    return ACF_E_NOINTERFACE;
  auto* collection = static_cast<AAX_ICollection*>(queried);

  ACFRESULT result = ACF_OK;
  try
  {
    const AAX_Result err = GetEffectDescriptions(collection);
    if (err != AAX_SUCCESS)
      throw AAX::Exception::ResultError(err, "GetEffectDescriptions");
    // The reference that the query added goes to the caller with the definition.
    *ppPluginDefinition = collection;
    return ACF_OK;
  }
  catch (const AAX::Exception::ResultError& error)
  {
    LogRegistrationFailure(error.what());
    result = error.Result();
  }
  catch (const std::exception& error)
  {
    LogRegistrationFailure(error.what());
    result = ACF_E_UNEXPECTED;
  }
  catch (...)
  {
    LogRegistrationFailure("unknown exception");
    result = ACF_E_UNEXPECTED;
  }
  collection->Release();
  return result;
}

ACFAPI ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition)
{
  return AAXRegisterPlugin(pUnkHost, ppPluginDefinition);
}

// Every object of this module is made through the create procedures of its description.
ACFAPI ACFRegisterComponent(IACFUnknown*, acfUInt32, IACFComponentDefinition** ppComponentDefinition)
{
  if (ppComponentDefinition)
    *ppComponentDefinition = nullptr;
  return ACF_E_NOTIMPL;
}

ACFAPI ACFGetClassFactory(IACFUnknown*, const acfCLSID&, const acfIID&, void** ppOut)
{
  if (ppOut)
    *ppOut = nullptr;
  return ACF_E_NOTIMPL;
}

ACFAPI ACFCanUnloadNow(IACFUnknown*) { return CACFUnknown::GetActiveObjectCount() == 0 ? ACF_OK : ACF_FALSE; }

ACFAPI ACFStartup(IACFUnknown* pUnkHost)
{
  AAX_CHostServices::Set(pUnkHost);
  return ACF_OK;
}

ACFAPI ACFShutdown(IACFUnknown*)
{
  AAX_CHostServices::Set(nullptr);
  return ACF_OK;
}

ACFAPI ACFGetSDKVersion(acfUInt64* oSDKVersion)
{
  if (!oSDKVersion)
    return ACF_E_POINTER;
  *oSDKVersion = AAX_SDK_VERSION;
  return ACF_OK;
}
