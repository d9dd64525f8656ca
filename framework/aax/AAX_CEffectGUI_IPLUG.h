#pragma once

#include "AAX.h"

namespace iplug
{
class IPlugAAX;

/** The editor's AAX view: the plug-in's bitmap editor opened in the host's view container (an HWND on Windows,
 *  an X11 window ID on Linux; a container of type NULL gives an offscreen editor). The object holds a reference
 *  on the instance's effect parameters from Initialize to Uninitialize, so the plug-in outlives it.
 *  User-interface thread only. */
class AAX_CEffectGUI_IPLUG final : public AAX_CEffectGUI
{
public:
  /** The create procedure with ID 1: a new view object holding one reference, or null. */
  static IACFUnknown* AAX_CALLBACK Create();

  ~AAX_CEffectGUI_IPLUG() override;

  AAX_Result Uninitialize() override;
  /** The open editor's window size in points; while closed, the size its next opening will have. */
  AAX_Result GetViewSize(AAX_Point* size) const override;
  /** On Linux the host's idle call drives the X connection, the redraws and the plug-in's idle timer. */
  AAX_Result TimerWakeup() override;
  /** Moves the open editor's controls to the parameter's value. */
  AAX_Result ParameterUpdated(AAX_CParamID id) override;

private:
  void CreateViewContents() override;
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

  IPlugAAX* mPlug = nullptr;
  bool mEditorOpen = false;
};

} // namespace iplug
