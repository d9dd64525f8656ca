// Our AAX interface layer: the parameter classes, one host parameter and the effect-parameters base.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "AAXEffectParameters.h"
#include "AAXResults.h"

/** The ID under which the effect-parameters base registers its master bypass. */
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";

/** One host parameter: its ID, name and normalised value (0 to 1). */
class AAX_CParameter
{
public:
  AAX_CParameter(const char* id, const char* name, double defaultNormalized);
  AAX_CParameter(const AAX_CParameter&) = delete;
  AAX_CParameter& operator=(const AAX_CParameter&) = delete;

  const char* Identifier() const { return mID.c_str(); }
  const char* Name() const { return mName.c_str(); }
  double GetNormalizedDefault() const { return mDefault; }
  double GetNormalizedValue() const { return mValue.load(std::memory_order_relaxed); }
  /** Limited to 0 to 1; a NaN is ignored. Any thread. */
  void SetNormalizedValue(double value);

private:
  std::string mID;
  std::string mName;
  double mDefault;
  std::atomic<double> mValue;
};

/** The effect-parameters base: the host parameters, the controller, the change count and the chunk defaults
 *  (one chunk, which this base does not know). */
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
  AAX_CEffectParameters();
  ~AAX_CEffectParameters() override;

  AAX_Result Initialize(AAX_IController* controller) override;
  AAX_Result Uninitialize() override;

  AAX_Result GetNumberOfParameters(int32_t* numParameters) const override;
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;
  AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const override;
  AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const override;
  AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const override;
  AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const override;
  AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) override;
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;

  AAX_Result GetNumberOfChunks(int32_t* numChunks) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;
  AAX_Result GetNumberOfChanges(int32_t* numChanges) const override;

  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t dataSize) const override;

protected:
  /** After Initialize has stored the controller: register the parameters, read the host's set-up. */
  virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

  AAX_IController* Controller() const { return mController.load(std::memory_order_acquire); }
  AAX_IAutomationDelegate* AutomationDelegate() const;

  /** Parameters are added and cleared only while the host waits for Initialize. */
  AAX_CParameter* AddParameter(std::unique_ptr<AAX_CParameter> parameter);
  void ClearParameters();
  AAX_CParameter* GetParameterByID(AAX_CParamID id) const;

  void IncrementChangeCount() { mNumPlugInChanges.fetch_add(1, std::memory_order_relaxed); }

private:
  std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
  std::atomic<AAX_IController*> mController{nullptr};
  std::atomic<int32_t> mNumPlugInChanges{0};
};
