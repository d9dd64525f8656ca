// Our AAX interface layer: calling conventions, the scalar and ID types, the interface every host and module
// object offers (IACFUnknown) with the module's reference counting, and texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#define AAX_CALLBACK __cdecl
#define ACFMETHODCALLTYPE __stdcall
#define ACF_EXPORT __declspec(dllexport)
#else
#define AAX_CALLBACK
#define ACFMETHODCALLTYPE
#define ACF_EXPORT __attribute__((visibility("default")))
#endif

using AAX_Result = int32_t;
using AAX_CTypeID = uint32_t;
using AAX_CBoolean = uint8_t;
using AAX_CFieldIndex = int32_t;
using AAX_CPropertyValue = int32_t;
using AAX_CParamID = const char*;

/** The four-character code of a type-ID field that is not given. */
constexpr AAX_CTypeID AAX_TYPEID_NONE = 0x6E6F6E65; // 'none'

using ACFRESULT = int32_t;
using acfUInt32 = uint32_t;
using acfUInt64 = uint64_t;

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
