// The module's factory: its description, its reference counting and re-creation, and instance creation.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TarveloVST3Entry.h"
#include "VST3.h"
#include "VST3TestHost.h"

namespace
{
using namespace Steinberg;

// The class ID in this platform's layout: Windows hosts compare GUID bytes, the others the four words in order.
#if TARVELO_VST3_COM_COMPATIBLE
const uint8 kClassID[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F, 'C', 'r', 'v', 'n', 'T', 'r', 'v', '1'};
#else
const uint8 kClassID[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E, 'C', 'r', 'v', 'n', 'T', 'r', 'v', '1'};
#endif

const int8* ClassID() { return reinterpret_cast<const int8*>(kClassID); }

/** The field up to its first zero, and whether everything behind it is zero. */
std::string Field(const char* field, size_t size, bool* zeroBehind = nullptr)
{
  const size_t len = strnlen(field, size);
  if (zeroBehind)
  {
    *zeroBehind = true;
    // The loop starts at the terminating zero itself; when the field has no zero, len equals size,
    // the loop is empty and zeroBehind stays true.
    for (size_t i = len; i < size; ++i)
      *zeroBehind = *zeroBehind && field[i] == 0;
  }
  return std::string(field, len);
}

// Every test must release each factory reference it takes. SetUp asserts the shared factory
// pointer is null before the test and TearDown checks it again afterwards, so a leak fails that
// test's TearDown and also the next test's SetUp.
class FactoryTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_EQ(gPluginFactory.load(), nullptr) << "a previous test kept a factory alive"; }
  void TearDown() override { EXPECT_EQ(gPluginFactory.load(), nullptr) << "the test leaked a factory reference"; }
};

TEST_F(FactoryTest, DescribesTheVendorAndTheOneClass)
{
  // GetPluginFactory hands out a counted reference; the release at the end must drop the count to
  // 0 for TearDown to pass.
  IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);

  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_EQ(Field(info.vendor, sizeof(info.vendor)), "Corvantis");
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  EXPECT_EQ(info.flags, 16);

  ASSERT_EQ(factory->countClasses(), 1);

  PClassInfo plain;
  ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(std::memcmp(plain.cid, kClassID, 16), 0);
  // The largest int32 value, so the class sets no limit on how many instances are made.
  EXPECT_EQ(plain.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(Field(plain.category, sizeof(plain.category)), "Audio Module Class");
  EXPECT_EQ(Field(plain.name, sizeof(plain.name)), "Tarvelo");

  void* queried = nullptr;
  // A successful query adds a reference to the factory; it is released again before the factory's
  // own final release.
  ASSERT_EQ(factory->queryInterface(IPluginFactory2::iid.data, &queried), kResultOk);
  auto* factory2 = static_cast<IPluginFactory2*>(queried);
  PClassInfo2 info2;
  ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
  EXPECT_EQ(std::memcmp(info2.cid, kClassID, 16), 0);
  EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(info2.classFlags, 2u);
  struct TextField
  {
    const char* what;
    const char* field;
    size_t size;
    const char* expected;
  };
  // Each text field is checked both for its text and for all-zero bytes after its terminator, so
  // stale bytes left in a fixed-size buffer fail the test.
  const TextField fields[] = {
    {"category", info2.category, sizeof(info2.category), "Audio Module Class"},
    {"name", info2.name, sizeof(info2.name), "Tarvelo"},
    {"subCategories", info2.subCategories, sizeof(info2.subCategories), "Fx|Dynamics"},
    {"vendor", info2.vendor, sizeof(info2.vendor), ""},
    {"version", info2.version, sizeof(info2.version), "1.0.0"},
    {"sdkVersion", info2.sdkVersion, sizeof(info2.sdkVersion), "VST 3.7.6"},
  };
  for (const TextField& f : fields)
  {
    bool zeroBehind = false;
    EXPECT_EQ(Field(f.field, f.size, &zeroBehind), f.expected) << f.what;
    EXPECT_TRUE(zeroBehind) << f.what;
  }
  factory2->release();

  ASSERT_EQ(factory->queryInterface(IPluginFactory3::iid.data, &queried), kResultOk);
  auto* factory3 = static_cast<IPluginFactory3*>(queried);
  PClassInfoW infoW;
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
  EXPECT_EQ(std::memcmp(infoW.cid, kClassID, 16), 0);
  EXPECT_EQ(infoW.classFlags, 2u);
  // In the Unicode description the sub-categories stay an 8-bit field, while the names and
  // versions are UTF-16 and are converted before comparing.
  EXPECT_EQ(Field(infoW.subCategories, sizeof(infoW.subCategories)), "Fx|Dynamics");
  EXPECT_EQ(utf16ToUtf8(infoW.name, 64), "Tarvelo");
  EXPECT_EQ(utf16ToUtf8(infoW.vendor, 64), "");
  EXPECT_EQ(utf16ToUtf8(infoW.version, 64), "1.0.0");
  EXPECT_EQ(utf16ToUtf8(infoW.sdkVersion, 64), "VST 3.7.6");
  factory3->release();

  // Both queried interfaces were released, so this release drops the last reference and must
  // return 0.
  EXPECT_EQ(factory->release(), 0u);
}

TEST_F(FactoryTest, RefusesBadRequests)
{
  IPluginFactory* factory = GetPluginFactory();
  PClassInfo plain;
  // Index 1 is past the single class and -1 is negative; both are refused, as are null output
  // pointers.
  EXPECT_NE(factory->getClassInfo(1, &plain), kResultOk);
  EXPECT_NE(factory->getClassInfo(-1, &plain), kResultOk);
  EXPECT_NE(factory->getClassInfo(0, nullptr), kResultOk);
  EXPECT_NE(factory->getFactoryInfo(nullptr), kResultOk);
  // A valid class and interface still fail when there is nowhere to store the object.
  EXPECT_NE(factory->createInstance(ClassID(), Vst::IComponent::iid.data, nullptr), kResultOk);

  // obj starts out pointing at a local, so the null check below shows the factory clears the
  // output on failure rather than leaving it untouched.
  void* obj = &plain;
  EXPECT_EQ(factory->createInstance(nullptr, Vst::IComponent::iid.data, &obj), kInvalidArgument);
  EXPECT_EQ(obj, nullptr);
  void* unknown = &plain;
  // The factory answers only its own interfaces; IComponent comes from created instances, not from
  // the factory.
  EXPECT_EQ(factory->queryInterface(Vst::IComponent::iid.data, &unknown), kNoInterface);
  EXPECT_EQ(unknown, nullptr);
  factory->release();
}

TEST_F(FactoryTest, IsSharedWhileReferencedAndMadeAnewAfterwards)
{
  // Two calls without a release return one object with a count of 2. The first release leaves the
  // shared pointer on it, and the second destroys it and clears the pointer.
  IPluginFactory* first = GetPluginFactory();
  IPluginFactory* second = GetPluginFactory();
  ASSERT_EQ(first, second);
  EXPECT_EQ(first->release(), 1u);
  EXPECT_EQ(gPluginFactory.load(), second);
  EXPECT_EQ(second->release(), 0u);
  EXPECT_EQ(gPluginFactory.load(), nullptr);

  // However often it is made again, it lists the same one class.
  for (int round = 0; round < 5; ++round)
  {
    // Once the count has reached zero, each round builds a new factory, and its class list must
    // come out the same every time.
    IPluginFactory* again = GetPluginFactory();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->countClasses(), 1);
    PClassInfo info;
    ASSERT_EQ(again->getClassInfo(0, &info), kResultOk);
    EXPECT_EQ(std::memcmp(info.cid, kClassID, 16), 0);
    EXPECT_EQ(again->release(), 0u);
  }
}

// Holds a reference to each interface's static ID; kProvided lists every interface an instance
// must answer from createInstance.
struct InterfaceRow
{
  const char* name;
  const FUID& iid;
};

const InterfaceRow kProvided[] = {
  {"FUnknown", FUnknown::iid},
  {"IPluginBase", IPluginBase::iid},
  {"IComponent", Vst::IComponent::iid},
  {"IAudioProcessor", Vst::IAudioProcessor::iid},
  {"IEditController", Vst::IEditController::iid},
  {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid},
};

// Each created object must start with exactly one reference: addRef gives 2 and two releases give
// 0, so the object is destroyed in every round.
TEST_F(FactoryTest, EachProvidedInterfaceComesWithTheHostsOnlyReference)
{
  IPluginFactory* factory = GetPluginFactory();
  for (const InterfaceRow& row : kProvided)
  {
    void* obj = nullptr;
    ASSERT_EQ(factory->createInstance(ClassID(), row.iid.data, &obj), kResultOk) << row.name;
    ASSERT_NE(obj, nullptr) << row.name;
    auto* unknown = static_cast<FUnknown*>(obj);
    EXPECT_EQ(unknown->addRef(), 2u) << row.name;
    EXPECT_EQ(unknown->release(), 1u) << row.name;
    EXPECT_EQ(unknown->release(), 0u) << row.name;
  }
  factory->release();
}

TEST_F(FactoryTest, AWrongClassOrInterfaceGivesNoObject)
{
  IPluginFactory* factory = GetPluginFactory();
  // Flipping the lowest bit of each of the 16 bytes in turn shows that every byte of the ID takes
  // part in the match.
  for (int byte = 0; byte < 16; ++byte)
  {
    uint8 wrong[16];
    std::memcpy(wrong, kClassID, 16);
    wrong[byte] ^= 0x01;
    void* obj = &wrong;
    EXPECT_EQ(factory->createInstance(reinterpret_cast<const int8*>(wrong), Vst::IComponent::iid.data, &obj),
              kNoInterface)
      << "byte " << byte;
    EXPECT_EQ(obj, nullptr);
  }

  // The factory's own interface, a stream interface, a host-side interface and an invented ID;
  // none is offered by an instance, so each gives kNoInterface and a null output.
  const FUID notProvided[] = {IPluginFactory::iid, IBStream::iid, Vst::IComponentHandler::iid,
                              FUID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321)};
  int sentinel = 0;
  for (const FUID& iid : notProvided)
  {
    void* obj = &sentinel;
    EXPECT_EQ(factory->createInstance(ClassID(), iid.data, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
  }
  factory->release();
}

TEST_F(FactoryTest, ObjectsOutliveTheirFactory)
{
  IPluginFactory* factory = GetPluginFactory();
  void* obj = nullptr;
  ASSERT_EQ(factory->createInstance(ClassID(), Vst::IComponent::iid.data, &obj), kResultOk);
  // The factory is released to zero before the component is used, so the component must keep
  // working without its factory.
  EXPECT_EQ(factory->release(), 0u);

  auto* component = static_cast<Vst::IComponent*>(obj);
  ASSERT_EQ(component->initialize(nullptr), kResultOk);
  void* proc = nullptr;
  ASSERT_EQ(component->queryInterface(Vst::IAudioProcessor::iid.data, &proc), kResultOk);
  auto* processor = static_cast<Vst::IAudioProcessor*>(proc);
  Vst::ProcessSetup setup = vst3test::MakeSetup(44100.0, 64);
  ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
  ASSERT_EQ(component->setActive(true), kResultOk);
  vst3test::TestBlock<double> block(64);
  block.in[0].assign(64, 0.5);
  EXPECT_EQ(processor->process(block.data), kResultOk);
  // With a constant 0.5 input, a nonzero last sample shows the block was really processed.
  EXPECT_NE(block.out[0][63], 0.0);
  component->setActive(false);
  component->terminate();
  processor->release();
  // createInstance gave 1 reference and the query a second; releasing the processor leaves 1, so
  // this release must reach 0.
  EXPECT_EQ(component->release(), 0u);
}

TEST_F(FactoryTest, InstancesAreMadeAndReleasedFromSeveralThreads)
{
  IPluginFactory* factory = GetPluginFactory();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 8;
  // Atomic because every thread increments it.
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
  {
    // All four threads share the one factory by reference and call createInstance on it at the
    // same time.
    threads.emplace_back([&] {
      std::vector<Vst::IComponent*> mine;
      for (int i = 0; i < kPerThread; ++i)
      {
        void* obj = nullptr;
        if (factory->createInstance(ClassID(), Vst::IComponent::iid.data, &obj) == kResultOk && obj)
        {
          auto* component = static_cast<Vst::IComponent*>(obj);
          component->initialize(nullptr);
          mine.push_back(component);
          ++made;
        }
      }
      // Each thread releases only its own components, after creating all of them, so creations and
      // releases from different threads overlap.
      for (Vst::IComponent* component : mine)
      {
        component->terminate();
        component->release();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  // Every one of the 4 × 8 = 32 creations must succeed.
  EXPECT_EQ(made.load(), kThreads * kPerThread);
  factory->release();
}

TEST(VST3Entry, CreateInstanceIgnoresItsContextAndHandsOverTheProcessor)
{
  int context = 0;
  // The context is tried as null and as the address of a local; the result must be the same both
  // times.
  for (void* ctx : {static_cast<void*>(nullptr), static_cast<void*>(&context)})
  {
    FUnknown* made = createInstance(ctx);
    ASSERT_NE(made, nullptr);
    void* proc = nullptr;
    ASSERT_EQ(made->queryInterface(Vst::IAudioProcessor::iid.data, &proc), kResultOk);
    // The creation function returns the audio-processor interface itself.
    EXPECT_EQ(proc, static_cast<void*>(made));
    static_cast<FUnknown*>(proc)->release();
    // The query added one reference to the same object, and releasing it left one; this release
    // must reach 0.
    EXPECT_EQ(made->release(), 0u);
  }
}

TEST(VST3Entry, ClassDescriptionIsBuiltOnce)
{
  // Two calls return the same address, so the description is built once and then kept.
  const PClassInfo2* first = &MakeClassInfo();
  EXPECT_EQ(first, &MakeClassInfo());
  EXPECT_EQ(std::memcmp(first->cid, kClassID, 16), 0);
}

} // namespace
