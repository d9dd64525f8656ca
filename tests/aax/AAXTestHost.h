/*
 * Implements, on the test side, the host objects an AAX module talks to while it describes itself
 * and while an effect runs. RecordingCollection creates RecordingDescriptors, which create
 * RecordingComponents, which in turn create RecordingProperties; each level owns what it creates
 * through unique_ptr. Descriptors write into the collection's call log, and all of them answer
 * from the collection's Failures map by reference, so the collection must outlive them. TestHost
 * hands out the collection and services on query, TestController answers an effect's questions
 * from fields the test sets, and ChunkRecord gives a chunk record storage of its own.
 */
#pragma once

// A recording AAX host of our own: the collection, descriptors and property maps note every call, the host
// services note every report, and a controller answers the effect's questions.

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AAX.h"

namespace aaxtest
{
/** Results that named calls answer with instead of success ("AddCategory", "AddAudioIn", ...). */
using Failures = std::map<std::string, AAX_Result>;

// Looks the call up by its exact name; a name not entered gives AAX_SUCCESS, so an empty map makes
// every call succeed.
inline AAX_Result Answer(const Failures& failures, const char* call)
{
  const auto it = failures.find(call);
  return it == failures.end() ? AAX_SUCCESS : it->second;
}

/** A stack object's reference counting: counts, never deletes. */
template <typename Interface>
class Counted : public Interface
{
public:
  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override
  {
    // A null out-pointer fails before anything is written. Otherwise the out-pointer is cleared
    // first, so a failed query leaves null, and a successful one adds a reference because the
    // caller now holds one.
    if (!ppOut)
      return ACF_E_POINTER;
    *ppOut = nullptr;
    if (void* p = Offer(iid))
    {
      *ppOut = p;
      AddRef();
      return ACF_OK;
    }
    return ACF_E_NOINTERFACE;
  }
  acfUInt32 ACFMETHODCALLTYPE AddRef() override { return static_cast<acfUInt32>(++refs); }
  // Release only decrements; the object lives as long as its owner, and refs just lets tests see
  // who still holds a reference.
  acfUInt32 ACFMETHODCALLTYPE Release() override { return static_cast<acfUInt32>(--refs); }

  int refs = 0;

protected:
  // Subclasses widen this to the interfaces they offer, returning the matching base pointer; the
  // base offers only IACFUnknown.
  virtual void* Offer(const acfIID& iid) { return iid == IID_IACFUnknown ? this : nullptr; }
  // Protected, so nothing can delete a derived object through Counted.
  ~Counted() = default;
};

struct Report
{
  std::string file;
  int32_t line;
  std::string note;
  int32_t flags;
};

class RecordingHostServices final : public Counted<AAX_IHostServices>
{
public:
  AAX_Result HandleAssertFailure(const char* file, int32_t line, const char* note, int32_t flags) override
  {
    // A null file or note becomes an empty string, so no std::string is built from null.
    reports.push_back({file ? file : "", line, note ? note : "", flags});
    // With log pointing at the collection's log, a report shows up between the description calls
    // around it.
    if (log)
      log->push_back("Report");
    return AAX_SUCCESS;
  }
  AAX_Result Trace(int32_t, const char* message) override
  {
    traces.emplace_back(message ? message : "");
    return AAX_SUCCESS;
  }

  std::vector<Report> reports;
  std::vector<std::string> traces;
  /** When set, each report is also entered into this call log. */
  std::vector<std::string>* log = nullptr;

protected:
  void* Offer(const acfIID& iid) override
  {
    // Both IIDs yield the AAX_IHostServices base pointer.
    return iid == IID_IACFUnknown || iid == IID_AAX_IHostServices ? static_cast<AAX_IHostServices*>(this) : nullptr;
  }
};

class RecordingProperties final : public AAX_IPropertyMap
{
public:
  explicit RecordingProperties(const Failures& f) : failures(f) {}
  AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override
  {
    // The value is recorded even when a failure is answered, and a repeated property keeps its
    // last value.
    values[property] = value;
    return Answer(failures, "AddProperty");
  }

  std::map<int32_t, AAX_CPropertyValue> values;
  // Refers to the collection's map, so failures entered after construction still take effect.
  const Failures& failures;
};

struct MIDINode
{
  AAX_CFieldIndex field;
  AAX_EMIDINodeType type;
  std::string name;
  uint32_t mask;
};

class RecordingComponent final : public AAX_IComponentDescriptor
{
public:
  explicit RecordingComponent(const Failures& f) : failures(f) {}

  AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return Field(audioIn, field, "AddAudioIn"); }
  AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return Field(audioOut, field, "AddAudioOut"); }
  AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override
  {
    return Field(bufferLength, field, "AddAudioBufferLength");
  }
  AAX_Result AddSideChainIn(AAX_CFieldIndex field) override { return Field(sideChain, field, "AddSideChainIn"); }
  AAX_Result AddAuxOutputStem(AAX_CFieldIndex, int32_t stemFormat, const char* name) override
  {
    auxStems.emplace_back(stemFormat, name ? name : "");
    return Answer(failures, "AddAuxOutputStem");
  }
  AAX_Result AddMeters(AAX_CFieldIndex, const AAX_CTypeID* ids, uint32_t count) override
  {
    // Replaces any earlier meter list; ids must point at count entries.
    meters.assign(ids, ids + count);
    return Answer(failures, "AddMeters");
  }
  AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType type, const char* name, uint32_t mask) override
  {
    midiNodes.push_back({field, type, name ? name : "", mask});
    return Answer(failures, "AddMIDINode");
  }
  AAX_Result AddPrivateData(AAX_CFieldIndex field, int32_t dataSize) override
  {
    privateDataSize = dataSize;
    return Field(privateData, field, "AddPrivateData");
  }
  AAX_IPropertyMap* NewPropertyMap() override
  {
    // A failing NewPropertyMap makes nothing and returns null. Otherwise the map is owned here,
    // and its pointer stays valid as the vector grows because unique_ptr keeps it in place.
    if (Answer(failures, "NewPropertyMap") != AAX_SUCCESS)
      return nullptr;
    propertyMaps.push_back(std::make_unique<RecordingProperties>(failures));
    return propertyMaps.back().get();
  }
  AAX_Result AddProcessProc_Native(AAX_CProcessProc p, AAX_IPropertyMap* properties) override
  {
    proc = p;
    // The map is taken to be one this component made; procProperties is how tests read the process
    // procedure's properties.
    procProperties = static_cast<RecordingProperties*>(properties);
    return Answer(failures, "AddProcessProc_Native");
  }

  // -1 marks a field that was not described; Renderer's .at lookups reject it.
  AAX_CFieldIndex audioIn = -1, audioOut = -1, bufferLength = -1, sideChain = -1, privateData = -1;
  int32_t privateDataSize = 0;
  std::vector<std::pair<int32_t, std::string>> auxStems;
  std::vector<AAX_CTypeID> meters;
  std::vector<MIDINode> midiNodes;
  std::vector<std::unique_ptr<RecordingProperties>> propertyMaps;
  AAX_CProcessProc proc = nullptr;
  RecordingProperties* procProperties = nullptr;
  const Failures& failures;

private:
  // The index is stored before the answer, so a failing call still records where the field went.
  AAX_Result Field(AAX_CFieldIndex& slot, AAX_CFieldIndex field, const char* call)
  {
    slot = field;
    return Answer(failures, call);
  }
};

class RecordingDescriptor final : public AAX_IEffectDescriptor
{
public:
  RecordingDescriptor(std::vector<std::string>& l, const Failures& f) : log(l), failures(f) {}

  AAX_IComponentDescriptor* NewComponentDescriptor() override
  {
    // A failure returns null with nothing made. Components that are made but never added stay in
    // made and are absent from components.
    if (Answer(failures, "NewComponentDescriptor") != AAX_SUCCESS)
      return nullptr;
    made.push_back(std::make_unique<RecordingComponent>(failures));
    return made.back().get();
  }
  AAX_Result AddComponent(AAX_IComponentDescriptor* component) override
  {
    log.push_back("AddComponent");
    // components keeps the order in which they were added, which is the order tests index by.
    components.push_back(static_cast<RecordingComponent*>(component));
    return Answer(failures, "AddComponent");
  }
  AAX_Result AddName(const char* name) override
  {
    log.push_back(std::string("AddName ") + name);
    return Answer(failures, "AddName");
  }
  AAX_Result AddCategory(uint32_t category) override
  {
    log.push_back("AddCategory " + std::to_string(category));
    return Answer(failures, "AddCategory");
  }
  AAX_Result AddProcedure(AAXCreateObjectProc proc, int32_t procID) override
  {
    log.push_back("AddProcedure " + std::to_string(procID));
    // A repeated ID overwrites the earlier procedure.
    procedures[procID] = proc;
    return Answer(failures, "AddProcedure");
  }

  // The collection's log, so descriptor calls interleave with collection calls in one sequence.
  std::vector<std::string>& log;
  const Failures& failures;
  std::vector<std::unique_ptr<RecordingComponent>> made;
  std::vector<RecordingComponent*> components;
  std::map<int32_t, AAXCreateObjectProc> procedures;
};

class RecordingCollection final : public Counted<AAX_ICollection>
{
public:
  AAX_IEffectDescriptor* NewDescriptor() override
  {
    // Logged even when refused, so a test sees the request; with giveDescriptor false the caller
    // gets null.
    log.push_back("NewDescriptor");
    if (!giveDescriptor)
      return nullptr;
    descriptors.push_back(std::make_unique<RecordingDescriptor>(log, failures));
    return descriptors.back().get();
  }
  AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor*) override
  {
    log.push_back(std::string("AddEffect ") + effectID);
    return Answer(failures, "AddEffect");
  }
  AAX_Result SetManufacturerName(const char* name) override
  {
    log.push_back(std::string("SetManufacturerName ") + name);
    return Answer(failures, "SetManufacturerName");
  }
  AAX_Result AddPackageName(const char* name) override
  {
    log.push_back(std::string("AddPackageName ") + name);
    return Answer(failures, "AddPackageName");
  }
  AAX_Result SetPackageVersion(uint32_t version) override
  {
    log.push_back("SetPackageVersion " + std::to_string(version));
    return Answer(failures, "SetPackageVersion");
  }

  /** The one descriptor's recording (null before NewDescriptor). */
  RecordingDescriptor* Descriptor() const { return descriptors.empty() ? nullptr : descriptors.front().get(); }

  std::vector<std::string> log;
  // Owned here and passed by reference to every descriptor, component and property map made below.
  Failures failures;
  bool giveDescriptor = true;
  std::vector<std::unique_ptr<RecordingDescriptor>> descriptors;

protected:
  void* Offer(const acfIID& iid) override
  {
    return iid == IID_IACFUnknown || iid == IID_AAX_ICollection ? static_cast<AAX_ICollection*>(this) : nullptr;
  }
};

/** The host object a module receives at start-up and registration: it offers its collection and services. */
class TestHost final : public IACFUnknown
{
public:
  // The reference is added to the offered object, so querying the collection or services raises
  // their refs, not the host's. An unset collection or services gives ACF_E_NOINTERFACE.
  ACFRESULT ACFMETHODCALLTYPE QueryInterface(const acfIID& iid, void** ppOut) override
  {
    if (!ppOut)
      return ACF_E_POINTER;
    *ppOut = nullptr;
    IACFUnknown* offered = nullptr;
    if (iid == IID_AAX_ICollection && collection)
      offered = static_cast<AAX_ICollection*>(collection);
    else if (iid == IID_AAX_IHostServices && services)
      offered = static_cast<AAX_IHostServices*>(services);
    else if (iid == IID_IACFUnknown)
      offered = this;
    if (!offered)
      return ACF_E_NOINTERFACE;
    offered->AddRef();
    *ppOut = offered;
    return ACF_OK;
  }
  acfUInt32 ACFMETHODCALLTYPE AddRef() override { return static_cast<acfUInt32>(++refs); }
  acfUInt32 ACFMETHODCALLTYPE Release() override { return static_cast<acfUInt32>(--refs); }

  int refs = 0;
  RecordingCollection* collection = nullptr;
  RecordingHostServices* services = nullptr;
};

class RecordingAutomation final : public AAX_IAutomationDelegate
{
public:
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override
  {
    // Value requests are kept as ID and value pairs; touch and release go into one ordered log.
    sets.emplace_back(id, value);
    return AAX_SUCCESS;
  }
  AAX_Result PostTouchRequest(AAX_CParamID id) override
  {
    log.push_back(std::string("touch ") + id);
    return AAX_SUCCESS;
  }
  AAX_Result PostReleaseRequest(AAX_CParamID id) override
  {
    log.push_back(std::string("release ") + id);
    return AAX_SUCCESS;
  }

  std::vector<std::pair<std::string, double>> sets;
  std::vector<std::string> log;
};

class TestController final : public AAX_IController
{
public:
  // Input and output start from the same stem format; tests may change either field afterwards.
  TestController(double rate, int32_t stemFormat) : sampleRate(rate), inputFormat(stemFormat), outputFormat(stemFormat)
  {
  }
  AAX_Result GetSampleRate(double* rate) const override
  {
    *rate = sampleRate;
    return AAX_SUCCESS;
  }
  AAX_Result GetInputStemFormat(int32_t* format) const override
  {
    *format = inputFormat;
    return AAX_SUCCESS;
  }
  AAX_Result GetOutputStemFormat(int32_t* format) const override
  {
    *format = outputFormat;
    return AAX_SUCCESS;
  }
  AAX_Result SetSignalLatency(int32_t samples) override
  {
    // Each latency the effect reports is kept in call order.
    latencies.push_back(samples);
    return AAX_SUCCESS;
  }
  // Null unless a test sets automation.
  AAX_IAutomationDelegate* GetAutomationDelegate() override { return automation; }

  double sampleRate;
  int32_t inputFormat;
  int32_t outputFormat;
  std::vector<int32_t> latencies;
  AAX_IAutomationDelegate* automation = nullptr;
};

inline std::string GetString(const AAX_IACFEffectParameters& effect,
                             AAX_Result (AAX_IACFEffectParameters::*getter)(AAX_CParamID, AAX_IString*) const,
                             const char* id)
{
  AAX_CString text;
  // A failed getter gives "<error>" rather than an empty string, so a failure can't pass for an
  // empty name.
  return (effect.*getter)(id, &text) == AAX_SUCCESS ? text.Get() : "<error>";
}

/** A chunk record with a data area of its own. */
struct ChunkRecord
{
  // The area is zero-filled. A capacity of 0 still allocates one byte, so fData is never null
  // while fDataCapacity stays 0.
  explicit ChunkRecord(uint32_t capacity, AAX_CTypeID chunkID = 0)
  : data(new unsigned char[capacity > 0 ? capacity : 1]())
  {
    record.fDataCapacity = capacity;
    record.fData = data.get();
    record.fChunkID = chunkID;
  }
  std::vector<unsigned char> Bytes() const
  {
    // A negative fSize gives an empty vector.
    return std::vector<unsigned char>(record.fData, record.fData + std::max(record.fSize, 0));
  }
  void Assign(const std::vector<unsigned char>& bytes)
  {
    // Copies at most the capacity; for example, 1500 bytes into a 1024-byte record copies only
    // 1024.
    if (!bytes.empty())
      std::memcpy(record.fData, bytes.data(), std::min<size_t>(bytes.size(), record.fDataCapacity));
    record.fSize = static_cast<int32_t>(bytes.size());
  }

  std::unique_ptr<unsigned char[]> data;
  AAX_SPlugInChunk record;
};

} // namespace aaxtest
