/*
 * Builds the idle timer that calls OnIdle every kIdleTimerMs, and routes an editor edit into the
 * parameter, the host and the plug-in's change notice.
 */
#include "IPlugAPIBase.h"

namespace iplug
{
IPlugAPIBase::IPlugAPIBase(const Config& config) : IPluginBase(config)
{
  mTimer = Timer::Create([this](Timer&) { OnIdle(); }, kIdleTimerMs);
}

IPlugAPIBase::~IPlugAPIBase()
{
  if (mTimer)
    mTimer->Stop();
  mTimer = nullptr;
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->SetNormalized(normalizedValue);
  // The host gets the value read back from the parameter, not the argument as passed.
  InformHostOfParamChange(paramIdx, param->GetNormalized());
  OnParamChange(paramIdx, kUI, -1);
}

} // namespace iplug
