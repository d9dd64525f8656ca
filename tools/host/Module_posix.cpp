#include <dlfcn.h>

#include "ModulePlatform.h"

namespace vst3host::platform
{
#if defined(__x86_64__)
const char* const kBundleArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
const char* const kBundleArchitecture = "aarch64-linux";
#elif defined(__i386__)
const char* const kBundleArchitecture = "i386-linux";
#else
#error "unknown architecture for VST3 bundles"
#endif
const char* const kLibraryExtension = ".so";
const char* const kPathSeparators = "/";

// A Linux module is entered with its handle before anything else is asked of it, and left just before it is
// unloaded.
const ModuleEntries kModuleEntries = {"ModuleEntry", true, true, "ModuleExit"};

void* openLibrary(const std::string& path, std::string& error)
{
  ::dlerror();
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
  {
    const char* text = ::dlerror();
    error = text ? text : "unknown error";
    for (char& c : error)
    {
      if (c == '\n')
        c = ' ';
    }
  }
  return library;
}

void* librarySymbol(void* library, const char* name) { return ::dlsym(library, name); }

void closeLibrary(void* library) { ::dlclose(library); }

} // namespace vst3host::platform
