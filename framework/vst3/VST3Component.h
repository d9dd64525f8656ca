/*
 * Declares the component side of the binary interface: bus and I/O enumerations, the BusInfo and
 * RoutingInfo records a host has filled in through IComponent, and the IComponent vtable itself.
 * Layout checks pin the records to the sizes hosts expect.
 */
#pragma once

#include <cstddef>

#include "VST3Base.h"

namespace Steinberg
{
namespace Vst
{
enum MediaTypes
{
  kAudio = 0,
  kEvent,
  kNumMediaTypes
};

enum BusDirections
{
  kInput = 0,
  kOutput
};

enum BusTypes
{
  kMain = 0,
  kAux
};

enum IoModes
{
  kSimple = 0,
  kAdvanced,
  kOfflineProcessing
};

struct BusInfo
{
  enum BusFlags
  {
    kDefaultActive = 1 << 0,
    kIsControlVoltage = 1 << 1
  };

  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  // 128 UTF-16 units, so 256 bytes.
  String128 name;
  BusType busType;
  // Bits from BusFlags, ORed together.
  uint32 flags;
};

struct RoutingInfo
{
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

/** The processing side of a plug-in as the host sees it: buses, activation and the saved state. */
class IComponent : public IPluginBase
{
public:
  virtual tresult PLUGIN_API getControllerClassId(TUID classId) = 0;
  virtual tresult PLUGIN_API setIoMode(IoMode mode) = 0;
  virtual int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult PLUGIN_API setActive(TBool state) = 0;
  virtual tresult PLUGIN_API setState(IBStream* state) = 0;
  virtual tresult PLUGIN_API getState(IBStream* state) = 0;

  static constexpr FUID iid{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802};
};

// The three int32 fields take offsets 0 to 11 and the 256-byte name runs from 12 to 268. busType
// and flags follow at 268 and 272, for 276 bytes.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12 && offsetof(RoutingInfo, channel) == 8);

} // namespace Vst
} // namespace Steinberg
