/*
 * Loads a VST3 module. It resolves a bundle folder to this machine's shared library, opens it
 * through the platform layer, looks up the entry, GetPluginFactory and exit symbols, and calls the
 * entry before returning. Each failure is thrown as Error with a one-line reason. The destructor
 * calls the exit only for a module whose load completed, then closes the library.
 */
#include "Module.h"

#include <filesystem>
#include <system_error>

#include "HostError.h"
#include "ModulePlatform.h"

namespace vst3host
{
using namespace Steinberg;

namespace
{
std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

bool isDirectory(const std::string& path)
{
  std::error_code ec;
  // With the error_code overload, a path that cannot be examined counts as no folder instead of
  // throwing.
  return std::filesystem::is_directory(pathOf(path), ec);
}

bool exists(const std::string& path)
{
  std::error_code ec;
  return std::filesystem::exists(pathOf(path), ec);
}

template <typename F>
F symbolOf(void* library, const char* name)
{
  return reinterpret_cast<F>(platform::librarySymbol(library, name));
}
} // namespace

std::string Module::libraryInBundle(const std::string& path)
{
  if (!isDirectory(path))
    return path;
  std::string bundle = path;
  // Trailing separators are dropped, so "Gain.vst3/" still names the folder. size > 1 keeps a lone
  // root.
  while (bundle.size() > 1 && bundle.find_last_of(platform::kPathSeparators) == bundle.size() - 1)
    bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of(platform::kPathSeparators) + 1);
  // The suffix comes off only at the very end: "Gain.vst3" leads to bundle + "/Contents/" +
  // architecture + "/Gain" + extension.
  if (const auto dot = name.rfind(".vst3"); dot != std::string::npos && dot + 5 == name.size())
    name.erase(dot);
  return bundle + "/Contents/" + platform::kBundleArchitecture + "/" + name + platform::kLibraryExtension;
}

std::shared_ptr<Module> Module::load(const std::string& path)
{
  if (!exists(path))
    throw Error("cannot open '" + path + "': no such file or folder");
  const std::string library = libraryInBundle(path);
  if (!exists(library))
    throw Error("'" + path + "' is not a VST3 bundle for this machine: no " + library);

  // The private constructor rules out make_shared. If a later step throws, this pointer closes the
  // library on the way out.
  std::shared_ptr<Module> module(new Module);
  module->mLibraryPath = library;
  std::string error;
  module->mHandle = platform::openLibrary(library, error);
  if (!module->mHandle)
    throw Error("cannot load '" + library + "': " + error);

  const platform::ModuleEntries& entries = platform::kModuleEntries;
  void* entry = platform::librarySymbol(module->mHandle, entries.entry);
  module->mGetFactory = symbolOf<GetFactoryFunc>(module->mHandle, "GetPluginFactory");
  if (!entry && entries.entryRequired)
    throw Error("'" + library + "' is not a VST3 module: it exports no " + entries.entry);
  if (!module->mGetFactory)
    throw Error("'" + library + "' is not a VST3 module: it exports no GetPluginFactory");
  // The entry runs only after both required symbols are found, and its signature is chosen by the
  // platform.
  if (entry)
  {
    const bool entered = entries.entryTakesHandle ? reinterpret_cast<ModuleEntryFunc>(entry)(module->mHandle)
                                                  : reinterpret_cast<bool (*)()>(entry)();
    if (!entered)
      throw Error("'" + library + "' refused to load: its " + entries.entry + " failed");
  }
  // The exit is looked up last, so a module that threw during loading is closed without its exit
  // being called.
  module->mModuleExit = symbolOf<ModuleExitFunc>(module->mHandle, entries.exit);
  return module;
}

Module::~Module()
{
  if (mModuleExit && mGetFactory)
    mModuleExit();
  if (mHandle)
    platform::closeLibrary(mHandle);
}

Ref<IPluginFactory> Module::factory() const { return Ref<IPluginFactory>::adopt(callGetPluginFactory()); }

IPluginFactory* Module::callGetPluginFactory() const { return mGetFactory ? mGetFactory() : nullptr; }

} // namespace vst3host
