// The interface IDs in the byte order hosts compare, and the result codes of this platform.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "VST3.h"

namespace
{
using namespace Steinberg;

// Checks the binary conventions of the module's interface layer. Each listed interface ID must
// print, byte by byte, as its declared four words rearranged for the platform, and no two IDs may
// be equal. The result codes must take the platform's values, speaker masks must give their
// channel counts, and each interface must be exactly one vtable pointer in size. Hex prints the 16
// ID bytes as 32 uppercase hex digits, casting through uint8 so a negative char never prints
// sign-extended. Layout builds the expected string in the same form, so the two compare as plain
// strings.
std::string Hex(const TUID uid)
{
  std::string text;
  char buf[3];
  for (int i = 0; i < 16; ++i)
  {
    std::snprintf(buf, sizeof(buf), "%02X", static_cast<unsigned>(static_cast<uint8>(uid[i])));
    text += buf;
  }
  return text;
}

// One expected interface ID: name only labels failures, iid refers to the interface's own static
// ID, and words is the 32-digit text before any platform reordering.
struct IIDRow
{
  const char* name;
  const FUID& iid;
  const char* words; // the four words as written in the interface's declaration
};

const IIDRow kIIDs[] = {
  {"FUnknown", FUnknown::iid, "0000000000000000C000000000000046"},
  {"IPluginBase", IPluginBase::iid, "22888DDB156E45AE8358B34808190625"},
  {"IBStream", IBStream::iid, "C3BF6EA2309947529B6BF9901EE33E9B"},
  {"IPluginFactory", IPluginFactory::iid, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
  {"IPluginFactory2", IPluginFactory2::iid, "0007B650F24B4C0BA464EDB9F00B2ABB"},
  {"IPluginFactory3", IPluginFactory3::iid, "4555A2ABC1234E579B12291036878931"},
  {"IComponent", Vst::IComponent::iid, "E831FF31F2D54301928EBBEE25697802"},
  {"IAudioProcessor", Vst::IAudioProcessor::iid, "42043F99B7DA453CA569E79D9AAEC33D"},
  {"IEditController", Vst::IEditController::iid, "DCD7BBE37742448DA874AACC979C759E"},
  {"IComponentHandler", Vst::IComponentHandler::iid, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
  {"IHostApplication", Vst::IHostApplication::iid, "58E595CCDB2D49698B6AAF8C36A664E5"},
  {"IParamValueQueue", Vst::IParamValueQueue::iid, "01263A18ED074F6F98C9D3564686F9BA"},
  {"IParameterChanges", Vst::IParameterChanges::iid, "A47796630BB64A56B44384A8466FEB9D"},
  {"IProcessContextRequirements", Vst::IProcessContextRequirements::iid, "2A654303EF764E3D95B5FE83730EF6D0"},
  {"IEventHandler", Linux::IEventHandler::iid, "561E65C913A0496F813A2C35654D7983"},
  {"ITimerHandler", Linux::ITimerHandler::iid, "10BDD94F41424774821FAD8FECA72CA9"},
  {"IRunLoop", Linux::IRunLoop::iid, "18C3536697764F1A9C5B83857A871389"},
};

/** The bytes of the four words in this platform's layout: as written elsewhere, GUID order on Windows. */
std::string Layout(const std::string& words)
{
#if TARVELO_VST3_COM_COMPATIBLE
  // With COM compatibility, the 4-byte first word is reversed and each of the next two 2-byte
  // words is reversed, while the last eight bytes are kept: 00112233445566778899AABBCCDDEEFF
  // becomes 33221100554477668899AABBCCDDEEFF.
  const std::string w1 = words.substr(0, 8), w2 = words.substr(8, 8);
  return w1.substr(6, 2) + w1.substr(4, 2) + w1.substr(2, 2) + w1.substr(0, 2) + w2.substr(2, 2) + w2.substr(0, 2) +
         w2.substr(6, 2) + w2.substr(4, 2) + words.substr(16);
#else
  return words;
#endif
}

TEST(VST3Abi, InterfaceIDsHaveThePlatformByteOrder)
{
  for (const IIDRow& row : kIIDs)
    EXPECT_EQ(Hex(row.iid.data), Layout(row.words)) << row.name;
}

TEST(VST3Abi, InterfaceIDsAreDistinct)
{
  for (const IIDRow& a : kIIDs)
  {
    for (const IIDRow& b : kIIDs)
    {
      // Every ordered pair is compared, and a row is skipped against itself by address, so each
      // clash is reported twice, once from each side.
      if (&a != &b)
      {
        EXPECT_NE(a.iid, b.iid) << a.name << " / " << b.name;
      }
    }
  }
}

TEST(VST3Abi, ResultCodesOfThePlatform)
{
  EXPECT_EQ(kResultOk, 0);
  EXPECT_EQ(kResultTrue, kResultOk);
  EXPECT_EQ(kResultFalse, 1);
#if TARVELO_VST3_COM_COMPATIBLE
  // The COM-compatible codes have the top bit set, so they are compared as uint32 against unsigned
  // hex literals.
  EXPECT_EQ(static_cast<uint32>(kNoInterface), 0x80004002u);
  EXPECT_EQ(static_cast<uint32>(kInvalidArgument), 0x80070057u);
  EXPECT_EQ(static_cast<uint32>(kNotImplemented), 0x80004001u);
#else
  EXPECT_EQ(kNoInterface, -1);
  EXPECT_EQ(kInvalidArgument, 2);
  EXPECT_EQ(kNotImplemented, 3);
  EXPECT_EQ(kInternalError, 4);
  EXPECT_EQ(kNotInitialized, 5);
  EXPECT_EQ(kOutOfMemory, 6);
#endif
}

// The expected counts equal the set bits of each mask: kStereo is 3, which has two bits, and kMono
// is the single bit 19. A lone speaker such as kSpeakerL also counts as a one-channel arrangement.
TEST(VST3Abi, SpeakerArrangementsCountTheirChannels)
{
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::SpeakerArr::kMono), 1);
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::SpeakerArr::kStereo), 2);
  EXPECT_EQ(Vst::SpeakerArr::getChannelCount(Vst::kSpeakerL), 1);
  EXPECT_EQ(Vst::SpeakerArr::kMono, 1ull << 19);
  EXPECT_EQ(Vst::SpeakerArr::kStereo, 3ull);
}

TEST(VST3Abi, InterfacesAreOnlyAVtablePointer)
{
  // Hosts hold interface pointers to one pointer each; a data member or a second base would move the methods.
  EXPECT_EQ(sizeof(FUnknown), sizeof(void*));
  // A derived interface must also stay one pointer: its chain of bases may add slots to the table
  // but no storage.
  EXPECT_EQ(sizeof(IPluginFactory3), sizeof(void*));
  EXPECT_EQ(sizeof(Vst::IComponent), sizeof(void*));
  EXPECT_EQ(sizeof(Vst::IAudioProcessor), sizeof(void*));
  EXPECT_EQ(sizeof(Vst::IEditController), sizeof(void*));
  EXPECT_EQ(sizeof(IBStream), sizeof(void*));
}

} // namespace
