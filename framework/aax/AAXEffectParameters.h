// Our AAX interface layer: the interfaces of an effect instance's parameters object, its controller and
// automation delegate, and the chunk record of its state.
#pragma once

#include "AAXBase.h"

enum AAX_EUpdateSource : int32_t
{
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
};

inline constexpr acfIID IID_AAX_IACFEffectParameters = {
  0x570206f3, 0xeb21, 0x4cd3, {0x8f, 0xea, 0xc6, 0x68, 0xe6, 0xc7, 0xd1, 0xfe}};

/** One chunk of plug-in state: fSize bytes in fData, an area of fDataCapacity bytes that the host owns. */
struct AAX_SPlugInChunk
{
  int32_t fSize = 0;
  int32_t fVersion = 0;
  AAX_CTypeID fManufacturerID = 0;
  AAX_CTypeID fProductID = 0;
  AAX_CTypeID fPlugInID = 0;
  AAX_CTypeID fChunkID = 0;
  unsigned char fName[32] = {};
  uint32_t fDataCapacity = 0;
  unsigned char* fData = nullptr;
};


/** Where the plug-in's own parameter edits go: the host answers a set request with UpdateParameterNormalizedValue
 *  on one of its threads. */
class AAX_IAutomationDelegate
{
public:
  virtual AAX_Result PostSetValueRequest(AAX_CParamID id, double normalizedValue) = 0;
  virtual AAX_Result PostTouchRequest(AAX_CParamID id) = 0;
  virtual AAX_Result PostReleaseRequest(AAX_CParamID id) = 0;

protected:
  ~AAX_IAutomationDelegate() = default;
};

/** The host's controller of one effect instance, handed over at Initialize and valid until Uninitialize. */
class AAX_IController
{
public:
  virtual AAX_Result GetSampleRate(double* sampleRate) const = 0;
  virtual AAX_Result GetInputStemFormat(int32_t* stemFormat) const = 0;
  virtual AAX_Result GetOutputStemFormat(int32_t* stemFormat) const = 0;
  /** Any thread, the audio thread included. */
  virtual AAX_Result SetSignalLatency(int32_t samples) = 0;
  /** Null when the host takes no edits from the plug-in. */
  virtual AAX_IAutomationDelegate* GetAutomationDelegate() = 0;

protected:
  ~AAX_IController() = default;
};


/** The interface through which the host drives the object made by the create procedure with ID 0. Every call
 *  comes on a host thread other than the audio thread; the audio thread enters only the render procedure. */
class AAX_IACFEffectParameters : public IACFUnknown
{
public:
  virtual AAX_Result Initialize(AAX_IController* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;

  virtual AAX_Result GetNumberOfParameters(int32_t* numParameters) const = 0;
  virtual AAX_Result GetMasterBypassParameter(AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterIDFromIndex(int32_t index, AAX_IString* id) const = 0;
  virtual AAX_Result GetParameterIndex(AAX_CParamID id, int32_t* index) const = 0;
  virtual AAX_Result GetParameterName(AAX_CParamID id, AAX_IString* name) const = 0;
  virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
  virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const = 0;
  /** The plug-in's own edit: through the automation delegate when there is one, else stored at once. */
  virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
  /** The host's update, on one of its threads (never the audio thread). */
  virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) = 0;

  virtual AAX_Result GetNumberOfChunks(int32_t* numChunks) const = 0;
  virtual AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const = 0;
  virtual AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const = 0;
  virtual AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const = 0;
  virtual AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) = 0;
  virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const = 0;
  /** Grows whenever the plug-in's state changed other than through the host's own updates. */
  virtual AAX_Result GetNumberOfChanges(int32_t* numChanges) const = 0;

  /** Fills a private-data field of the render context before the host's first render call. */
  virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t dataSize) const = 0;

protected:
  ~AAX_IACFEffectParameters() = default;
};

/** AAX_IACFEffectParameters with its reference counting. */
class AAX_IEffectParameters : public AAX_IACFEffectParameters, public CACFUnknown
{
public:
  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override;
  acfUInt32 ACFMETHODCALLTYPE AddRef() override;
  acfUInt32 ACFMETHODCALLTYPE Release() override;
  ACFRESULT InternalQueryInterface(const acfIID& iid, void** ppOut) override;
};
