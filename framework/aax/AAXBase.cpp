#include "AAXBase.h"

#include "AAXResults.h"

namespace
{
std::atomic<acfUInt32> gActiveObjects{0};
} // namespace

CACFUnknown::CACFUnknown() { gActiveObjects.fetch_add(1, std::memory_order_relaxed); }

CACFUnknown::~CACFUnknown() { gActiveObjects.fetch_sub(1, std::memory_order_relaxed); }

ACFRESULT CACFUnknown::InternalQueryInterface(const acfIID&, void** ppOut)
{
  if (!ppOut)
    return ACF_E_POINTER;
  *ppOut = nullptr;
  return ACF_E_NOINTERFACE;
}

acfUInt32 CACFUnknown::InternalAddRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

acfUInt32 CACFUnknown::InternalRelease()
{
  // A host that releases more often than it holds references must not bring the count round to a delete.
  acfUInt32 count = mRefCount.load(std::memory_order_relaxed);
  do
  {
    if (count == 0)
      return 0;
  } while (!mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
  if (count == 1)
    delete this;
  return count - 1;
}

acfUInt32 CACFUnknown::GetActiveObjectCount() { return gActiveObjects.load(std::memory_order_acquire); }
