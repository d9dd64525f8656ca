/*
 * Connects a plug-in base to the AAX effect-parameters interface. StaticDescribe turns a SetupInfo
 * into one component rendered by StaticRenderAudio. When the host resets an instance's
 * private-data field, ResetFieldData stores this object in it, and StaticRenderAudio follows that
 * pointer to RenderAudio. The whole serialized state travels as a single chunk whose ID is the
 * plug-in's unique ID. Parameter IDs are the one-based decimal text of parameter indexes.
 */
#include "AAX_CIPlugParameters.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace iplug
{
namespace
{
/** The plug-in state opens with the editor's width, height and scale (IGEditorDelegate::SerializeEditorState);
 *  whether the state is the active one does not depend on them. */
constexpr int kEditorStateBytes = 2 * static_cast<int>(sizeof(int32_t)) + static_cast<int>(sizeof(float));

/** The bytes of a host's chunk record that may be read: its byte count, but never beyond its data area. */
int ReadableBytes(const AAX_SPlugInChunk& chunk)
{
  // A missing data area or a zero or negative byte count reads as empty, so nothing is copied from
  // it.
  if (!chunk.fData || chunk.fSize <= 0)
    return 0;
  // The smaller of the claimed size and the capacity: a record claiming 100 bytes in a 64-byte
  // area gives 64.
  return static_cast<int>(std::min<int64_t>(chunk.fSize, chunk.fDataCapacity));
}
} // namespace

AAX_CIPlugParameters::AAX_CIPlugParameters(IPluginBase& plug) : mPlug(plug) {}

AAX_CIPlugParameters::~AAX_CIPlugParameters() = default;

// One-based, so index 0 becomes "1" and index 11 becomes "12".
std::string AAX_CIPlugParameters::ParamIDFromIndex(int paramIdx) { return std::to_string(paramIdx + 1); }

int AAX_CIPlugParameters::ParamIndexFromID(AAX_CParamID id)
{
  // Only IDs starting with a digit from 1 to 9 can match, so "0", "012", "-3", a leading space and
  // an empty text all give -1, keeping the mapping one-to-one with ParamIDFromIndex.
  if (!id || id[0] < '1' || id[0] > '9')
    return -1;
  const char* end = id + std::strlen(id);
  int number = 0;
  const auto [ptr, ec] = std::from_chars(id, end, number);
  // Trailing text such as "1a" and numbers too large for an int fail here and give -1; "12" gives
  // 11.
  if (ec != std::errc() || ptr != end)
    return -1;
  return number - 1;
}

AAX_Result AAX_CIPlugParameters::StaticDescribe(AAX_IEffectDescriptor* descriptor, const SetupInfo& setupInfo)
{
  if (!descriptor)
    return AAX_ERROR_NULL_OBJECT;

  // These checks report a broken record; the clamps further down still keep the loops within the
  // fixed-size arrays.
  AAX_ASSERT(setupInfo.mNumAdditionalInputMIDINodes <= kMaxAdditionalMIDINodes);
  AAX_ASSERT(setupInfo.mNumAuxOutputStems <= kMaxAuxOutputStems);
  AAX_ASSERT((AAX_eStemFormat_None != setupInfo.mHybridInputStemFormat) ==
             (AAX_eStemFormat_None != setupInfo.mHybridOutputStemFormat));

  using Info = AAX_SIPlugRenderInfo;
  // Nothing reaches the descriptor until AddComponent at the end, so a failure before it throws
  // and leaves the descriptor without this component.
  AAX_IComponentDescriptor* component = descriptor->NewComponentDescriptor();
  if (!component)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT, "AAX_IEffectDescriptor::NewComponentDescriptor");

  // Each field is named by its position in AAX_SIPlugRenderInfo, the per-instance context layout
  // that StaticRenderAudio receives.
  AAX_CheckResult(component->AddAudioIn(AAX_FIELD_INDEX(Info, mAudioInputs)), "AddAudioIn");
  AAX_CheckResult(component->AddAudioOut(AAX_FIELD_INDEX(Info, mAudioOutputs)), "AddAudioOut");
  AAX_CheckResult(component->AddAudioBufferLength(AAX_FIELD_INDEX(Info, mNumSamples)), "AddAudioBufferLength");
  if (setupInfo.mSideChainWanted)
    AAX_CheckResult(component->AddSideChainIn(AAX_FIELD_INDEX(Info, mSideChainP)), "AddSideChainIn");

  if (setupInfo.mGlobalMIDIWanted)
  {
    AAX_CheckResult(component->AddMIDINode(AAX_FIELD_INDEX(Info, mGlobalNode), AAX_eMIDINodeType_Global,
                                           setupInfo.mGlobalMIDIName, setupInfo.mGlobalMIDIMask),
                    "AddMIDINode");
  }
  if (setupInfo.mInputMIDIWanted)
  {
    AAX_CheckResult(component->AddMIDINode(AAX_FIELD_INDEX(Info, mInputNode), AAX_eMIDINodeType_LocalInput,
                                           setupInfo.mInputMIDIName, setupInfo.mInputMIDIMask),
                    "AddMIDINode");
  }
  // Out-of-range counts are clipped: 20 gives 15 extra nodes, and a negative count gives none.
  const int nAdditionalMIDI = std::clamp<int32_t>(setupInfo.mNumAdditionalInputMIDINodes, 0, kMaxAdditionalMIDINodes);
  for (int i = 0; i < nAdditionalMIDI; ++i)
  {
    // Consecutive field indexes address consecutive slots of mAdditionalInputMIDINodes; every
    // extra node shares the input node's name and mask.
    AAX_CheckResult(component->AddMIDINode(AAX_FIELD_INDEX(Info, mAdditionalInputMIDINodes) + i,
                                           AAX_eMIDINodeType_LocalInput, setupInfo.mInputMIDIName,
                                           setupInfo.mInputMIDIMask),
                    "AddMIDINode");
  }
  if (setupInfo.mOutputMIDIWanted)
  {
    AAX_CheckResult(component->AddMIDINode(AAX_FIELD_INDEX(Info, mOutputNode), AAX_eMIDINodeType_LocalOutput,
                                           setupInfo.mOutputMIDIName, setupInfo.mOutputMIDIMask),
                    "AddMIDINode");
  }
  if (setupInfo.mTransportWanted)
  {
    AAX_CheckResult(component->AddMIDINode(AAX_FIELD_INDEX(Info, mTransportNode), AAX_eMIDINodeType_Transport,
                                           setupInfo.mTransportName, 0xffff),
                    "AddMIDINode");
  }
  if (setupInfo.mMeterCount > 0 && setupInfo.mMeterIDList)
  {
    AAX_CheckResult(component->AddMeters(AAX_FIELD_INDEX(Info, mMeters), setupInfo.mMeterIDList,
                                         static_cast<uint32_t>(setupInfo.mMeterCount)),
                    "AddMeters");
  }
  const int nAuxStems = std::clamp<int32_t>(setupInfo.mNumAuxOutputStems, 0, kMaxAuxOutputStems);
  for (int i = 0; i < nAuxStems; ++i)
  {
    // Aux stems are added on the output field, after the main output channels; stem i takes name i
    // and format i.
    AAX_CheckResult(component->AddAuxOutputStem(AAX_FIELD_INDEX(Info, mAudioOutputs), setupInfo.mAuxStemFormats[i],
                                                setupInfo.mAuxStemNames[i]),
                    "AddAuxOutputStem");
  }
  // Reserves room in each instance context for the back-pointer that ResetFieldData fills in.
  AAX_CheckResult(component->AddPrivateData(AAX_FIELD_INDEX(Info, mPrivateData),
                                            static_cast<int32_t>(sizeof(AAX_SIPlugPrivateData))),
                  "AddPrivateData");

  AAX_IPropertyMap* properties = component->NewPropertyMap();
  if (!properties)
    throw AAX::Exception::ResultError(AAX_ERROR_NULL_OBJECT, "AAX_IComponentDescriptor::NewPropertyMap");
  auto add = [properties](AAX_EProperty property, AAX_CPropertyValue value) {
    AAX_CheckResult(properties->AddProperty(property, value), "AAX_IPropertyMap::AddProperty");
  };
  add(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(setupInfo.mManufacturerCode));
  add(AAX_eProperty_ProductID, static_cast<AAX_CPropertyValue>(setupInfo.mProductCode));
  add(AAX_eProperty_PlugInID_Native, static_cast<AAX_CPropertyValue>(setupInfo.mNativeTypeID));
  if (setupInfo.mAudioSuiteTypeID != AAX_TYPEID_NONE)
    add(AAX_eProperty_PlugInID_AudioSuite, static_cast<AAX_CPropertyValue>(setupInfo.mAudioSuiteTypeID));
  add(AAX_eProperty_InputStemFormat, setupInfo.mMainInputStemFormat);
  add(AAX_eProperty_OutputStemFormat, setupInfo.mMainOutputStemFormat);
  add(AAX_eProperty_CanBypass, setupInfo.mBypassAllowed ? 1 : 0);
  add(AAX_eProperty_LatencyContribution, setupInfo.mLatencySamples);
  if (setupInfo.mHybridInputStemFormat != AAX_eStemFormat_None)
    add(AAX_eProperty_HybridInputStemFormat, setupInfo.mHybridInputStemFormat);
  if (setupInfo.mHybridOutputStemFormat != AAX_eStemFormat_None)
    add(AAX_eProperty_HybridOutputStemFormat, setupInfo.mHybridOutputStemFormat);
  if (setupInfo.mSideChainWanted)
    add(AAX_eProperty_SupportsSideChainInput, 1);
  if (setupInfo.mTransportWanted)
    add(AAX_eProperty_UsesTransport, 1);
  if (setupInfo.mProperty151Flag)
    add(AAX_eProperty_151, 1);
  // Written only when the flag is cleared, and then as 0; a set flag adds nothing.
  if (!setupInfo.mProperty304Flag)
    add(AAX_eProperty_304, 0);

  // The property map is attached together with the process procedure, so every property must be
  // added before this call.
  AAX_CheckResult(component->AddProcessProc_Native(&AAX_CIPlugParameters::StaticRenderAudio, properties),
                  "AddProcessProc_Native");
  AAX_CheckResult(descriptor->AddComponent(component), "AAX_IEffectDescriptor::AddComponent");
  return AAX_SUCCESS;
}

void AAX_CALLBACK AAX_CIPlugParameters::StaticRenderAudio(void* const inInstancesBegin[], const void* inInstancesEnd)
{
  if (!inInstancesBegin)
    return;
  // Walks the host's array of context pointers up to the end pointer, making one RenderAudio call
  // per usable context.
  for (void* const* instance = inInstancesBegin; static_cast<const void*>(instance) < inInstancesEnd; ++instance)
  {
    auto* info = static_cast<AAX_SIPlugRenderInfo*>(*instance);
    // A context the host has not yet given its private data (ResetFieldData) belongs to no instance.
    if (info && info->mPrivateData && info->mPrivateData->mEffectPtr)
      info->mPrivateData->mEffectPtr->RenderAudio(info);
  }
}

AAX_Result AAX_CIPlugParameters::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t dataSize) const
{
  // The base class handles the field first; then, for the private-data field only, this object's
  // address is written into the data so the render procedure can find the instance.
  const AAX_Result result = AAX_CEffectParameters::ResetFieldData(field, data, dataSize);
  if (result == AAX_SUCCESS && field == AAX_FIELD_INDEX(AAX_SIPlugRenderInfo, mPrivateData) &&
      dataSize >= sizeof(AAX_SIPlugPrivateData))
  {
    // const_cast is needed because this override is const, while render calls go to a non-const
    // object.
    static_cast<AAX_SIPlugPrivateData*>(data)->mEffectPtr = const_cast<AAX_CIPlugParameters*>(this);
  }
  return result;
}

AAX_Result AAX_CIPlugParameters::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID)
    return AAX_ERROR_NULL_OBJECT;
  // Only one chunk exists, at index 0; any other index clears the ID and fails.
  if (index != 0)
  {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = ChunkID();
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
  if (!size)
    return AAX_ERROR_NULL_OBJECT;
  if (chunkID != ChunkID())
  {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  // The size comes from serializing the full state now, so it matches what GetChunk writes if
  // nothing changes in between.
  IByteChunk state;
  mPlug.SerializeState(state);
  *size = static_cast<uint32_t>(state.Size());
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
  if (chunkID != ChunkID())
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk)
    return AAX_ERROR_NULL_OBJECT;
  IByteChunk state;
  mPlug.SerializeState(state);
  const int size = state.Size();
  // An empty state needs no data area; a non-empty one must fit the host's capacity, so 300 bytes
  // fail against a capacity of 256.
  if (size > 0 && (!chunk->fData || chunk->fDataCapacity < static_cast<uint32_t>(size)))
    return AAX_ERROR_INCORRECT_CHUNK_SIZE;
  if (size > 0)
    std::memcpy(chunk->fData, state.GetData(), static_cast<size_t>(size));
  chunk->fSize = size;
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
  if (chunkID != ChunkID())
    return AAX_ERROR_INVALID_CHUNK_ID;
  if (!chunk)
    return AAX_ERROR_NULL_OBJECT;

  IByteChunk state;
  // At most the readable bytes are copied, so an empty or missing data area restores from an empty
  // state.
  state.PutBytes(chunk->fData, ReadableBytes(*chunk));
  // A short state is restored as far as it goes; the host learns nothing of it.
  mPlug.UnserializeState(state, 0);
  // Each restored normalized value is pushed into the AAX parameter with the same ID, so the host
  // sees the loaded values before OnRestoreState runs.
  for (int i = 0; i < mPlug.NParams(); ++i)
    SetParameterNormalizedValue(ParamIDFromIndex(i).c_str(), mPlug.GetParam(i)->GetNormalized());
  mPlug.OnRestoreState();
  IncrementChangeCount();
  return AAX_SUCCESS;
}

AAX_Result AAX_CIPlugParameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const
{
  if (!isEqual || !chunk)
    return AAX_ERROR_NULL_OBJECT;
  *isEqual = 1;
  // A chunk with another ID is reported as equal, so it is never flagged as different.
  if (chunk->fChunkID != ChunkID())
    return AAX_SUCCESS;

  const int nParams = mPlug.NParams();
  // The required layout is the editor header followed by one double per parameter: 3 parameters
  // need 12 + 24 = 36 bytes.
  if (ReadableBytes(*chunk) < kEditorStateBytes + nParams * static_cast<int>(sizeof(double)))
  {
    // Too short to hold every parameter: it cannot be the state the plug-in is in.
    *isEqual = 0;
    return AAX_SUCCESS;
  }
  const unsigned char* values = chunk->fData + kEditorStateBytes;
  for (int i = 0; i < nParams; ++i)
  {
    double stored = 0.0;
    std::memcpy(&stored, values + static_cast<size_t>(i) * sizeof(double), sizeof(double));
    // The values are compared as floats against a fixed tolerance, so a stored 0.5 and a current
    // 0.5000001 count as equal.
    const float difference = static_cast<float>(stored) - static_cast<float>(mPlug.GetParam(i)->Value());
    // The negated less-than makes a NaN difference count as a mismatch.
    if (!(std::fabs(difference) < 0.00001))
    {
      *isEqual = 0;
      break;
    }
  }
  return AAX_SUCCESS;
}

} // namespace iplug
