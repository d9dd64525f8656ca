/*
 * Implements the small AAX object model that the glue uses. CACFUnknown counts live objects
 * module-wide and keeps each object's reference count, deleting the object when its last reference
 * goes. The effect-parameter and GUI interfaces forward QueryInterface, AddRef and Release to
 * those internal methods and answer only their own interface IDs. AAX_CHostServices keeps one
 * host-services pointer in a global atomic for assertions and tracing. AAX_CEffectParameters owns
 * a list of AAX_CParameter objects looked up by identifier, with values held in the range 0 to 1,
 * and the GUI acquires the effect's parameters in Initialize and its view container in
 * SetViewContainer.
 */
#include "AAX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Incremented by each CACFUnknown constructor and decremented by each destructor, so it reads how
// many such objects are alive.
std::atomic<acfUInt32> gActiveObjects{0};
// Holds one reference obtained through QueryInterface, or null; Set swaps it.
std::atomic<AAX_IHostServices*> gHostServices{nullptr};
} // namespace

CACFUnknown::CACFUnknown() { gActiveObjects.fetch_add(1, std::memory_order_relaxed); }

CACFUnknown::~CACFUnknown() { gActiveObjects.fetch_sub(1, std::memory_order_relaxed); }

ACFRESULT CACFUnknown::InternalQueryInterface(const acfIID&, void** ppOut)
{
  // The base answers no interface and clears the output, so the caller never reads a stale
  // pointer.
  if (!ppOut)
    return ACF_E_POINTER;
  *ppOut = nullptr;
  return ACF_E_NOINTERFACE;
}

acfUInt32 CACFUnknown::InternalAddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

acfUInt32 CACFUnknown::InternalRelease()
{
  // A host that releases more often than it holds references must not bring the count round to a delete.
  acfUInt32 count = mRefCount.load(std::memory_order_relaxed);
  // The compare-and-swap retries until the decrement lands on the value just read; a zero count
  // returns 0 without touching the object. Example: at count 1 the exchange stores 0, count stays
  // 1, the object is deleted and 0 is returned.
  do
  {
    if (count == 0)
      return 0;
  } while (!mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
  if (count == 1)
    delete this;
  return count - 1;
}

acfUInt32 CACFUnknown::GetActiveObjectCount() { return gActiveObjects.load(std::memory_order_acquire); }

void AAX_CHostServices::Set(IACFUnknown* host)
{
  // The previous pointer is taken out of the global before it is released, so no later load
  // returns it; a null host leaves no services set.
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
  // Without host services the assertion and trace calls do nothing and report success.
  return services ? services->HandleAssertFailure(file, line, note, flags) : AAX_SUCCESS;
}

AAX_Result AAX_CHostServices::Trace(int32_t priority, const char* message)
{
  AAX_IHostServices* services = gHostServices.load();
  return services ? services->Trace(priority, message) : AAX_SUCCESS;
}

namespace AAX
{
namespace Exception
{
// Example: result 5 from "Foo" gives the message "Foo failed with 5"; a null function name reads
// "AAX call".
ResultError::ResultError(AAX_Result result, const char* function)
: mResult(result), mWhat(std::string(function ? function : "AAX call") + " failed with " + std::to_string(result))
{
}
} // namespace Exception
} // namespace AAX

void AAX_CheckResult(AAX_Result result, const char* function)
{
  // Every result other than AAX_SUCCESS throws, carrying the result and the function name.
  if (result != AAX_SUCCESS)
    throw AAX::Exception::ResultError(result, function);
}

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
  // Both IACFUnknown and the effect-parameters ID yield the same interface pointer with one added
  // reference, which the caller must release; any other ID falls to the base and gets null.
  if (iid == IID_IACFUnknown || iid == IID_AAX_IACFEffectParameters)
  {
    *ppOut = static_cast<AAX_IACFEffectParameters*>(this);
    InternalAddRef();
    return ACF_OK;
  }
  return CACFUnknown::InternalQueryInterface(iid, ppOut);
}

ACFRESULT AAX_IEffectGUI::QueryInterface(const acfIID& iid, void** ppOut) { return InternalQueryInterface(iid, ppOut); }

acfUInt32 AAX_IEffectGUI::AddRef() { return InternalAddRef(); }

acfUInt32 AAX_IEffectGUI::Release() { return InternalRelease(); }

ACFRESULT AAX_IEffectGUI::InternalQueryInterface(const acfIID& iid, void** ppOut)
{
  if (!ppOut)
    return ACF_E_POINTER;
  // Same pattern as the effect parameters, with the GUI interface ID.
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
  // A second Initialize first drops the earlier container and parameters, so their references are
  // released rather than overwritten.
  if (mEffectParameters)
    Uninitialize();
  if (!controller)
    return AAX_ERROR_NULL_OBJECT;
  void* effect = nullptr;
  // On failure mEffectParameters stays null and no view contents are created.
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
  // DeleteViewContainer runs while mViewContainer is still set, before its reference is dropped.
  DeleteViewContainer();
  mViewContainer->Release();
  mViewContainer = nullptr;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(IACFUnknown* viewContainer)
{
  ReleaseViewContainer();
  // Passing null only detaches the current container and counts as success.
  if (!viewContainer)
    return AAX_SUCCESS;
  void* container = nullptr;
  if (viewContainer->QueryInterface(IID_AAX_IViewContainer, &container) != ACF_OK || !container)
    return AAX_ERROR_NULL_OBJECT;
  mViewContainer = static_cast<AAX_IViewContainer*>(container);
  CreateViewContainer();
  return AAX_SUCCESS;
}

// A null id or name becomes an empty string; the default is clamped, so 1.5 becomes 1.0, and the
// current value starts at it.
AAX_CParameter::AAX_CParameter(const char* id, const char* name, double defaultNormalized)
: mID(id ? id : ""), mName(name ? name : ""), mDefault(std::clamp(defaultNormalized, 0.0, 1.0)), mValue(mDefault)
{
}

void AAX_CParameter::SetNormalizedValue(double value)
{
  // NaN is ignored and the old value kept; anything else is clamped to 0..1 before the store.
  if (std::isnan(value))
    return;
  mValue.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
}

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
  // The controller is stored before EffectInit runs, so EffectInit can already reach it.
  mController.store(controller, std::memory_order_release);
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  mController.store(nullptr, std::memory_order_release);
  return AAX_SUCCESS;
}

AAX_IAutomationDelegate* AAX_CEffectParameters::AutomationDelegate() const
{
  AAX_IController* controller = Controller();
  return controller ? controller->GetAutomationDelegate() : nullptr;
}

AAX_CParameter* AAX_CEffectParameters::AddParameter(std::unique_ptr<AAX_CParameter> parameter)
{
  mParameters.push_back(std::move(parameter));
  // The list owns each parameter; the returned raw pointer stays valid until ClearParameters or
  // destruction, even when the vector grows.
  return mParameters.back().get();
}

void AAX_CEffectParameters::ClearParameters() { mParameters.clear(); }

AAX_CParameter* AAX_CEffectParameters::GetParameterByID(AAX_CParamID id) const
{
  if (!id)
    return nullptr;
  // Linear search by string comparison of identifiers; when two parameters share an ID, the first
  // one wins.
  for (const auto& parameter : mParameters)
  {
    if (std::strcmp(parameter->Identifier(), id) == 0)
      return parameter.get();
  }
  return nullptr;
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* numParameters) const
{
  if (!numParameters)
    return AAX_ERROR_NULL_OBJECT;
  *numParameters = static_cast<int32_t>(mParameters.size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetMasterBypassParameter(AAX_IString* id) const
{
  if (!id)
    return AAX_ERROR_NULL_OBJECT;
  id->Set(cDefaultMasterBypassID);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, AAX_IString* id) const
{
  if (!id)
    return AAX_ERROR_NULL_OBJECT;
  if (index < 0 || index >= static_cast<int32_t>(mParameters.size()))
    return AAX_ERROR_INVALID_PARAMETER_ID;
  id->Set(mParameters[static_cast<size_t>(index)]->Identifier());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex(AAX_CParamID id, int32_t* index) const
{
  if (!index)
    return AAX_ERROR_NULL_OBJECT;
  // A null id skips the search and, like an unknown id, sets the index to -1.
  for (size_t i = 0; id && i < mParameters.size(); ++i)
  {
    if (std::strcmp(mParameters[i]->Identifier(), id) == 0)
    {
      *index = static_cast<int32_t>(i);
      return AAX_SUCCESS;
    }
  }
  *index = -1;
  return AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, AAX_IString* name) const
{
  if (!name)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* parameter = GetParameterByID(id);
  if (!parameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  name->Set(parameter->Name());
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
  if (!value)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* parameter = GetParameterByID(id);
  if (!parameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = parameter->GetNormalizedValue();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
  if (!value)
    return AAX_ERROR_NULL_OBJECT;
  const AAX_CParameter* parameter = GetParameterByID(id);
  if (!parameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  *value = parameter->GetNormalizedDefault();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
  AAX_CParameter* parameter = GetParameterByID(id);
  if (!parameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // Unknown IDs fail before NaN is checked; NaN is then accepted without changing anything.
  if (std::isnan(value))
    return AAX_SUCCESS;
  value = std::clamp(value, 0.0, 1.0);
  // With an automation delegate the clamped value is only posted as a request and the parameter is
  // not changed here; without one it is set at once.
  if (AAX_IAutomationDelegate* automation = AutomationDelegate())
    return automation->PostSetValueRequest(parameter->Identifier(), value);
  parameter->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
  AAX_CParameter* parameter = GetParameterByID(id);
  if (!parameter)
    return AAX_ERROR_INVALID_PARAMETER_ID;
  // This path writes straight to the parameter, with no automation request; SetNormalizedValue
  // still drops NaN and clamps.
  parameter->SetNormalizedValue(value);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* numChunks) const
{
  if (!numChunks)
    return AAX_ERROR_NULL_OBJECT;
  *numChunks = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID* chunkID) const
{
  if (chunkID)
    *chunkID = 0;
  return AAX_ERROR_INVALID_CHUNK_INDEX;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t* size) const
{
  if (size)
    *size = 0;
  return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*) { return AAX_ERROR_INVALID_CHUNK_ID; }

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean* isEqual) const
{
  if (!isEqual)
    return AAX_ERROR_NULL_OBJECT;
  *isEqual = 1;
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges(int32_t* numChanges) const
{
  if (!numChanges)
    return AAX_ERROR_NULL_OBJECT;
  *numChanges = mNumPlugInChanges.load(std::memory_order_relaxed);
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, uint32_t dataSize) const
{
  if (!data)
    return AAX_ERROR_NULL_OBJECT;
  // Zeroes exactly dataSize bytes whatever the field index.
  std::memset(data, 0, dataSize);
  return AAX_SUCCESS;
}
