#include "Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

#include "HostError.h"

namespace vst3host
{
using namespace Steinberg;

namespace
{
#if defined(__x86_64__)
constexpr const char* kArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64-linux";
#elif defined(__i386__)
constexpr const char* kArchitecture = "i386-linux";
#else
#error "unknown architecture for VST3 bundles"
#endif

bool isDirectory(const std::string& path)
{
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path)
{
  struct stat st = {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string lastDlError()
{
  const char* text = ::dlerror();
  std::string message = text ? text : "unknown error";
  for (char& c : message)
  {
    if (c == '\n')
      c = ' ';
  }
  return message;
}
} // namespace

std::string Module::libraryInBundle(const std::string& path)
{
  if (!isDirectory(path))
    return path;
  std::string bundle = path;
  while (bundle.size() > 1 && bundle.back() == '/')
    bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of('/') + 1);
  if (const auto dot = name.rfind(".vst3"); dot != std::string::npos && dot + 5 == name.size())
    name.erase(dot);
  return bundle + "/Contents/" + kArchitecture + "/" + name + ".so";
}

std::shared_ptr<Module> Module::load(const std::string& path)
{
  if (!exists(path))
    throw Error("cannot open '" + path + "': no such file or folder");
  const std::string library = libraryInBundle(path);
  if (!exists(library))
    throw Error("'" + path + "' is not a VST3 bundle for this machine: no " + library);

  std::shared_ptr<Module> module(new Module);
  module->mLibraryPath = library;
  ::dlerror();
  module->mHandle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->mHandle)
    throw Error("cannot load '" + library + "': " + lastDlError());

  // A Linux module is entered before anything else is asked of it, and left just before it is unloaded.
  auto moduleEntry = reinterpret_cast<ModuleEntryFunc>(::dlsym(module->mHandle, "ModuleEntry"));
  module->mGetFactory = reinterpret_cast<GetFactoryFunc>(::dlsym(module->mHandle, "GetPluginFactory"));
  if (!moduleEntry)
    throw Error("'" + library + "' is not a VST3 module: it exports no ModuleEntry");
  if (!module->mGetFactory)
    throw Error("'" + library + "' is not a VST3 module: it exports no GetPluginFactory");
  if (!moduleEntry(module->mHandle))
    throw Error("'" + library + "' refused to load: its ModuleEntry failed");
  module->mModuleExit = reinterpret_cast<ModuleExitFunc>(::dlsym(module->mHandle, "ModuleExit"));
  return module;
}

Module::~Module()
{
  if (mModuleExit && mGetFactory)
    mModuleExit();
  if (mHandle)
    ::dlclose(mHandle);
}

Ref<IPluginFactory> Module::factory() const { return Ref<IPluginFactory>::adopt(callGetPluginFactory()); }

IPluginFactory* Module::callGetPluginFactory() const { return mGetFactory ? mGetFactory() : nullptr; }

FactoryDescription describeFactory(IPluginFactory* factory)
{
  FactoryDescription description;
  if (!factory)
    return description;
  factory->getFactoryInfo(&description.info);

  Ref<IPluginFactory2> factory2 = queryInterface<IPluginFactory2>(factory);
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i)
  {
    ClassInfo info;
    info.index = i;
    PClassInfo2 info2 = {};
    if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk)
    {
      std::memcpy(info.cid, info2.cid, sizeof(TUID));
      info.cardinality = info2.cardinality;
      info.category = fieldText(info2.category, PClassInfo::kCategorySize);
      info.name = fieldText(info2.name, PClassInfo::kNameSize);
      info.extended = true;
      info.classFlags = info2.classFlags;
      info.subCategories = fieldText(info2.subCategories, PClassInfo2::kSubCategoriesSize);
      info.vendor = fieldText(info2.vendor, PClassInfo2::kVendorSize);
      info.version = fieldText(info2.version, PClassInfo2::kVersionSize);
      info.sdkVersion = fieldText(info2.sdkVersion, PClassInfo2::kVersionSize);
    }
    else
    {
      PClassInfo info1 = {};
      if (factory->getClassInfo(i, &info1) != kResultOk)
        continue;
      std::memcpy(info.cid, info1.cid, sizeof(TUID));
      info.cardinality = info1.cardinality;
      info.category = fieldText(info1.category, PClassInfo::kCategorySize);
      info.name = fieldText(info1.name, PClassInfo::kNameSize);
    }
    description.classes.push_back(info);
  }
  return description;
}

ClassInfo findAudioClass(const FactoryDescription& description)
{
  for (const ClassInfo& info : description.classes)
  {
    if (info.category == Vst::kVstAudioEffectClass)
      return info;
  }
  throw Error("the module lists no audio effect (no class of category \"" +
              std::string(Vst::kVstAudioEffectClass) + "\")");
}

} // namespace vst3host
