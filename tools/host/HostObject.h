#pragma once

#include <atomic>
#include <tuple>

#include "VST3.h"

namespace vst3host
{
namespace vst = Steinberg::Vst;

/** Reference counting and identity for the host's own objects. They are made with new and hold one reference
 *  from birth; the plug-in may keep further references beyond the host's. */
template <typename... Interfaces>
class HostObject : public Interfaces...
{
public:
  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
  {
    if (!obj)
      return Steinberg::kInvalidArgument;
    *obj = nullptr;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid.data))
      *obj = static_cast<Steinberg::FUnknown*>(static_cast<First*>(this));
    else
      (void)((Steinberg::FUnknownPrivate::iidEqual(iid, Interfaces::iid.data) &&
              (*obj = static_cast<Interfaces*>(this), true)) ||
             ...);
    if (!*obj)
      return queryOther(iid, obj);
    addRef();
    return Steinberg::kResultOk;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return mRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
  Steinberg::uint32 PLUGIN_API release() override
  {
    const Steinberg::uint32 remaining = mRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
      delete this;
    return remaining;
  }

protected:
  virtual ~HostObject() = default;
  /** Interfaces offered by another object (the host context hands out its run loop). */
  virtual Steinberg::tresult queryOther(const Steinberg::TUID /*iid*/, void** /*obj*/)
  {
    return Steinberg::kNoInterface;
  }

private:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<Steinberg::uint32> mRefs{1};
};

} // namespace vst3host
