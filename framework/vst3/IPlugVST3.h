#pragma once

#include "../core/IPlugAPIBase.h"
#include "../core/IPlugProcessor.h"

namespace iplug
{
/** The VST3 per-format base. */
class IPlugVST3 : public IPlugAPIBase, public IPlugProcessor
{
public:
  IPlugVST3(const InstanceInfo& info, const Config& config);
  ~IPlugVST3() override;
};

} // namespace iplug
