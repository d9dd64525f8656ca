// The Windows modules loaded the way a Windows host loads them: LoadLibrary, the VST3 entries InitDll and
// ExitDll around the factory, and the resources each module carries in its resource section.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "VST3.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef FindResource

#include "IGraphicsResources.h"

namespace
{
using namespace Steinberg;

using EntryFunc = bool (*)();
using GetFactoryFunc = IPluginFactory*(PLUGIN_API*)();

std::string ReadFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/** The files the editor loads, under the type and name a resource script gives them. */
struct ExpectedResource
{
  const char* type;
  const char* name;
  std::string file;
};

std::vector<ExpectedResource> ExpectedResources()
{
  const std::string dir = TARVELO_RESOURCE_DIR;
  return {{"PNG", "\"BG@2X.PNG\"", dir + "/BG@2x.png"},
          {"PNG", "\"BUTTON@2X.PNG\"", dir + "/BUTTON@2x.png"},
          {"PNG", "\"KNOB@2X.PNG\"", dir + "/KNOB@2x.png"},
          {"PNG", "\"NEEDLE@2X.PNG\"", dir + "/NEEDLE@2x.png"},
          {"TTF", "\"ROBOTO-REGULAR.TTF\"", TARVELO_ROBOTO_TTF}};
}

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR name, LONG_PTR param)
{
  reinterpret_cast<std::vector<std::string>*>(param)->push_back(IS_INTRESOURCE(name) ? "#" : name);
  return TRUE;
}

/** type -> the names the module holds of it, in the module's order. */
std::map<std::string, std::vector<std::string>> ResourceNames(HMODULE module)
{
  std::map<std::string, std::vector<std::string>> names;
  for (const char* type : {"PNG", "TTF"})
    EnumResourceNamesA(module, type, CollectName, reinterpret_cast<LONG_PTR>(&names[type]));
  return names;
}

/** FreeLibrary, which runs the module's static destructors under the loader lock. A module that waits there
 *  for one of its threads never returns, and the process could not even exit: the test ends it. */
void Unload(HMODULE module)
{
  std::promise<void> done;
  std::future<void> unloaded = done.get_future();
  std::thread unloader([&] {
    FreeLibrary(module);
    done.set_value();
  });
  if (unloaded.wait_for(std::chrono::seconds(20)) == std::future_status::ready)
  {
    unloader.join();
    return;
  }
  std::fprintf(stderr, "FAILED: FreeLibrary did not return within 20 s: the module waits for a thread of its own "
                       "while the loader lock is held\n");
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
}

class LoadedModule
{
public:
  explicit LoadedModule(const char* path) : mModule(LoadLibraryA(path)) {}
  ~LoadedModule()
  {
    if (mModule)
      Unload(mModule);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE get() const { return mModule; }
  template <typename F>
  F proc(const char* name) const
  {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(mModule, name)));
  }

private:
  HMODULE mModule;
};

TEST(WindowsVST3Module, EntersThroughInitDllListsItsClassAndMakesAnInstance)
{
  LoadedModule module(TARVELO_VST3_MODULE_PATH);
  ASSERT_NE(module.get(), nullptr) << "LoadLibrary failed: " << GetLastError();
  auto initDll = module.proc<EntryFunc>("InitDll");
  auto exitDll = module.proc<EntryFunc>("ExitDll");
  auto getFactory = module.proc<GetFactoryFunc>("GetPluginFactory");
  ASSERT_NE(initDll, nullptr);
  ASSERT_NE(exitDll, nullptr);
  ASSERT_NE(getFactory, nullptr);
  // The Linux entries and the creation functions stay inside.
  EXPECT_EQ(module.proc<void*>("ModuleEntry"), nullptr);
  EXPECT_EQ(module.proc<void*>("MakePlug"), nullptr);
  EXPECT_EQ(module.proc<void*>("createInstance"), nullptr);

  ASSERT_TRUE(initDll());
  IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "Tarvelo");
  EXPECT_STREQ(info.category, "Audio Module Class");
  // The class ID in COM's byte order, as Windows hosts store it.
  const unsigned char cid[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                 'C',  'r',  'v',  'n',  'T',  'r',  'v',  '1'};
  EXPECT_EQ(std::memcmp(info.cid, cid, sizeof cid), 0);

  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid.data, &obj), kResultOk);
  auto* component = static_cast<Vst::IComponent*>(obj);
  EXPECT_EQ(component->initialize(nullptr), kResultOk);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 2);
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(factory->release(), 0u);

  EXPECT_TRUE(exitDll());
  EXPECT_FALSE(exitDll()) << "an exit without its entry";
}

TEST(WindowsVST3Module, PairedEntriesMayRepeat)
{
  LoadedModule module(TARVELO_VST3_MODULE_PATH);
  ASSERT_NE(module.get(), nullptr);
  auto initDll = module.proc<EntryFunc>("InitDll");
  auto exitDll = module.proc<EntryFunc>("ExitDll");
  ASSERT_NE(initDll, nullptr);
  ASSERT_NE(exitDll, nullptr);
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(initDll());
    EXPECT_TRUE(exitDll());
    EXPECT_TRUE(exitDll());
    EXPECT_FALSE(exitDll());
  }
}

class WindowsModuleResources : public ::testing::TestWithParam<const char*>
{
};

TEST_P(WindowsModuleResources, HoldsEveryFileUnderItsQuotedUpperCaseName)
{
  LoadedModule module(GetParam());
  ASSERT_NE(module.get(), nullptr) << "LoadLibrary failed: " << GetLastError();
  const auto names = ResourceNames(module.get());
  std::map<std::string, std::vector<std::string>> expectedNames;
  for (const auto& e : ExpectedResources())
    expectedNames[e.type].push_back(e.name);
  EXPECT_EQ(names, expectedNames);

  for (const auto& e : ExpectedResources())
  {
    SCOPED_TRACE(e.name);
    HRSRC info = FindResourceA(module.get(), e.name, e.type);
    ASSERT_NE(info, nullptr);
    HGLOBAL loaded = LoadResource(module.get(), info);
    ASSERT_NE(loaded, nullptr);
    const std::string bytes(static_cast<const char*>(LockResource(loaded)), SizeofResource(module.get(), info));
    const std::string file = ReadFile(e.file);
    ASSERT_FALSE(file.empty()) << e.file;
    EXPECT_TRUE(bytes == file) << "the resource differs from " << e.file;
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, WindowsModuleResources, ::testing::Values(TARVELO_VST3_MODULE_PATH
#ifdef TARVELO_AAX_MODULE_PATH
                                                                                ,
                                                                                TARVELO_AAX_MODULE_PATH
#endif
                                                                                ));

// This program links the editor as the modules do, so the graphics layer reads its own resource section.
TEST(WindowsResourceLookup, FindsTheBitmapsAndTheFontByFileName)
{
  using namespace iplug::igraphics;
  int count = 0;
  const EmbeddedResource* table = GetModuleResources(count);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(count, 5);

  for (const auto& e : ExpectedResources())
  {
    SCOPED_TRACE(e.name);
    const std::string file = ReadFile(e.file);
    std::string plain = e.name;
    plain = plain.substr(1, plain.size() - 2);
    const EmbeddedResource* res = FindResource(table, count, e.type, plain.c_str());
    ASSERT_NE(res, nullptr);
    EXPECT_STREQ(res->name, e.name);
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(res->data), res->size) == file);
  }

  // The loader's order: from the screen's scale up to 3, then down; only the double resolution is stored.
  for (int start : {1, 2, 3})
  {
    int found = 0;
    const EmbeddedResource* knob = LocateBitmapResource(table, count, "KNOB.png", start, found);
    ASSERT_NE(knob, nullptr) << start;
    EXPECT_STREQ(knob->name, "\"KNOB@2X.PNG\"");
    EXPECT_EQ(found, 2);
  }
  EXPECT_EQ(FindResource(table, count, "PNG", "Roboto-Regular.ttf"), nullptr) << "the type is part of the key";
  EXPECT_EQ(FindResource(table, count, "PNG", "BG.png"), nullptr) << "only the @2x name is stored";
}

} // namespace
