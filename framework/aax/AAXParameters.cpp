/*
 * Holds an effect's host parameters as owned AAX_CParameter objects, looked up by ID with a linear
 * string compare. It also stores the host's controller atomically between Initialize and
 * Uninitialize. Values stay within 0 to 1. The plug-in's own edits go through the controller's
 * automation delegate when there is one, and the host answers with UpdateParameterNormalizedValue.
 * The chunk calls report one chunk but accept no chunk ID.
 */
#include "AAXParameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A null ID or name becomes an empty string. The default is clamped before the value starts from
// it, so a default of 1.5 gives both a default and a value of 1.0.
AAX_CParameter::AAX_CParameter(const char* id, const char* name, double defaultNormalized)
: mID(id ? id : ""), mName(name ? name : ""), mDefault(std::clamp(defaultNormalized, 0.0, 1.0)), mValue(mDefault)
{
}

void AAX_CParameter::SetNormalizedValue(double value)
{
  // NaN is dropped rather than clamped, because std::clamp would pass a NaN through unchanged;
  // -0.2 is stored as 0.0.
  if (std::isnan(value))
    return;
  mValue.store(std::clamp(value, 0.0, 1.0), std::memory_order_relaxed);
}

AAX_CEffectParameters::AAX_CEffectParameters() = default;
AAX_CEffectParameters::~AAX_CEffectParameters() = default;

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
  // The release store comes before EffectInit, so the derived class can already read the
  // controller through Controller() there.
  mController.store(controller, std::memory_order_release);
  return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
  // From here on AutomationDelegate returns null, so SetParameterNormalizedValue stores values
  // directly.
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
  // The returned pointer is owned by mParameters and stays valid until ClearParameters or
  // destruction.
  mParameters.push_back(std::move(parameter));
  return mParameters.back().get();
}

void AAX_CEffectParameters::ClearParameters() { mParameters.clear(); }

AAX_CParameter* AAX_CEffectParameters::GetParameterByID(AAX_CParamID id) const
{
  if (!id)
    return nullptr;
  // The first match wins, so with duplicate IDs the later parameter is never found; a null ID
  // finds nothing.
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
  // Reports the fixed ID whether or not a parameter with that ID has been added.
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
  // A null ID skips the loop and ends as not found, with the index set to -1.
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
  // A NaN is ignored yet reported as success. With a delegate the clamped value is only posted;
  // the stored value changes when the host calls UpdateParameterNormalizedValue.
  if (std::isnan(value))
    return AAX_SUCCESS;
  value = std::clamp(value, 0.0, 1.0);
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
  // The source is ignored; clamping and NaN handling happen in AAX_CParameter::SetNormalizedValue.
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
  // Zeroes the whole field whatever its index; the host's dataSize sets how many bytes.
  std::memset(data, 0, dataSize);
  return AAX_SUCCESS;
}
