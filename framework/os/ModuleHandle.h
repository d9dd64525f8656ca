#pragma once

#include <atomic>

namespace iplug
{
namespace detail
{
inline std::atomic<void*> gModuleHandle{nullptr};
}

/** The loaded module's handle (Windows: its HINSTANCE; Linux: the handle the host's loader passes to the module
 *  entry), recorded when the module is loaded; null in a program that links the plug-in statically. */
inline void* ModuleHandle() { return detail::gModuleHandle.load(std::memory_order_acquire); }
inline void SetModuleHandle(void* handle) { detail::gModuleHandle.store(handle, std::memory_order_release); }

/** The handle of the loaded module that holds `address`: its load address, which is what a Windows module
 *  handle is; null when the address lies in no module. Unlike ModuleHandle() it needs no recording, so it also
 *  names the module of the calling code before the host has called any entry. */
void* ModuleHandleContaining(const void* address);

} // namespace iplug
