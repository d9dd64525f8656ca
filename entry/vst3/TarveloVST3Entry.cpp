/*
 * Exposes the plug-in to a VST3 host. GetPluginFactory returns a factory that carries the vendor
 * description from MakeFactoryInfo and registers one class, described by MakeClassInfo. That
 * class's creation function, createInstance, builds a Tarvelo through MakePlug. Both descriptions
 * are function-local statics built once, so any factory made later shares them.
 */
#include "TarveloVST3Entry.h"

#include <cstring>
#include <new>

#include "Tarvelo.h"
#include "VST3Strings.h"

namespace
{
using namespace Steinberg;

// The two four-character codes are those of the plug-in's configuration (manufacturer, product).
constexpr FUID kTarveloClassID{0xF2AEE70D, 0x00DE4F4E, static_cast<uint32>(iplug::MakeFourCC("Crvn")),
                               static_cast<uint32>(iplug::MakeFourCC("Trv1"))};

PFactoryInfo MakeFactoryInfo()
{
  PFactoryInfo info;
  // Zeroed first so that every byte the copies below do not write is zero.
  std::memset(&info, 0, sizeof(info));
  copyField("Corvantis", info.vendor, PFactoryInfo::kNameSize);
  copyField("https://www.corvantis.com", info.url, PFactoryInfo::kURLSize);
  copyField("mailto:info@corvantis.com", info.email, PFactoryInfo::kEmailSize);
  info.flags = PFactoryInfo::kUnicode;
  return info;
}
} // namespace

const Steinberg::PClassInfo2& MakeClassInfo()
{
  using namespace Steinberg;
  // Built once under thread-safe static initialisation; registerClass is given its address, so it
  // lives in a static rather than on the stack.
  static const PClassInfo2 classInfo = [] {
    PClassInfo2 info;
    std::memset(&info, 0, sizeof(info));
    kTarveloClassID.toTUID(info.cid);
    info.cardinality = PClassInfo::kManyInstances;
    copyField(Vst::kVstAudioEffectClass, info.category, PClassInfo::kCategorySize);
    copyField("Tarvelo", info.name, PClassInfo::kNameSize);
    info.classFlags = Vst::kSimpleModeSupported;
    copyField(Vst::PlugType::kFxDynamics, info.subCategories, PClassInfo2::kSubCategoriesSize);
    copyField("1.0.0", info.version, PClassInfo2::kVersionSize);
    copyField(Vst::kVstVersionString, info.sdkVersion, PClassInfo2::kVersionSize);
    return info;
  }();
  return classInfo;
}

Steinberg::FUnknown* createInstance(void* /*context*/)
{
  try
  {
    Tarvelo* plug = MakePlug(iplug::InstanceInfo{});
    return static_cast<Steinberg::Vst::IAudioProcessor*>(plug);
  }
  catch (...)
  {
    // A failed allocation or construction: MakePlug has released its lock and the memory; the host gets nothing.
    return nullptr;
  }
}

// Host's loading thread; references may be released on any thread meanwhile.
Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
  using namespace Steinberg;
  return CPluginFactory::acquireCurrent([]() -> CPluginFactory* {
    static const PFactoryInfo factoryInfo = MakeFactoryInfo();
    // With nothrow, a failed allocation yields a null factory, which is returned as is without
    // registering the class.
    auto* factory = new (std::nothrow) CPluginFactory(factoryInfo);
    if (factory)
      factory->registerClass(&MakeClassInfo(), createInstance);
    return factory;
  });
}
