#pragma once

#include <atomic>
#include <vector>

#include "VST3Factory.h"

namespace Steinberg
{
/** The module's plug-in factory: the factory description, the registered classes (kept in their plain, extended
 *  and UTF-16 forms) and their creation functions. Starts with one reference; the last release destroys it. */
class CPluginFactory : public IPluginFactory3
{
public:
  using CreateFunc = FUnknown* (*)(void* context);

  explicit CPluginFactory(const PFactoryInfo& info) noexcept;
  CPluginFactory(const CPluginFactory&) = delete;
  CPluginFactory& operator=(const CPluginFactory&) = delete;
  virtual ~CPluginFactory();

  /** Keeps copies of the description and the creation function. False (nothing registered) for a null
   *  argument or when the class table cannot grow. */
  bool registerClass(const PClassInfo2* info, CreateFunc createFunc, void* context = nullptr);

  /** The module's current factory with one more reference for the caller. When there is none, `make` is called
   *  for a new one, which becomes the current factory and goes to the caller with its first reference; null when
   *  `make` gives null. References may be dropped on any thread meanwhile: the lookup and the last release take
   *  the same lock, so the lookup never finds a factory that its last release is destroying. */
  static IPluginFactory* acquireCurrent(CPluginFactory* (*make)());

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
  uint32 PLUGIN_API addRef() override;
  uint32 PLUGIN_API release() override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override;
  int32 PLUGIN_API countClasses() override;
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override;
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override;
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override;
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override;
  tresult PLUGIN_API setHostContext(FUnknown* context) override;

private:
  struct ClassEntry
  {
    PClassInfo2 info2;
    PClassInfoW infoW;
    CreateFunc createFunc;
    void* context;
  };

  const ClassEntry* entryAt(int32 index) const;

  std::atomic<uint32> mRefCount{1};
  PFactoryInfo mFactoryInfo;
  std::vector<ClassEntry> mClasses;
};

/** The module's current factory: set by acquireCurrent when it makes one, cleared by that factory's last release,
 *  so that the next request after the host's last release makes a new one. */
extern std::atomic<IPluginFactory*> gPluginFactory;

} // namespace Steinberg
