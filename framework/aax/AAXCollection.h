// Our AAX interface layer, the describe side: the collection the module describes its effects into, the
// effect and component descriptors with their property maps, and the stem formats and properties they take.
#pragma once

#include <cstddef>

#include "AAXBase.h"

/** Stem formats: the channel count in the low 16 bits, a signed format number in the high 16 bits. */
constexpr int32_t AAX_STEM_FORMAT(int16_t format, uint16_t channels)
{
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(format)) << 16) | channels);
}
constexpr int AAX_STEM_FORMAT_CHANNEL_COUNT(int32_t stemFormat) { return static_cast<int>(stemFormat & 0xFFFF); }

enum AAX_EStemFormat : int32_t
{
  AAX_eStemFormat_Mono = AAX_STEM_FORMAT(0, 1),
  AAX_eStemFormat_Stereo = AAX_STEM_FORMAT(1, 2),
  AAX_eStemFormat_LCR = AAX_STEM_FORMAT(2, 3),
  AAX_eStemFormat_5_0 = AAX_STEM_FORMAT(5, 5),
  AAX_eStemFormat_5_1 = AAX_STEM_FORMAT(6, 6),
  AAX_eStemFormat_7_0_DTS = AAX_STEM_FORMAT(11, 7),
  AAX_eStemFormat_7_1_DTS = AAX_STEM_FORMAT(12, 8),
  AAX_eStemFormat_7_1_2 = AAX_STEM_FORMAT(13, 10),
  AAX_eStemFormat_Ambi_1_ACN = AAX_STEM_FORMAT(14, 4),
  AAX_eStemFormat_Ambi_2_ACN = AAX_STEM_FORMAT(18, 9),
  AAX_eStemFormat_Ambi_3_ACN = AAX_STEM_FORMAT(19, 16),
  AAX_eStemFormat_None = AAX_STEM_FORMAT(-100, 0),
};

/** The component properties that the describe function sets. */
enum AAX_EProperty : int32_t
{
  AAX_eProperty_ManufacturerID = 11,
  AAX_eProperty_ProductID = 12,
  AAX_eProperty_PlugInID_Native = 13,
  AAX_eProperty_PlugInID_AudioSuite = 14,
  AAX_eProperty_InputStemFormat = 51,
  AAX_eProperty_OutputStemFormat = 52,
  AAX_eProperty_LatencyContribution = 56,
  AAX_eProperty_CanBypass = 60,
  AAX_eProperty_HybridOutputStemFormat = 90,
  AAX_eProperty_HybridInputStemFormat = 91,
  AAX_eProperty_SupportsSideChainInput = 116,
  AAX_eProperty_151 = 151,
  AAX_eProperty_304 = 304,
  AAX_eProperty_UsesTransport = 306,
};

enum AAX_EPlugInCategory : uint32_t
{
  AAX_ePlugInCategory_Dynamics = 0x00000002,
};

enum AAX_EProcPtrID : int32_t
{
  AAX_eProcPtrID_Create_EffectParameters = 0,
  AAX_eProcPtrID_Create_EffectGUI = 1,
};

enum AAX_EMIDINodeType : int32_t
{
  AAX_eMIDINodeType_LocalInput = 0,
  AAX_eMIDINodeType_LocalOutput = 1,
  AAX_eMIDINodeType_Global = 2,
  AAX_eMIDINodeType_Transport = 3,
};

/** A context field's index: its position, counted in pointer-sized slots, within the render context. */
#define AAX_FIELD_INDEX(contextType, member) \
  static_cast<AAX_CFieldIndex>(offsetof(contextType, member) / sizeof(void*))

inline constexpr acfIID IID_AAX_ICollection = {
  0x8b38d8e3, 0x570e, 0x48a6, {0x9d, 0xdb, 0x07, 0x30, 0xeb, 0x1e, 0xdc, 0x5a}};

class AAX_IMIDINode;

using AAX_CProcessProc = void(AAX_CALLBACK*)(void* const inInstancesBegin[], const void* inInstancesEnd);
using AAXCreateObjectProc = IACFUnknown*(AAX_CALLBACK*)();

class AAX_IPropertyMap
{
public:
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;

protected:
  ~AAX_IPropertyMap() = default;
};

/** One algorithm component: its context fields and its processing procedure. */
class AAX_IComponentDescriptor
{
public:
  virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
  virtual AAX_Result AddAuxOutputStem(AAX_CFieldIndex field, int32_t stemFormat, const char* name) = 0;
  virtual AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, uint32_t meterCount) = 0;
  virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name,
                                 uint32_t channelMask) = 0;
  /** A field of `dataSize` bytes that the host fills through AAX_IACFEffectParameters::ResetFieldData. */
  virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize) = 0;
  /** A property map owned by this descriptor. */
  virtual AAX_IPropertyMap* NewPropertyMap() = 0;
  virtual AAX_Result AddProcessProc_Native(AAX_CProcessProc proc, AAX_IPropertyMap* properties) = 0;

protected:
  ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor
{
public:
  /** A component descriptor owned by this descriptor, or null. */
  virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
  virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
  virtual AAX_Result AddName(const char* name) = 0;
  virtual AAX_Result AddCategory(uint32_t category) = 0;
  virtual AAX_Result AddProcedure(AAXCreateObjectProc proc, int32_t procID) = 0;

protected:
  ~AAX_IEffectDescriptor() = default;
};

/** What the host is told at registration. The host's object offers it under IID_AAX_ICollection and receives it
 *  back, described, as the plug-in definition. */
class AAX_ICollection : public IACFPluginDefinition
{
public:
  /** An effect descriptor owned by the collection, or null. */
  virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
  virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
  virtual AAX_Result SetManufacturerName(const char* name) = 0;
  virtual AAX_Result AddPackageName(const char* name) = 0;
  virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
  ~AAX_ICollection() = default;
};

/** The module's own description of its effects, called once per registration. */
AAX_Result GetEffectDescriptions(AAX_ICollection* outCollection);

/** The registration entry behind ACFRegisterPlugin. */
ACFRESULT AAXRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
