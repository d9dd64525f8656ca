// The built bundle loaded the way a Linux host loads it: dlopen, the module entry, the factory, one instance.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "VST3.h"

namespace
{
using namespace Steinberg;

using ModuleEntryFunc = bool (*)(void*);
using ModuleExitFunc = bool (*)();
using GetFactoryFunc = IPluginFactory* (PLUGIN_API*)();

TEST(VST3Module, LoadsListsItsClassAndMakesAnInstance)
{
  // RTLD_NOW resolves every symbol at load, so an unresolved import fails here and not on first
  // use. RTLD_LOCAL keeps the bundle's symbols out of the global namespace, as a host loading
  // several plug-ins would.
  void* module = dlopen(TARVELO_VST3_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<ModuleEntryFunc>(dlsym(module, "ModuleEntry"));
  auto exit = reinterpret_cast<ModuleExitFunc>(dlsym(module, "ModuleExit"));
  auto getFactory = reinterpret_cast<GetFactoryFunc>(dlsym(module, "GetPluginFactory"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(exit, nullptr);
  ASSERT_NE(getFactory, nullptr);
  // Nothing else of the module is visible to the host.
  EXPECT_EQ(dlsym(module, "MakePlug"), nullptr);
  EXPECT_EQ(dlsym(module, "createInstance"), nullptr);

  // ModuleEntry must succeed with the dlopen handle before the factory is asked for; the factory
  // and every instance are used only between entry and exit.
  ASSERT_TRUE(entry(module));
  IPluginFactory* factory = getFactory();
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(factory->countClasses(), 1);
  PClassInfo info;
  ASSERT_EQ(factory->getClassInfo(0, &info), kResultOk);
  EXPECT_STREQ(info.name, "Tarvelo");
  EXPECT_STREQ(info.category, "Audio Module Class");

  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(info.cid, Vst::IComponent::iid.data, &obj), kResultOk);
  auto* component = static_cast<Vst::IComponent*>(obj);
  EXPECT_EQ(component->initialize(nullptr), kResultOk);
  EXPECT_EQ(component->getBusCount(Vst::kAudio, Vst::kInput), 2);
  EXPECT_EQ(component->terminate(), kResultOk);
  // release returns the remaining count, so 0 proves nothing else in the module still holds the
  // instance; the same holds for the factory on the next line.
  EXPECT_EQ(component->release(), 0u);
  EXPECT_EQ(factory->release(), 0u);

  EXPECT_TRUE(exit());
  // Entry and exit are counted, so a second exit with no matching entry is refused.
  EXPECT_FALSE(exit()) << "an exit without its entry";
  EXPECT_EQ(dlclose(module), 0);
}

} // namespace
