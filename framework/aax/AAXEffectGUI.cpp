/*
 * Connects the host's GUI object to a derived editor. Reference counting forwards to CACFUnknown.
 * Initialize and SetViewContainer each keep an added reference, to the effect parameters and to
 * the host's container, and then call the matching derived hook. DeleteViewContainer runs before
 * any container is let go, and Uninitialize drops the container before the parameters.
 */
#include "AAXEffectGUI.h"

#include "AAXEffectParameters.h"

ACFRESULT AAX_IEffectGUI::QueryInterface(const acfIID& iid, void** ppOut) { return InternalQueryInterface(iid, ppOut); }

acfUInt32 AAX_IEffectGUI::AddRef() { return InternalAddRef(); }

acfUInt32 AAX_IEffectGUI::Release() { return InternalRelease(); }

ACFRESULT AAX_IEffectGUI::InternalQueryInterface(const acfIID& iid, void** ppOut)
{
  if (!ppOut)
    return ACF_E_POINTER;
  // Both IIDs hand out the same AAX_IACFEffectGUI pointer with an added reference; any other IID
  // goes to the base.
  if (iid == IID_IACFUnknown || iid == IID_AAX_IACFEffectGUI)
  {
    *ppOut = static_cast<AAX_IACFEffectGUI*>(this);
    InternalAddRef();
    return ACF_OK;
  }
  return CACFUnknown::InternalQueryInterface(iid, ppOut);
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
  if (mViewContainer)
    mViewContainer->Release();
  if (mEffectParameters)
    mEffectParameters->Release();
}

AAX_Result AAX_CEffectGUI::Initialize(IACFUnknown* controller)
{
  // A repeated Initialize releases the old container and parameters first, so each reference is
  // held only once.
  if (mEffectParameters)
    Uninitialize();
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;
  void* effect = nullptr;
  if (controller->QueryInterface(IID_AAX_IACFEffectParameters, &effect) != ACF_OK || !effect)
    return AAX_ERROR_NULL_OBJECT;
  mEffectParameters = static_cast<AAX_IACFEffectParameters*>(effect);
  CreateViewContents();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
  ReleaseViewContainer();
  if (mEffectParameters)
  {
    mEffectParameters->Release();
    mEffectParameters = nullptr;
  }
  return AAX_SUCCESS;
}

void AAX_CEffectGUI::ReleaseViewContainer()
{
  if (!mViewContainer)
    return;
  DeleteViewContainer();
  mViewContainer->Release();
  mViewContainer = nullptr;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(IACFUnknown* viewContainer)
{
  // The old container goes before the new one is queried, so a failed query leaves no container at
  // all.
  ReleaseViewContainer();
  if (!viewContainer)
    return AAX_SUCCESS;
  void* container = nullptr;
  if (viewContainer->QueryInterface(IID_AAX_IViewContainer, &container) != ACF_OK || !container)
    return AAX_ERROR_NULL_OBJECT;
  mViewContainer = static_cast<AAX_IViewContainer*>(container);
  CreateViewContainer();
  return AAX_SUCCESS;
}
