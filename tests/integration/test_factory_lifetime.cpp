// The factory's reference count and re-creation, objects made through it, and requests it must refuse.

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;

const int8* tarveloCid()
{
  // Read once through tarveloClass and kept in a static, so the returned pointer into its cid
  // stays valid for the whole program.
  static const ClassInfo cls = tarveloClass();
  return cls.cid;
}

/** A factory reference count as the object reports it (addRef then release). */
uint32 referencesOf(FUnknown* object)
{
  // addRef returns the count it leaves, so one less is the count before the call: with two callers
  // holding the object, addRef gives 3 and this returns 2. The release then puts the count back.
  const uint32 count = object->addRef() - 1;
  object->release();
  return count;
}

TEST(FactoryLifetime, SharedWhileReferencedAndMadeAnewAfterTheLastRelease)
{
  // Each round releases both references at its end, so the next round's first call must make a new
  // factory. Four rounds show that the cycle repeats.
  for (int round = 0; round < 4; ++round)
  {
    IPluginFactory* first = bundle()->callGetPluginFactory();
    IPluginFactory* second = bundle()->callGetPluginFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "round " << round;
    EXPECT_EQ(referencesOf(first), 2u) << "a new factory starts with the first caller's reference";
    EXPECT_EQ(first->countClasses(), 1) << "re-creation must not register the class again";

    PClassInfo info = {};
    ASSERT_EQ(first->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, tarveloCid(), sizeof(TUID)), 0);
    // release returns the count that is left: 1 after the first release, 0 after the second.
    EXPECT_EQ(first->release(), 1u);
    EXPECT_EQ(second->release(), 0u) << "the last release destroys the factory";
  }
}

TEST(FactoryLifetime, ObjectsOutliveTheirFactory)
{
  // makeInstance drops its factory reference at once, so from here no factory exists until the
  // next call makes one.
  std::unique_ptr<PluginInstance> early = makeInstance();
  std::vector<uint8_t> stateBefore = early->saveState();

  // Nothing holds the factory now; a new one is made for the next instance.
  std::unique_ptr<PluginInstance> late = makeInstance();
  for (PluginInstance* plugin : {early.get(), late.get()})
  {
    plugin->prepare(stereoConfig());
    const auto in = std::vector<std::vector<double>>{noise(1024, 0.5, 1), noise(1024, 0.5, 2)};
    const auto out = runBlocks(*plugin, in, 256);
    double energy = 0.0;
    for (double x : out[0])
      energy += x * x;
    EXPECT_GT(energy, 0.0);
    plugin->stop();
  }
  // Processing and stop must not change the saved parameters, so each state still equals early's
  // defaults.
  EXPECT_EQ(early->saveState(), stateBefore);
  EXPECT_EQ(late->saveState(), stateBefore) << "both are fresh instances with their defaults";
  // Destroying late must leave early working; its state can still be read, at 264 bytes.
  late.reset();
  EXPECT_EQ(early->saveState().size(), 264u);
}

// For each of the four interface IDs, the new object must come with a count of one, so releasing
// it once destroys it.
TEST(FactoryLifetime, AnOfferedInterfaceComesWithTheHostsOnlyReference)
{
  Ref<IPluginFactory> factory = bundle()->factory();
  for (const TUID* iid : {&Vst::IComponent::iid.data, &Vst::IAudioProcessor::iid.data,
                          &Vst::IEditController::iid.data, &FUnknown::iid.data})
  {
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(tarveloCid(), *iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    auto* unknown = static_cast<FUnknown*>(obj);
    EXPECT_EQ(referencesOf(unknown), 1u);
    EXPECT_EQ(unknown->release(), 0u);
  }
}

TEST(FactoryLifetime, AnyOtherClassOrInterfaceGivesNothing)
{
  Ref<IPluginFactory> factory = bundle()->factory();
  // Flipping the low bit of each of the 16 bytes in turn gives 16 class IDs, each differing from
  // the real one in a single bit.
  for (int byte = 0; byte < 16; ++byte)
  {
    TUID cid;
    std::memcpy(cid, tarveloCid(), sizeof(TUID));
    cid[byte] = static_cast<int8>(cid[byte] ^ 0x01);
    // Preset to a non-null value, so the check below sees the factory clear it to null when it
    // refuses.
    void* obj = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(factory->createInstance(cid, Vst::IComponent::iid.data, &obj), kNoInterface) << "byte " << byte;
    EXPECT_EQ(obj, nullptr);
  }
  void* obj = reinterpret_cast<void*>(0x1);
  // The right class with an interface it does not offer, the factory's own, must also be refused.
  EXPECT_EQ(factory->createInstance(tarveloCid(), IPluginFactory::iid.data, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
}

} // namespace
} // namespace integration
