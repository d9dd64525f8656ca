#pragma once

#include "AAX.h"
#include "../plugbase/IPluginBase.h"

namespace iplug
{
constexpr int kMaxAdditionalMIDINodes = 15;
constexpr int kMaxAuxOutputStems = 32;

/** The description of one algorithm component, turned into a component by AAX_CIPlugParameters::StaticDescribe.
 *  Texts and lists are borrowed; they must outlive the description. */
struct SetupInfo
{
  bool mGlobalMIDIWanted = false;
  const char* mGlobalMIDIName = "GlobalMIDI";
  uint32_t mGlobalMIDIMask = 0xffff;
  bool mInputMIDIWanted = false;
  const char* mInputMIDIName = "InputMIDI";
  uint32_t mInputMIDIMask = 0xffff;
  int32_t mNumAdditionalInputMIDINodes = 0;
  bool mOutputMIDIWanted = false;
  const char* mOutputMIDIName = "OutputMIDI";
  uint32_t mOutputMIDIMask = 0xffff;
  bool mTransportWanted = false;
  const char* mTransportName = "Transport";
  int32_t mMeterCount = 0;
  const AAX_CTypeID* mMeterIDList = nullptr;
  int32_t mNumAuxOutputStems = 0;
  const char* mAuxStemNames[kMaxAuxOutputStems] = {};
  int32_t mAuxStemFormats[kMaxAuxOutputStems];
  int32_t mHybridInputStemFormat = AAX_eStemFormat_None;
  int32_t mHybridOutputStemFormat = AAX_eStemFormat_None;
  int32_t mMainInputStemFormat = AAX_eStemFormat_Mono;
  int32_t mMainOutputStemFormat = AAX_eStemFormat_Mono;
  bool mProperty151Flag = false;
  bool mBypassAllowed = true;
  bool mSideChainWanted = false;
  AAX_CTypeID mManufacturerCode = AAX_TYPEID_NONE;
  AAX_CTypeID mProductCode = AAX_TYPEID_NONE;
  AAX_CTypeID mNativeTypeID = AAX_TYPEID_NONE;
  AAX_CTypeID mAudioSuiteTypeID = AAX_TYPEID_NONE;
  bool mProperty304Flag = true;
  int32_t mLatencySamples = 0;

  SetupInfo()
  {
    for (int32_t& format : mAuxStemFormats)
      format = AAX_eStemFormat_Mono;
  }
};

class AAX_CIPlugParameters;

struct AAX_SIPlugPrivateData
{
  AAX_CIPlugParameters* mEffectPtr;
};

/** The render context of one instance, as the described fields lay it out: one pointer per field. */
struct AAX_SIPlugRenderInfo
{
  float** mAudioInputs;  // the main channels, then the side-chain channel when one is connected
  float** mAudioOutputs; // the main channels, then the aux output stems
  int32_t* mNumSamples;
  int32_t* mSideChainP;  // index in mAudioInputs of the side-chain channel, 0 while none is connected
  AAX_SIPlugPrivateData* mPrivateData;
  float** mMeters;
  AAX_IMIDINode* mGlobalNode;
  AAX_IMIDINode* mInputNode;
  AAX_IMIDINode* mOutputNode;
  AAX_IMIDINode* mTransportNode;
  AAX_IMIDINode* mAdditionalInputMIDINodes[kMaxAdditionalMIDINodes];
};

/** The effect-parameters object of a plug-in: describes its components, carries its state as the one chunk and
 *  hands render calls to the instance. */
class AAX_CIPlugParameters : public AAX_CEffectParameters
{
public:
  /** `plug` is the plug-in base of the same object, constructed before this base. */
  explicit AAX_CIPlugParameters(IPluginBase& plug);
  ~AAX_CIPlugParameters() override;

  /** Adds one component, rendered by StaticRenderAudio, to `descriptor`. A failing call raises
   *  AAX::Exception::ResultError; a record that breaks its limits is reported as a failed check and clipped. */
  static AAX_Result StaticDescribe(AAX_IEffectDescriptor* descriptor, const SetupInfo& setupInfo);

  /** Audio thread: one render call for every instance context in [inInstancesBegin, inInstancesEnd). */
  static void AAX_CALLBACK StaticRenderAudio(void* const inInstancesBegin[], const void* inInstancesEnd);

  /** Audio thread. */
  virtual void RenderAudio(AAX_SIPlugRenderInfo* ioRenderInfo) = 0;

  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t dataSize) const override;

  // The host's save and load thread (not the audio thread).
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const override;
  AAX_Result GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const override;
  AAX_Result GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const override;
  AAX_Result SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk) override;
  AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const override;

  /** The AAX ID of the parameter at paramIdx: the decimal text of paramIdx + 1. */
  static std::string ParamIDFromIndex(int paramIdx);
  /** The parameter index of an AAX ID made by ParamIDFromIndex, or -1. */
  static int ParamIndexFromID(AAX_CParamID id);

private:
  AAX_CTypeID ChunkID() const { return static_cast<AAX_CTypeID>(mPlug.GetUniqueID()); }

  IPluginBase& mPlug;
};

} // namespace iplug
