/*
 * Implements the module's VST3 plug-in factory, a reference-counted object that lists the
 * registered classes and creates their instances for the host. acquireCurrent, the last release
 * and the destructor coordinate through gPluginFactory and one process-wide mutex, so a lookup
 * never returns a factory that is being destroyed. Each class keeps its extended record and a
 * UTF-16 copy built once at registration, and the three getClassInfo variants copy from these.
 * mClasses has no lock, so registration belongs before the factory is handed out.
 */
#include "CPluginFactory.h"

#include <mutex>
#include <new>

#include "NoDestructor.h"
#include "VST3Strings.h"

namespace Steinberg
{
std::atomic<IPluginFactory*> gPluginFactory{nullptr};

namespace
{
/** Held while gPluginFactory is looked up or set, and while a release may drop the last reference. */
std::mutex& CurrentFactoryMutex()
{
  // As a function-local static, it is built on first use, so any caller gets it initialised
  // whatever the order of static initialisation.
  static iplug::NoDestructor<std::mutex> mutex;
  return *mutex;
}
} // namespace

CPluginFactory::CPluginFactory(const PFactoryInfo& info) noexcept : mFactoryInfo(info) {}

CPluginFactory::~CPluginFactory()
{
  // The pointer is cleared only if it still points here, so deleting a factory that is not the
  // current one leaves the current one in place.
  IPluginFactory* self = this;
  gPluginFactory.compare_exchange_strong(self, nullptr);
}

IPluginFactory* CPluginFactory::acquireCurrent(CPluginFactory* (*make)())
{
  std::lock_guard<std::mutex> lock(CurrentFactoryMutex());
  // Under the lock the current factory's count is above zero: it reaches zero only under the lock, together
  // with clearing gPluginFactory.
  if (IPluginFactory* current = gPluginFactory.load())
  {
    current->addRef();
    return current;
  }
  // A null make, or a make that returns null, leaves gPluginFactory null, so the next call tries
  // again.
  CPluginFactory* made = make ? make() : nullptr;
  gPluginFactory.store(made);
  return made;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context)
{
  if (!info || !createFunc)
    return false;

  // Zero-initialised, so any field of the UTF-16 record not copied below starts empty.
  ClassEntry entry{};
  entry.info2 = *info;
  entry.createFunc = createFunc;
  entry.context = context;

  PClassInfoW& w = entry.infoW;
  std::memcpy(w.cid, info->cid, sizeof(TUID));
  w.cardinality = info->cardinality;
  std::memcpy(w.category, info->category, sizeof(w.category));
  std::memcpy(w.subCategories, info->subCategories, sizeof(w.subCategories));
  w.classFlags = info->classFlags;
  // The 8-bit fields need not be terminated when they are full; the copies below must be.
  char name[PClassInfo::kNameSize + 1] = {};
  char vendor[PClassInfo2::kVendorSize + 1] = {};
  char version[PClassInfo2::kVersionSize + 1] = {};
  char sdkVersion[PClassInfo2::kVersionSize + 1] = {};
  std::memcpy(name, info->name, sizeof(info->name));
  std::memcpy(vendor, info->vendor, sizeof(info->vendor));
  std::memcpy(version, info->version, sizeof(info->version));
  std::memcpy(sdkVersion, info->sdkVersion, sizeof(info->sdkVersion));
  // Each conversion reads from a copy one byte longer than the field, so a name that fills all
  // kNameSize bytes still ends in a zero.
  utf8ToUtf16(name, w.name, PClassInfo::kNameSize);
  utf8ToUtf16(vendor, w.vendor, PClassInfo2::kVendorSize);
  utf8ToUtf16(version, w.version, PClassInfo2::kVersionSize);
  utf8ToUtf16(sdkVersion, w.sdkVersion, PClassInfo2::kVersionSize);

  try
  {
    // push_back may throw bad_alloc when the vector grows; catching it keeps the exception inside
    // registerClass, and on failure the table stays as it was.
    mClasses.push_back(entry);
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  return true;
}

const CPluginFactory::ClassEntry* CPluginFactory::entryAt(int32 index) const
{
  // Negative or past-the-end indices give null, which the getClassInfo calls turn into
  // kInvalidArgument.
  return index >= 0 && index < static_cast<int32>(mClasses.size()) ? &mClasses[static_cast<size_t>(index)]
                                                                    : nullptr;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  // All four interface IDs return the same pointer, cast to IPluginFactory3, which works because
  // each newer factory interface extends the one before it.
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid.data) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid.data) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid.data) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid.data))
  {
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

// A relaxed increment is enough, because the caller already holds a reference, so the object
// cannot reach zero meanwhile.
uint32 PLUGIN_API CPluginFactory::addRef() { return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 PLUGIN_API CPluginFactory::release()
{
  uint32 remaining = 0;
  {
    std::lock_guard<std::mutex> lock(CurrentFactoryMutex());
    // acq_rel makes every earlier use by other holders visible to the thread that deletes.
    // Counting down under the lock that acquireCurrent takes means no lookup can addRef between
    // the count reaching zero and gPluginFactory being cleared.
    remaining = mRefCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (remaining == 0)
    {
      IPluginFactory* self = this;
      gPluginFactory.compare_exchange_strong(self, nullptr);
    }
  }
  // Deletion happens after unlocking; the destructor's compare-exchange then finds gPluginFactory
  // no longer pointing here.
  if (remaining == 0)
    delete this;
  return remaining;
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
  if (!info)
    return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses() { return static_cast<int32>(mClasses.size()); }

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
  const ClassEntry* entry = entryAt(index);
  if (!entry || !info)
    return kInvalidArgument;
  // The plain record is cut from the extended one, copying only the fields the two share: cid,
  // cardinality, category and name.
  std::memcpy(info->cid, entry->info2.cid, sizeof(TUID));
  info->cardinality = entry->info2.cardinality;
  std::memcpy(info->category, entry->info2.category, sizeof(info->category));
  std::memcpy(info->name, entry->info2.name, sizeof(info->name));
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
  const ClassEntry* entry = entryAt(index);
  if (!entry || !info)
    return kInvalidArgument;
  *info = entry->info2;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
  const ClassEntry* entry = entryAt(index);
  if (!entry || !info)
    return kInvalidArgument;
  *info = entry->infoW;
  return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid)
    return kInvalidArgument;

  for (const ClassEntry& entry : mClasses)
  {
    // The first registered class with a matching cid wins, so a later entry with the same cid is
    // never created.
    if (!FUnknownPrivate::iidEqual(entry.info2.cid, cid))
      continue;

    FUnknown* instance = entry.createFunc(entry.context);
    if (!instance)
      return kNoInterface;
    // The query adds the host's reference; dropping the creation reference leaves the host the only one.
    void* result = nullptr;
    const tresult queried = instance->queryInterface(iid, &result);
    // If the query fails, this release drops the creation reference, the only one, and the
    // instance is destroyed.
    instance->release();
    if (queried != kResultOk || !result)
      return kNoInterface;
    *obj = result;
    return kResultOk;
  }
  // A cid that matches no registered class also returns kNoInterface, with *obj left null.
  return kNoInterface;
}

// The host context is ignored.
tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* /*context*/) { return kNotImplemented; }

} // namespace Steinberg
