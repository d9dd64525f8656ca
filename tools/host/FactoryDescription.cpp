// What a module's factory says of itself and its classes: the same on every platform.

#include <cstring>

#include "HostError.h"
#include "Module.h"

namespace vst3host
{
using namespace Steinberg;

// A null factory gives an empty description. Each class is read through IPluginFactory2 when the
// factory offers it and answers for that index, else through the plain class info. A class that
// neither call answers is left out, so positions in classes may differ from info.index, which
// keeps the factory's own index.
FactoryDescription describeFactory(IPluginFactory* factory)
{
  FactoryDescription description;
  if (!factory)
    return description;
  factory->getFactoryInfo(&description.info);

  Ref<IPluginFactory2> factory2 = queryInterface<IPluginFactory2>(factory);
  const int32 count = factory->countClasses();
  for (int32 i = 0; i < count; ++i)
  {
    ClassInfo info;
    info.index = i;
    PClassInfo2 info2 = {};
    // Only this branch sets extended and the fields past name; the plain branch leaves them as
    // ClassInfo starts them.
    if (factory2 && factory2->getClassInfo2(i, &info2) == kResultOk)
    {
      std::memcpy(info.cid, info2.cid, sizeof(TUID));
      info.cardinality = info2.cardinality;
      info.category = fieldText(info2.category, PClassInfo::kCategorySize);
      info.name = fieldText(info2.name, PClassInfo::kNameSize);
      info.extended = true;
      info.classFlags = info2.classFlags;
      info.subCategories = fieldText(info2.subCategories, PClassInfo2::kSubCategoriesSize);
      info.vendor = fieldText(info2.vendor, PClassInfo2::kVendorSize);
      info.version = fieldText(info2.version, PClassInfo2::kVersionSize);
      info.sdkVersion = fieldText(info2.sdkVersion, PClassInfo2::kVersionSize);
    }
    else
    {
      PClassInfo info1 = {};
      if (factory->getClassInfo(i, &info1) != kResultOk)
        continue;
      std::memcpy(info.cid, info1.cid, sizeof(TUID));
      info.cardinality = info1.cardinality;
      info.category = fieldText(info1.category, PClassInfo::kCategorySize);
      info.name = fieldText(info1.name, PClassInfo::kNameSize);
    }
    description.classes.push_back(info);
  }
  return description;
}

// Returns the first listed class whose category is the audio effect class, in the factory's order;
// when there are several, the later ones are never chosen.
ClassInfo findAudioClass(const FactoryDescription& description)
{
  for (const ClassInfo& info : description.classes)
  {
    if (info.category == Vst::kVstAudioEffectClass)
      return info;
  }
  throw Error("the module lists no audio effect (no class of category \"" +
              std::string(Vst::kVstAudioEffectClass) + "\")");
}

} // namespace vst3host
