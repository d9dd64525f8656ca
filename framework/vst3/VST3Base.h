#pragma once

// The VST3 binary interface as hosts were compiled against it: fixed-width types, result codes, the calling
// convention, interface identifiers and the root interfaces. Method order and struct layout are the ABI; do not
// reorder anything in these headers.

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// Windows hosts use COM's calling convention and COM's result codes and GUID byte order.
#define PLUGIN_API __stdcall
#define TARVELO_VST3_COM_COMPATIBLE 1
#else
#define PLUGIN_API
#define TARVELO_VST3_COM_COMPATIBLE 0
#endif

#if defined(_WIN32)
#define TARVELO_VST3_EXPORT __declspec(dllexport)
#else
#define TARVELO_VST3_EXPORT __attribute__((visibility("default")))
#endif

namespace Steinberg
{
using int8 = char;
using uint8 = unsigned char;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TSize = int64;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using tresult = int32;
using FIDString = const char8*;
using TUID = int8[16];

#if TARVELO_VST3_COM_COMPATIBLE
enum : int32
{
  kNoInterface = static_cast<int32>(0x80004002L),
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = static_cast<int32>(0x80070057L),
  kNotImplemented = static_cast<int32>(0x80004001L),
  kInternalError = static_cast<int32>(0x80004005L),
  kNotInitialized = static_cast<int32>(0x8000FFFFL),
  kOutOfMemory = static_cast<int32>(0x8007000EL)
};
#else
enum : int32
{
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = kResultOk,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6
};
#endif

/** A 16-byte class or interface identifier made of four 32-bit words. On Windows the bytes follow the GUID
 *  layout (first word little-endian, second word as two little-endian halves, upper half first, the last two
 *  words big-endian); elsewhere all four words are stored big-endian. */
class FUID
{
public:
  constexpr FUID() : data{} {}
  constexpr FUID(uint32 l1, uint32 l2, uint32 l3, uint32 l4) : data{}
  {
#if TARVELO_VST3_COM_COMPATIBLE
    putByte(0, l1);
    putByte(1, l1 >> 8);
    putByte(2, l1 >> 16);
    putByte(3, l1 >> 24);
    putByte(4, l2 >> 16);
    putByte(5, l2 >> 24);
    putByte(6, l2);
    putByte(7, l2 >> 8);
#else
    putBigEndian(0, l1);
    putBigEndian(4, l2);
#endif
    putBigEndian(8, l3);
    putBigEndian(12, l4);
  }

  static FUID fromTUID(const TUID uid)
  {
    FUID result;
    if (uid)
      std::memcpy(result.data, uid, sizeof(TUID));
    return result;
  }

  const TUID& toTUID() const { return data; }
  void toTUID(TUID result) const { std::memcpy(result, data, sizeof(TUID)); }

  bool operator==(const FUID& other) const { return std::memcmp(data, other.data, sizeof(TUID)) == 0; }
  bool operator!=(const FUID& other) const { return !(*this == other); }

  TUID data;

private:
  constexpr void putByte(int idx, uint32 value) { data[idx] = static_cast<int8>(static_cast<uint8>(value & 0xFF)); }
  constexpr void putBigEndian(int idx, uint32 value)
  {
    putByte(idx, value >> 24);
    putByte(idx + 1, value >> 16);
    putByte(idx + 2, value >> 8);
    putByte(idx + 3, value);
  }
};

static_assert(sizeof(FUID) == 16);

namespace FUnknownPrivate
{
inline bool iidEqual(const void* iid1, const void* iid2)
{
  return iid1 && iid2 && std::memcmp(iid1, iid2, sizeof(TUID)) == 0;
}
} // namespace FUnknownPrivate

/** The root of every interface: identity by interface ID, and a reference count. */
class FUnknown
{
public:
  virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 PLUGIN_API addRef() = 0;
  virtual uint32 PLUGIN_API release() = 0;

  static constexpr FUID iid{0x00000000, 0x00000000, 0xC0000000, 0x00000046};
};

/** The life cycle shared by components and controllers. */
class IPluginBase : public FUnknown
{
public:
  virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
  virtual tresult PLUGIN_API terminate() = 0;

  static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};
};

/** A host's byte stream (state save and load). */
class IBStream : public FUnknown
{
public:
  enum IStreamSeekMode
  {
    kIBSeekSet = 0,
    kIBSeekCur,
    kIBSeekEnd
  };

  virtual tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
  virtual tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
  virtual tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result = nullptr) = 0;
  virtual tresult PLUGIN_API tell(int64* pos) = 0;

  static constexpr FUID iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};
};

class IPlugView;

namespace Vst
{
using TChar = char16;
using String128 = TChar[128];
using CString = const char8*;
using ParamID = uint32;
using ParamValue = double;
using UnitID = int32;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;

constexpr ParamID kNoParamId = 0xFFFFFFFF;
constexpr UnitID kRootUnitId = 0;
} // namespace Vst

} // namespace Steinberg
