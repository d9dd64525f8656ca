// What a host reads of the module before it makes anything: the factory's description and the one class.

#include <filesystem>

#include "IntegrationFixture.h"

namespace integration
{
namespace
{
using namespace Steinberg;

// The class ID is made of the words 0xF2AEE70D, 0x00DE4F4E, 'Crvn', 'Trv1'. A host built with the VST3 SDK
// lays such an ID out as COM's GUID on Windows and as four big-endian words elsewhere; both print as the same
// 32 hexadecimal digits (Ardour's scanner on Linux lists F2AEE70D00DE4F4E4372766E54727631), so projects move
// between the platforms.
#if defined(_WIN32)
constexpr uint8_t kClassID[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                  'C', 'r', 'v', 'n', 'T', 'r', 'v', '1'};
#else
// Here the four words are stored most significant byte first, so 0xF2AEE70D becomes F2 AE E7 0D.
// The Windows table reverses the bytes of the first word and of each 16-bit half of the second, as
// a GUID stores Data1, Data2 and Data3 little-endian. The last eight bytes are the same on both.
constexpr uint8_t kClassID[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                  'C', 'r', 'v', 'n', 'T', 'r', 'v', '1'};
#endif

/** The text, then zeros to the end of the field. */
void expectField(const char* field, size_t size, const std::string& text)
{
  // The text must be strictly shorter than the field, so at least one zero ends it. Callers fill
  // the structure with 0x55 first, so a byte the factory left unwritten shows up as a failure
  // behind the text.
  ASSERT_LT(text.size(), size);
  EXPECT_EQ(std::string(field, text.size()), text);
  for (size_t i = text.size(); i < size; ++i)
    ASSERT_EQ(field[i], 0) << "byte " << i << " behind \"" << text << "\"";
}

// Counts in char16 units, so callers pass sizeof divided by sizeof(char16). Each ASCII character
// of text must appear widened to one unit, and every later unit must be zero. The 8-bit fields of
// the wide structure, category and subCategories, use the char overload with their byte size.
void expectField(const char16* field, size_t size, const std::string& text)
{
  ASSERT_LT(text.size(), size);
  for (size_t i = 0; i < size; ++i)
    ASSERT_EQ(field[i], i < text.size() ? static_cast<char16>(text[i]) : 0) << "unit " << i << " of \"" << text << "\"";
}

class ClassDescription : public ::testing::Test
{
protected:
  // A failed ASSERT in SetUp ends the test before its body runs, so every test body can rely on
  // both references.
  void SetUp() override
  {
    factory = bundle()->factory();
    ASSERT_TRUE(factory);
    factory3 = queryInterface<IPluginFactory3>(factory.get());
    ASSERT_TRUE(factory3) << "hosts ask for the third factory interface for UTF-16 texts";
  }

  Ref<IPluginFactory> factory;
  Ref<IPluginFactory3> factory3;
};

// flags must be exactly kUnicode with no other bit set, and the factory must list a single class.
TEST_F(ClassDescription, FactoryNamesTheVendorAndOffersUnicode)
{
  PFactoryInfo info;
  std::memset(&info, 0x55, sizeof(info));
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  expectField(info.vendor, sizeof(info.vendor), "Corvantis");
  EXPECT_GT(std::strlen(info.url), 0u);
  EXPECT_GT(std::strlen(info.email), 0u);
  EXPECT_EQ(info.flags, PFactoryInfo::kUnicode);
  EXPECT_EQ(factory->countClasses(), 1);
}

TEST_F(ClassDescription, ExtendedFormFieldByField)
{
  PClassInfo2 info;
  std::memset(&info, 0x55, sizeof(info));
  // getClassInfo2 belongs to IPluginFactory2, which is asked for on the spot for this one call.
  ASSERT_EQ(queryInterface<IPluginFactory2>(factory.get())->getClassInfo2(0, &info), kResultOk);
  EXPECT_EQ(std::memcmp(info.cid, kClassID, 16), 0) << uidText(info.cid);
  // 0x7FFFFFFF is the SDK's kManyInstances: no limit on how many instances are made.
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  expectField(info.category, sizeof(info.category), "Audio Module Class");
  expectField(info.name, sizeof(info.name), "Tarvelo");
  EXPECT_EQ(info.classFlags, 2u) << "simple input/output mode supported, not distributable";
  expectField(info.subCategories, sizeof(info.subCategories), "Fx|Dynamics");
  // The class gives no vendor of its own, so the whole field must be zeros; the vendor is named
  // only in the factory information.
  expectField(info.vendor, sizeof(info.vendor), "");
  expectField(info.version, sizeof(info.version), "1.0.0");
  expectField(info.sdkVersion, sizeof(info.sdkVersion), "VST 3.7.6");
}

TEST_F(ClassDescription, PlainAndUnicodeFormsAgree)
{
  PClassInfo plain;
  std::memset(&plain, 0x55, sizeof(plain));
  ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(std::memcmp(plain.cid, kClassID, 16), 0);
  EXPECT_EQ(plain.cardinality, 0x7FFFFFFF);
  expectField(plain.category, sizeof(plain.category), "Audio Module Class");
  expectField(plain.name, sizeof(plain.name), "Tarvelo");

  PClassInfoW wide;
  std::memset(&wide, 0x55, sizeof(wide));
  ASSERT_EQ(factory3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(std::memcmp(wide.cid, kClassID, 16), 0);
  EXPECT_EQ(wide.cardinality, 0x7FFFFFFF);
  expectField(wide.category, sizeof(wide.category), "Audio Module Class");
  expectField(wide.name, sizeof(wide.name) / sizeof(char16), "Tarvelo");
  EXPECT_EQ(wide.classFlags, 2u);
  expectField(wide.subCategories, sizeof(wide.subCategories), "Fx|Dynamics");
  expectField(wide.vendor, sizeof(wide.vendor) / sizeof(char16), "");
  expectField(wide.version, sizeof(wide.version) / sizeof(char16), "1.0.0");
  expectField(wide.sdkVersion, sizeof(wide.sdkVersion) / sizeof(char16), "VST 3.7.6");
}

// -1 lies below the range, 1 just past the one class and 1000 far beyond it. getClassInfo2 is
// called through factory3, which derives from IPluginFactory2.
TEST_F(ClassDescription, ClassIndicesBeyondTheOneAreRefused)
{
  PClassInfo plain = {};
  PClassInfo2 info2 = {};
  PClassInfoW wide = {};
  for (int32 index : {-1, 1, 1000})
  {
    EXPECT_NE(factory->getClassInfo(index, &plain), kResultOk) << index;
    EXPECT_NE(factory3->getClassInfo2(index, &info2), kResultOk) << index;
    EXPECT_NE(factory3->getClassInfoUnicode(index, &wide), kResultOk) << index;
  }
}

// equivalent compares the files the two paths lead to, so it passes however they are spelt.
// libraryPath, though, must equal the path libraryInBundle gives exactly.
TEST(Bundle, HoldsTheModuleWhereLinuxHostsLookForIt)
{
  // Name.vst3/Contents/<architecture>-linux/Name.so
  EXPECT_TRUE(std::filesystem::equivalent(Module::libraryInBundle(TARVELO_VST3_BUNDLE), TARVELO_VST3_LIBRARY));
  EXPECT_EQ(std::filesystem::path(TARVELO_VST3_LIBRARY).filename(), "Tarvelo.so");
  EXPECT_EQ(bundle()->libraryPath(), Module::libraryInBundle(TARVELO_VST3_BUNDLE));
}

// uidText must print the same 32 digits that the class ID table gives on either platform.
TEST_F(ClassDescription, TheLoaderFindsTheClassAsAHostDoes)
{
  const ClassInfo cls = findAudioClass(describeFactory(factory.get()));
  EXPECT_EQ(cls.name, "Tarvelo");
  EXPECT_EQ(uidText(cls.cid), "F2AEE70D00DE4F4E4372766E54727631");
}

} // namespace
} // namespace integration
