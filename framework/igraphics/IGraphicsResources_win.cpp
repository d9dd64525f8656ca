// The module's resources on Windows: the resource section of the module that holds the editor, read through
// the module handle. The bytes stay in the loaded image; the table only points at them.

#include "IGraphicsResources.h"

#include <mutex>
#include <string>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "ModuleHandle.h"

namespace iplug
{
namespace igraphics
{
namespace
{
// The types the graphics layer loads; every name of these types is listed.
constexpr const char* kTypes[] = {"PNG", "TTF"};

struct Named
{
  const char* type;
  std::string name;
};

struct ModuleTable
{
  HMODULE module = nullptr;
  bool built = false;
  std::vector<Named> names;
  std::vector<EmbeddedResource> entries;
};

struct EnumContext
{
  const char* type;
  std::vector<Named>* names;
};

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
  auto* ctx = reinterpret_cast<EnumContext*>(param);
  // Resources named by number have no file name to match.
  if (!IS_INTRESOURCE(name))
    ctx->names->push_back({ctx->type, name});
  return TRUE;
}

/** The module whose resources the editor uses: the one recorded at load, else the one holding this code
 *  (the program itself when the graphics layer is linked into it). */
HMODULE ResourceModule()
{
  if (void* recorded = ModuleHandle())
    return static_cast<HMODULE>(recorded);
  return static_cast<HMODULE>(ModuleHandleContaining(reinterpret_cast<const void*>(&ResourceModule)));
}

void Build(ModuleTable& table, HMODULE module)
{
  table = ModuleTable{};
  table.module = module;
  table.built = true;
  for (const char* type : kTypes)
  {
    EnumContext ctx{type, &table.names};
    EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&ctx));
  }
  // The names no longer move: the entries may point at them.
  for (const Named& n : table.names)
  {
    HRSRC info = FindResourceA(module, n.name.c_str(), n.type);
    HGLOBAL loaded = info ? LoadResource(module, info) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data)
      table.entries.push_back({n.type, n.name.c_str(), static_cast<const unsigned char*>(data),
                               static_cast<size_t>(SizeofResource(module, info))});
  }
}
} // namespace

// User-interface thread; the lock keeps two editors opening at once from building the table twice.
const EmbeddedResource* GetModuleResources(int& count)
{
  static std::mutex mutex;
  static ModuleTable table;
  std::lock_guard<std::mutex> lock(mutex);
  const HMODULE module = ResourceModule();
  if (!table.built || table.module != module)
    Build(table, module);
  count = static_cast<int>(table.entries.size());
  return table.entries.empty() ? nullptr : table.entries.data();
}

} // namespace igraphics
} // namespace iplug
