/*
 * Maps dlopen, dlsym, dlclose and dlerror onto LoadLibraryA, GetProcAddress and FreeLibrary,
 * ignoring the flags. A failure records the Windows error code and its system message in a
 * per-thread buffer; dlerror returns that text once and then null until the next failure.
 */
#pragma once

// The few dl* calls the module tests and the host make, over the Windows loader, for their Windows build.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>

#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_LOCAL 0x0

namespace tarvelo_dlfcn
{
// With take false, the last error is formatted and marked pending; with take true, it is returned
// only if pending, and pending is cleared.
inline char* lastError(bool take)
{
  static thread_local char text[512];
  static thread_local bool pending = false;
  if (!take)
  {
    const DWORD code = GetLastError();
    // The numeric code comes first, and FormatMessageA writes the system text into the space that
    // remains after it.
    int n = std::snprintf(text, sizeof text, "error %lu: ", static_cast<unsigned long>(code));
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text + n,
                   static_cast<DWORD>(sizeof text - static_cast<size_t>(n)), nullptr);
    pending = true;
    return text;
  }
  if (!pending)
    return nullptr;
  pending = false;
  return text;
}
} // namespace tarvelo_dlfcn

inline void* dlopen(const char* path, int /*flags*/)
{
  // A null path gives the running executable's own module, as dlopen(NULL) names the main program.
  HMODULE module = path ? LoadLibraryA(path) : GetModuleHandleA(nullptr);
  if (!module)
    tarvelo_dlfcn::lastError(false);
  return module;
}

inline void* dlsym(void* handle, const char* name)
{
  FARPROC proc = GetProcAddress(static_cast<HMODULE>(handle), name);
  if (!proc)
    tarvelo_dlfcn::lastError(false);
  return reinterpret_cast<void*>(proc);
}

inline int dlclose(void* handle)
{
  // FreeLibrary returns nonzero on success, which becomes dlclose's 0.
  if (FreeLibrary(static_cast<HMODULE>(handle)))
    return 0;
  tarvelo_dlfcn::lastError(false);
  return -1;
}

inline char* dlerror() { return tarvelo_dlfcn::lastError(true); }
