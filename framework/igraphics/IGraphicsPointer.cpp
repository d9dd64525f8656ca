/*
 * Routes mouse events for IGraphics. A hit test finds the control under a point, and a press
 * captures it, so drags and the release reach the same control even after the pointer leaves it.
 * Press and release bracket the host's parameter-change gesture. Hover tracking sends OnMouseOut
 * to the previous control when the control under the pointer changes. The resize handlers record
 * the drag's start in window points and turn later movement into a new scale or size.
 */
#include "IGraphics.h"

#include <algorithm>

#include "IEditorDelegate.h"

namespace iplug
{
namespace igraphics
{
IControl* IGraphics::ControlAt(float x, float y) const
{
  // The corner resizer is tested before the controls, so it wins over any control beneath it.
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetTargetRECT().Contains(x, y))
    return mCornerResizer.get();
  // Searches from the back of mControls, so controls added later are hit first; hidden controls
  // and those ignoring the mouse are skipped.
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl* c = it->get();
    if (!c->IsHidden() && !c->GetIgnoreMouse() && c->GetTargetRECT().Contains(x, y))
      return c;
  }
  return nullptr;
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  IControl* control = ControlAt(x, y);
  // Capture is set even to null, so a press on empty space clears any earlier capture and later
  // drags go nowhere.
  mCapturedControl = control;
  if (!control)
    return;
  const int paramIdx = control->GetParamIdx();
  // The gesture begins before the control's handler, so any value change made on the press falls
  // inside it.
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  // Drags with no movement are not passed on.
  if (mCapturedControl && (dX != 0.f || dY != 0.f))
    mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* control = mCapturedControl;
  // Capture is released before the handler runs, so the release is delivered at most once.
  mCapturedControl = nullptr;
  if (!control)
    return;
  control->OnMouseUp(x, y, mod);
  // The gesture ends after OnMouseUp, mirroring the press, so the control's last change is still
  // inside it.
  const int paramIdx = control->GetParamIdx();
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
  for (auto& bubble : mBubbles)
  {
    // Only bubbles shown for this control are hidden.
    if (bubble->IsShown() && bubble->GetCaller() == control)
      bubble->HideBubble();
  }
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mEnableMouseOver)
    return;
  IControl* control = ControlAt(x, y);
  // OnMouseOut fires only when the control under the pointer changes, while OnMouseOver reaches
  // the current control on every move.
  if (control != mMouseOverControl)
  {
    if (mMouseOverControl)
      mMouseOverControl->OnMouseOut();
    mMouseOverControl = control;
  }
  if (control)
    control->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mMouseOverControl)
    mMouseOverControl->OnMouseOut();
  mMouseOverControl = nullptr;
}

void IGraphics::OnResizeDragStart(float x, float y)
{
  // Window points: independent of the scale, which changes during the drag.
  mResizeStartScale = GetDrawScale();
  // Logical coordinates times the scale give window points.
  mResizeStartX = x * mResizeStartScale;
  mResizeStartY = y * mResizeStartScale;
}

void IGraphics::OnDragResize(float x, float y)
{
  const float scale = GetDrawScale();
  if (mResizerMode == EUIResizerMode::Scale)
  {
    // Example: width 300 at start scale 1, with the pointer moved 60 window points right, gives wx
    // = 360. With wy = 210 from height 200, the ratios are 1.2 and 1.05, and the new scale is the
    // larger, 1.2. Width and height stay as they are.
    const float wx = float(Width()) * mResizeStartScale + (x * scale - mResizeStartX);
    const float wy = float(Height()) * mResizeStartScale + (y * scale - mResizeStartY);
    const float newScale = std::max(wx / float(Width()), wy / float(Height()));
    Resize(Width(), Height(), newScale);
  }
  else
  {
    // In Size mode the pointer's logical position, truncated, becomes the new width and height at
    // the current scale.
    Resize(static_cast<int>(x), static_cast<int>(y), scale);
  }
}

} // namespace igraphics
} // namespace iplug
