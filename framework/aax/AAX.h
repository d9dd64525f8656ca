// Our own small stand-in for the AAX SDK: the records, interfaces and module exports that our AAX glue uses.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#define AAX_CALLBACK __cdecl
#define ACFMETHODCALLTYPE __stdcall
#define ACF_EXPORT __declspec(dllexport)
#else
#define AAX_CALLBACK
#define ACFMETHODCALLTYPE
#define ACF_EXPORT __attribute__((visibility("default")))
#endif
#define ACFAPI extern "C" ACF_EXPORT ACFRESULT ACFMETHODCALLTYPE

#if defined(__FILE_NAME__)
#define AAX_SOURCE_FILE __FILE_NAME__
#else
#define AAX_SOURCE_FILE __FILE__
#endif

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CBoolean = uint8_t;
using AAX_CFieldIndex = int32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CParamID = const char*;

enum AAX_EError : AAX_Result
{
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
};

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

enum AAX_EUpdateSource : int32_t
{
  AAX_eUpdateSource_Unspecified = 0,
  AAX_eUpdateSource_Parameter = 1,
  AAX_eUpdateSource_Chunk = 2,
};

enum AAX_EAssertFlags : int32_t
{
  AAX_eAssertFlags_Default = 0,
  AAX_eAssertFlags_Log = 1,
};

enum AAX_ETracePriorityHost : int32_t
{
  AAX_eTracePriorityHost_Critical = 1,
  AAX_eTracePriorityHost_High = 2,
  AAX_eTracePriorityHost_Normal = 3,
};

/** The four-character code of a type-ID field that is not given. */
constexpr AAX_CTypeID AAX_TYPEID_NONE = 0x6E6F6E65; // 'none'

/** The version that ACFGetSDKVersion reports: major in the upper 32 bits, minor in the lower. */
constexpr uint64_t AAX_SDK_VERSION = (uint64_t{1} << 32) | 0;

/** The ID under which the effect-parameters base registers its master bypass. */
constexpr const char* cDefaultMasterBypassID = "MasterBypassID";

/** A context field's index: its position, counted in pointer-sized slots, within the render context. */
#define AAX_FIELD_INDEX(contextType, member) \
  static_cast<AAX_CFieldIndex>(offsetof(contextType, member) / sizeof(void*))


using ACFRESULT = int32_t;
using acfUInt32 = uint32_t;
using acfUInt64 = uint64_t;

constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_FALSE = 1;
constexpr ACFRESULT ACF_E_NOTIMPL = static_cast<ACFRESULT>(0x80004001u);
constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
constexpr ACFRESULT ACF_E_POINTER = static_cast<ACFRESULT>(0x80004003u);
constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

struct acfUID
{
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  friend bool operator==(const acfUID&, const acfUID&) = default;
};
using acfIID = acfUID;
using acfCLSID = acfUID;

inline constexpr acfIID IID_IACFUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr acfIID IID_AAX_ICollection = {
  0x8b38d8e3, 0x570e, 0x48a6, {0x9d, 0xdb, 0x07, 0x30, 0xeb, 0x1e, 0xdc, 0x5a}};
inline constexpr acfIID IID_AAX_IHostServices = {
  0xe0df7d51, 0x1fd4, 0x4a31, {0xb0, 0x30, 0xcd, 0x21, 0x94, 0x59, 0x42, 0xdf}};
inline constexpr acfIID IID_AAX_IACFEffectParameters = {
  0x570206f3, 0xeb21, 0x4cd3, {0x8f, 0xea, 0xc6, 0x68, 0xe6, 0xc7, 0xd1, 0xfe}};
inline constexpr acfIID IID_AAX_IACFEffectGUI = {
  0x3c8e5b7a, 0x62d4, 0x4f1b, {0xa9, 0x17, 0x5e, 0x0b, 0xd2, 0x44, 0x8c, 0x31}};
inline constexpr acfIID IID_AAX_IViewContainer = {
  0x9b41f0c2, 0x1e7d, 0x4a85, {0xb3, 0x6c, 0x02, 0xf9, 0x7a, 0xe8, 0x15, 0xd6}};

/** The host's and the module's objects: QueryInterface hands out an added reference. */
class IACFUnknown
{
public:
  virtual ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) = 0;
  virtual acfUInt32 ACFMETHODCALLTYPE AddRef() = 0;
  virtual acfUInt32 ACFMETHODCALLTYPE Release() = 0;

protected:
  ~IACFUnknown() = default;
};

class IACFPluginDefinition : public IACFUnknown
{
protected:
  ~IACFPluginDefinition() = default;
};

class IACFComponentDefinition : public IACFUnknown
{
protected:
  ~IACFComponentDefinition() = default;
};

/** Reference counting for the objects the module hands to a host. An object starts with one reference, owned by
 *  whoever created it; the last InternalRelease deletes it through the virtual destructor. */
class CACFUnknown
{
public:
  CACFUnknown();
  CACFUnknown(const CACFUnknown&) = delete;
  CACFUnknown& operator=(const CACFUnknown&) = delete;
  virtual ~CACFUnknown();

  virtual ACFRESULT InternalQueryInterface(const acfIID& iid, void** ppOut);
  acfUInt32 InternalAddRef();
  acfUInt32 InternalRelease();

  /** Objects alive in this module (ACFCanUnloadNow). */
  static acfUInt32 GetActiveObjectCount();

private:
  std::atomic<acfUInt32> mRefCount{1};
};


class AAX_IString
{
public:
  virtual const char* Get() const = 0;
  virtual void Set(const char* text) = 0;

protected:
  ~AAX_IString() = default;
};

class AAX_CString final : public AAX_IString
{
public:
  AAX_CString() = default;
  explicit AAX_CString(const char* text) { Set(text); }
  const char* Get() const override { return mText.c_str(); }
  void Set(const char* text) override { mText = text ? text : ""; }

private:
  std::string mText;
};

/** What the host offers the module from start-up on (ACFStartup): failed-check reports and its log. */
class AAX_IHostServices : public IACFUnknown
{
public:
  virtual AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) = 0;
  virtual AAX_Result Trace(int32_t priority, const char* message) = 0;

protected:
  ~AAX_IHostServices() = default;
};

/** The module's access to the host services it received at start-up; calls without them are dropped. */
class AAX_CHostServices
{
public:
  /** Asks `host` for its services (null: forget them). Start-up and shut-down only. */
  static void Set(IACFUnknown* host);
  static AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags);
  static AAX_Result Trace(int32_t priority, const char* message);
};

/** Reports a failed check to the host and goes on. */
#define AAX_ASSERT(condition)                                                                                 \
  ((condition) ? static_cast<void>(0)                                                                         \
               : static_cast<void>(AAX_CHostServices::HandleAssertFailure(AAX_SOURCE_FILE, __LINE__, #condition, \
                                                                          AAX_eAssertFlags_Log)))

namespace AAX
{
namespace Exception
{
/** A failed SDK call while the module describes itself. */
class ResultError : public std::exception
{
public:
  ResultError(AAX_Result result, const char* function);
  const char* what() const noexcept override { return mWhat.c_str(); }
  AAX_Result Result() const { return mResult; }

private:
  AAX_Result mResult;
  std::string mWhat;
};
} // namespace Exception
} // namespace AAX

/** Raises AAX::Exception::ResultError for a failed call. Description time only, never on the audio thread. */
void AAX_CheckResult(AAX_Result result, const char* function);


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


/** A view size in the host's points, the height first. */
struct AAX_Point
{
  float vert = 0.f;
  float horz = 0.f;
};

enum AAX_EViewContainer_Type : int32_t
{
  AAX_eViewContainer_Type_NULL = 0,
  AAX_eViewContainer_Type_NSView = 1,
  AAX_eViewContainer_Type_UIView = 2,
  AAX_eViewContainer_Type_HWND = 3,
  // No AAX host runs on Linux: an X11 window ID as the native parent is this layer's own.
  AAX_eViewContainer_Type_X11 = 4,
};

/** The host's window that holds the editor, offered (IID_AAX_IViewContainer) by the object the host hands to
 *  AAX_IACFEffectGUI::SetViewContainer. */
class AAX_IViewContainer : public IACFUnknown
{
public:
  virtual int32_t GetType() = 0;
  /** The native parent of GetType()'s kind; null for AAX_eViewContainer_Type_NULL. */
  virtual void* GetPtr() = 0;
  /** The editor asks for a new size of its view. */
  virtual AAX_Result SetViewSize(AAX_Point& size) = 0;

protected:
  ~AAX_IViewContainer() = default;
};

/** The interface through which the host drives the object made by the create procedure with ID 1. Every call
 *  comes on the host's user-interface thread. */
class AAX_IACFEffectGUI : public IACFUnknown
{
public:
  /** `controller` offers the instance's effect parameters under IID_AAX_IACFEffectParameters. */
  virtual AAX_Result Initialize(IACFUnknown* controller) = 0;
  virtual AAX_Result Uninitialize() = 0;
  /** The host's window for the editor; null takes it away. */
  virtual AAX_Result SetViewContainer(IACFUnknown* viewContainer) = 0;
  virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
  /** The host's periodic idle call. */
  virtual AAX_Result TimerWakeup() = 0;
  /** After the host has changed the parameter's value. */
  virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;

protected:
  ~AAX_IACFEffectGUI() = default;
};

/** AAX_IACFEffectGUI with its reference counting. */
class AAX_IEffectGUI : public AAX_IACFEffectGUI, public CACFUnknown
{
public:
  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override;
  acfUInt32 ACFMETHODCALLTYPE AddRef() override;
  acfUInt32 ACFMETHODCALLTYPE Release() override;
  ACFRESULT InternalQueryInterface(const acfIID& iid, void** ppOut) override;
};

/** The effect-GUI base: holds the instance's effect parameters from Initialize to Uninitialize and the host's
 *  view container while the host gives one, and tells the derived class when each comes and goes. */
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
  AAX_CEffectGUI() = default;
  /** Releases what it holds; a derived class has taken its view down in its own destructor. */
  ~AAX_CEffectGUI() override;

  AAX_Result Initialize(IACFUnknown* controller) override;
  AAX_Result Uninitialize() override;
  AAX_Result SetViewContainer(IACFUnknown* viewContainer) override;
  AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
  AAX_Result ParameterUpdated(AAX_CParamID) override { return AAX_SUCCESS; }

protected:
  /** After Initialize has taken the effect parameters. */
  virtual void CreateViewContents() = 0;
  /** After SetViewContainer has taken a container. */
  virtual void CreateViewContainer() = 0;
  /** Before the container goes (another one, none, Uninitialize). */
  virtual void DeleteViewContainer() = 0;

  AAX_IACFEffectParameters* GetEffectParameters() const { return mEffectParameters; }
  AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

private:
  void ReleaseViewContainer();

  AAX_IACFEffectParameters* mEffectParameters = nullptr;
  AAX_IViewContainer* mViewContainer = nullptr;
};

ACFAPI ACFRegisterPlugin(IACFUnknown* pUnkHost, IACFPluginDefinition** ppPluginDefinition);
ACFAPI ACFRegisterComponent(IACFUnknown* pUnkHost, acfUInt32 index, IACFComponentDefinition** ppComponentDefinition);
ACFAPI ACFGetClassFactory(IACFUnknown* pUnkHost, const acfCLSID& clsid, const acfIID& iid, void** ppOut);
ACFAPI ACFCanUnloadNow(IACFUnknown* pUnkHost);
ACFAPI ACFStartup(IACFUnknown* pUnkHost);
ACFAPI ACFShutdown(IACFUnknown* pUnkHost);
ACFAPI ACFGetSDKVersion(acfUInt64* oSDKVersion);
