// The bundle's Contents/x86_64-win/Name.vst3 is a DLL, entered with InitDll (when it exports one) before anything
// else is asked of it, and left with ExitDll before it is unloaded.

#include <filesystem>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ModulePlatform.h"

namespace vst3host::platform
{
const char* const kBundleArchitecture = "x86_64-win";
const char* const kLibraryExtension = ".vst3";
const char* const kPathSeparators = "/\\";

const ModuleEntries kModuleEntries = {"InitDll", false, false, "ExitDll"};

void* openLibrary(const std::string& path, std::string& error)
{
  // Wide: a path in UTF-8 may hold what the ANSI code page cannot.
  HMODULE library = LoadLibraryW(std::filesystem::u8path(path).make_preferred().wstring().c_str());
  if (!library)
  {
    const DWORD code = GetLastError();
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text,
                   nullptr);
    error = text;
    while (!error.empty() && (error.back() == '\n' || error.back() == '\r' || error.back() == ' ' || error.back() == '.'))
      error.pop_back();
    if (error.empty())
      error = "error " + std::to_string(code);
  }
  return library;
}

void* librarySymbol(void* library, const char* name)
{
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

} // namespace vst3host::platform
