#include "IPlugVST3.h"

namespace iplug
{
IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config) : IPlugAPIBase(config), IPlugProcessor(config)
{
}

IPlugVST3::~IPlugVST3() = default;

} // namespace iplug
