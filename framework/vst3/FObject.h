#pragma once

#include <atomic>

#include "VST3Base.h"

namespace Steinberg
{
/** Base of reference-counted implementation objects: starts with one reference, deletes itself (through the
 *  virtual destructor, so the whole derived object goes) when the last one is released. Thread-safe. */
class FObject : public FUnknown
{
public:
  FObject() = default;
  FObject(const FObject&) = delete;
  FObject& operator=(const FObject&) = delete;
  virtual ~FObject() = default;

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data))
    {
      addRef();
      *obj = static_cast<FUnknown*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }

  uint32 PLUGIN_API addRef() override { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

  uint32 PLUGIN_API release() override
  {
    const uint32 remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
      delete this;
    return remaining;
  }

private:
  std::atomic<uint32> mRefCount{1};
};

} // namespace Steinberg
