/*
 * Declares what a module's factory reports and creates: the vendor record, three generations of
 * class records, and the factory interfaces that return them. Each IPluginFactory version derives
 * from the one before it and adds a way to read class records, so a host can query the newest
 * version and fall back. The class records differ in length and in whether user-visible texts are
 * 8-bit or UTF-16, and static_asserts pin each one to the layout hosts expect.
 */
#pragma once

#include <cstddef>

#include "VST3Base.h"

namespace Steinberg
{
/** What the module tells a host about its vendor. */
struct PFactoryInfo
{
  enum FactoryFlags
  {
    kNoFlags = 0,
    kClassesDiscardable = 1 << 0,
    kLicenseCheck = 1 << 1,
    kComponentNonDiscardable = 1 << 3,
    kUnicode = 1 << 4
  };

  enum
  {
    kURLSize = 256,
    kEmailSize = 128,
    kNameSize = 64
  };

  char8 vendor[kNameSize];
  char8 url[kURLSize];
  char8 email[kEmailSize];
  int32 flags;
};

/** A class the factory can make, in its first, plain form. */
struct PClassInfo
{
  enum ClassCardinality
  {
    // The cardinality value for a class that may be instantiated any number of times.
    kManyInstances = 0x7FFFFFFF
  };

  enum
  {
    kCategorySize = 32,
    kNameSize = 64
  };

  TUID cid;
  int32 cardinality;
  char8 category[kCategorySize];
  char8 name[kNameSize];
};

/** The extended class description. */
struct PClassInfo2
{
  enum
  {
    kVendorSize = 64,
    kVersionSize = 64,
    kSubCategoriesSize = 128
  };

  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  char8 name[PClassInfo::kNameSize];
  uint32 classFlags;
  // Pipe-separated categories, as in PlugType::kFxDynamics.
  char8 subCategories[kSubCategoriesSize];
  char8 vendor[kVendorSize];
  char8 version[kVersionSize];
  char8 sdkVersion[kVersionSize];
};

/** The extended class description with its user-visible texts in UTF-16. */
struct PClassInfoW
{
  TUID cid;
  int32 cardinality;
  char8 category[PClassInfo::kCategorySize];
  // char16 doubles the name to 128 bytes, so classFlags moves from 116 in PClassInfo2 to 180 here.
  char16 name[PClassInfo::kNameSize];
  uint32 classFlags;
  char8 subCategories[PClassInfo2::kSubCategoriesSize];
  char16 vendor[PClassInfo2::kVendorSize];
  char16 version[PClassInfo2::kVersionSize];
  char16 sdkVersion[PClassInfo2::kVersionSize];
};

class IPluginFactory : public FUnknown
{
public:
  virtual tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 PLUGIN_API countClasses() = 0;
  virtual tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) = 0;
  // cid and iid each point at a 16-byte identifier; on success *obj receives the requested
  // interface of the new object.
  virtual tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) = 0;

  static constexpr FUID iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};
};

class IPluginFactory2 : public IPluginFactory
{
public:
  virtual tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) = 0;

  static constexpr FUID iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};
};

class IPluginFactory3 : public IPluginFactory2
{
public:
  virtual tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult PLUGIN_API setHostContext(FUnknown* context) = 0;

  static constexpr FUID iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};
};

namespace Vst
{
/** Class flags of an audio component. */
enum ComponentFlags
{
  kDistributable = 1 << 0,
  kSimpleModeSupported = 1 << 1
};

// The category string for audio component classes, written into the category field of the class
// records.
constexpr const char8* kVstAudioEffectClass = "Audio Module Class";
constexpr const char8* kVstVersionString = "VST 3.7.6";

namespace PlugType
{
constexpr const char8* kFx = "Fx";
constexpr const char8* kFxDynamics = "Fx|Dynamics";
} // namespace PlugType
} // namespace Vst

// The records are plain C structs in the ABI: no padding beyond natural alignment.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, url) == 64 &&
              offsetof(PFactoryInfo, email) == 320 && offsetof(PFactoryInfo, flags) == 448);
// cid fills bytes 0 to 15, so cardinality sits at 16, the 32-byte category at 20 and the 64-byte
// name at 52, for 116 bytes.
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, cardinality) == 16 &&
              offsetof(PClassInfo, category) == 20 && offsetof(PClassInfo, name) == 52);
// The first 116 bytes match PClassInfo. subCategories then spans 120 to 248, and each 64-byte
// string follows, ending at 440.
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
// The field order is the same as PClassInfo2, but each UTF-16 field doubles in size. The 128-byte
// vendor, version and sdkVersion start at 312, 440 and 568 and end at 696.
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 && offsetof(PClassInfoW, subCategories) == 184 &&
              offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, version) == 440 &&
              offsetof(PClassInfoW, sdkVersion) == 568);

} // namespace Steinberg
