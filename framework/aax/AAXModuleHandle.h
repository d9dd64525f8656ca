#pragma once

namespace iplug
{
/** The handle of the loaded module that holds `address`: its load address, which is what a Windows module
 *  handle is; null when the address lies in no module. */
void* ModuleHandleContaining(const void* address);

} // namespace iplug
