#pragma once

// What loading a VST3 module differs in between the platforms: where a bundle keeps its library, the
// system's library calls and the module's entry and exit.

#include <string>

namespace vst3host::platform
{
/** The bundle's folder for this machine (Contents/<folder>/) and its library's extension. */
extern const char* const kBundleArchitecture;
extern const char* const kLibraryExtension;
/** Characters that end a folder's name in a path. */
extern const char* const kPathSeparators;

/** The entry called before anything else is asked of the module, and the exit called before it is unloaded.
 *  A Linux module must have its entry, which takes the library's handle; a Windows module's is optional. */
struct ModuleEntries
{
  const char* entry;
  bool entryRequired;
  bool entryTakesHandle;
  const char* exit;
};
extern const ModuleEntries kModuleEntries;

/** Null on failure, with the reason in `error`. */
void* openLibrary(const std::string& path, std::string& error);
void* librarySymbol(void* library, const char* name);
void closeLibrary(void* library);

} // namespace vst3host::platform
