/*
 * Reference counting of the effect-parameters object forwards to CACFUnknown. QueryInterface
 * answers IACFUnknown and IID_AAX_IACFEffectParameters with the same pointer and an added
 * reference; any other IID goes to the base.
 */
#include "AAXEffectParameters.h"

#include "AAXResults.h"

ACFRESULT AAX_IEffectParameters::QueryInterface(const acfIID& iid, void** ppOut)
{
  return InternalQueryInterface(iid, ppOut);
}

acfUInt32 AAX_IEffectParameters::AddRef() { return InternalAddRef(); }

acfUInt32 AAX_IEffectParameters::Release() { return InternalRelease(); }

ACFRESULT AAX_IEffectParameters::InternalQueryInterface(const acfIID& iid, void** ppOut)
{
  if (!ppOut)
    return ACF_E_POINTER;
  if (iid == IID_IACFUnknown || iid == IID_AAX_IACFEffectParameters)
  {
    *ppOut = static_cast<AAX_IACFEffectParameters*>(this);
    InternalAddRef();
    return ACF_OK;
  }
  return CACFUnknown::InternalQueryInterface(iid, ppOut);
}
