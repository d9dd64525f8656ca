#include "IPlugAAX.h"
#include "Tarvelo.h"

// The host's thread that instantiates the effect. A failed allocation or construction leaves MakePlug with the
// lock released and no memory held; the host then gets no object.
IACFUnknown* AAX_CALLBACK iplug::IPlugAAX::Create()
{
  try
  {
    Tarvelo* plug = MakePlug(InstanceInfo{});
    return plug ? static_cast<AAX_CIPlugParameters*>(plug) : nullptr;
  }
  catch (...)
  {
    return nullptr;
  }
}
