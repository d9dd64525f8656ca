// Loading a VST3 module on Windows: the bundle's Contents/x86_64-win/Name.vst3, a DLL entered with InitDll
// (when it exports one) before anything else is asked of it, and left with ExitDll before it is unloaded.

#include "Module.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "HostError.h"

namespace vst3host
{
using namespace Steinberg;

namespace
{
constexpr const char* kArchitecture = "x86_64-win";

std::filesystem::path pathOf(const std::string& utf8) { return std::filesystem::u8path(utf8); }

bool isDirectory(const std::string& path)
{
  std::error_code ec;
  return std::filesystem::is_directory(pathOf(path), ec);
}

bool exists(const std::string& path)
{
  std::error_code ec;
  return std::filesystem::exists(pathOf(path), ec);
}

std::string lastError()
{
  const DWORD code = GetLastError();
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                 nullptr);
  std::string message = text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                              message.back() == '.'))
    message.pop_back();
  if (message.empty())
    message = "error " + std::to_string(code);
  return message;
}

template <typename F>
F procOf(void* module, const char* name)
{
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name)));
}
} // namespace

std::string Module::libraryInBundle(const std::string& path)
{
  if (!isDirectory(path))
    return path;
  std::string bundle = path;
  while (bundle.size() > 1 && (bundle.back() == '/' || bundle.back() == '\\'))
    bundle.pop_back();
  std::string name = bundle.substr(bundle.find_last_of("/\\") + 1);
  if (const auto dot = name.rfind(".vst3"); dot != std::string::npos && dot + 5 == name.size())
    name.erase(dot);
  return bundle + "/Contents/" + kArchitecture + "/" + name + ".vst3";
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
  module->mHandle = LoadLibraryW(pathOf(library).make_preferred().wstring().c_str());
  if (!module->mHandle)
    throw Error("cannot load '" + library + "': " + lastError());

  // InitDll is optional on Windows; a module that has one is entered before anything else is asked of it.
  auto initDll = procOf<bool (*)()>(module->mHandle, "InitDll");
  module->mGetFactory = procOf<GetFactoryFunc>(module->mHandle, "GetPluginFactory");
  if (!module->mGetFactory)
    throw Error("'" + library + "' is not a VST3 module: it exports no GetPluginFactory");
  if (initDll && !initDll())
    throw Error("'" + library + "' refused to load: its InitDll failed");
  module->mModuleExit = procOf<ModuleExitFunc>(module->mHandle, "ExitDll");
  return module;
}

Module::~Module()
{
  if (mModuleExit && mGetFactory)
    mModuleExit();
  if (mHandle)
    FreeLibrary(static_cast<HMODULE>(mHandle));
}

Ref<IPluginFactory> Module::factory() const { return Ref<IPluginFactory>::adopt(callGetPluginFactory()); }

IPluginFactory* Module::callGetPluginFactory() const { return mGetFactory ? mGetFactory() : nullptr; }

} // namespace vst3host
