#pragma once

#include "IPluginBase.h"
#include "IPlugTimer.h"

namespace iplug
{
/** The API base: the idle timer and the paths through which parameter edits reach the host. */
class IPlugAPIBase : public IPluginBase
{
public:
  static constexpr int kIdleTimerMs = 20;

  explicit IPlugAPIBase(const Config& config);
  ~IPlugAPIBase() override;

  /** Called at each tick of the idle timer, on the user-interface thread, with the timer-list lock held. */
  virtual void OnIdle() {}

  /** Format glue: tell the host that an edit begins, its new value, that it ends. */
  virtual void BeginInformHostOfParamChange(int /*paramIdx*/) {}
  virtual void InformHostOfParamChange(int /*paramIdx*/, double /*normalizedValue*/) {}
  virtual void EndInformHostOfParamChange(int /*paramIdx*/) {}
  /** Format glue: ask the host for a new editor size in pixels; true when the host agreed. */
  virtual bool EditorResize(int /*width*/, int /*height*/) { return false; }

  /** An edit of the editor: sets the parameter, tells the host and announces it with kUI. */
  void SetParameterValue(int paramIdx, double normalizedValue);

  void BeginInformHostOfParamChangeFromUI(int paramIdx) override { BeginInformHostOfParamChange(paramIdx); }
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override
  {
    SetParameterValue(paramIdx, normalizedValue);
  }
  void EndInformHostOfParamChangeFromUI(int paramIdx) override { EndInformHostOfParamChange(paramIdx); }
  bool EditorResizeFromUI(int width, int height) override { return EditorResize(width, height); }

  Timer* GetIdleTimer() const { return mTimer; }

private:
  Timer* mTimer = nullptr;
};

} // namespace iplug
