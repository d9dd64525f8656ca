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

} // namespace vst3host
