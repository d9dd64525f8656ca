#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostRef.h"
#include "VST3Factory.h"

namespace vst3host
{
/** One class the module's factory lists, in the richest form the factory offers. */
struct ClassInfo
{
  int index = 0;
  Steinberg::TUID cid = {};
  Steinberg::int32 cardinality = 0;
  std::string category;
  std::string name;
  bool extended = false; // the fields below come from IPluginFactory2 or 3
  Steinberg::uint32 classFlags = 0;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
};

/** A loaded VST3 module: the shared library of a bundle, entered with ModuleEntry and left with ModuleExit.
 *  Plug-in objects keep the module they came from alive (see PluginInstance). */
class Module
{
public:
  /** `path` is a bundle folder (Name.vst3, with Contents/<arch>-linux/Name.so inside) or a shared library.
   *  Throws Error with a one-line reason when it does not load. */
  static std::shared_ptr<Module> load(const std::string& path);

  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  /** A new reference to the module's factory: one call of GetPluginFactory. Null when it hands out none. */
  Ref<Steinberg::IPluginFactory> factory() const;
  /** The module's GetPluginFactory, for tests that count references themselves. */
  Steinberg::IPluginFactory* callGetPluginFactory() const;

  const std::string& libraryPath() const { return mLibraryPath; }
  void* handle() const { return mHandle; }

  /** The library inside a bundle folder for this machine; `path` itself when it is not a folder. */
  static std::string libraryInBundle(const std::string& path);

private:
  Module() = default;

  using GetFactoryFunc = Steinberg::IPluginFactory* (*)();
  using ModuleEntryFunc = bool (*)(void*);
  using ModuleExitFunc = bool (*)();

  void* mHandle = nullptr;
  GetFactoryFunc mGetFactory = nullptr;
  ModuleExitFunc mModuleExit = nullptr;
  std::string mLibraryPath;
};

/** The factory's description and classes. */
struct FactoryDescription
{
  Steinberg::PFactoryInfo info = {};
  std::vector<ClassInfo> classes;
};

FactoryDescription describeFactory(Steinberg::IPluginFactory* factory);

/** The first class of category "Audio Module Class". Throws Error when there is none. */
ClassInfo findAudioClass(const FactoryDescription& description);

} // namespace vst3host
