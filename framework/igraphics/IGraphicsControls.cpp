/*
 * Attaches and owns the controls of IGraphics and routes parameter values to them. Ordinary
 * controls go into mControls in draw order, with the background inserted first. The corner resizer
 * and bubbles are held separately. Each control gets SetGraphics before OnAttached. Values reach
 * controls either at once through SetControlValuesFromDelegate, or through lock-free pending
 * slots. PostControlValueFromDelegate stores the latest value per parameter and raises a flag, and
 * ProcessPendingControlValues drains the slots on the user-interface thread.
 */
#include "IGraphics.h"

#include <cmath>
#include <limits>

namespace iplug
{
namespace igraphics
{
IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  if (!pControl)
    return nullptr;
  // mControls takes ownership, so the caller must not delete the control. Attach order is the
  // order DrawRegion draws in.
  mControls.emplace_back(pControl);
  pControl->SetGraphics(this, ctrlTag, group);
  pControl->OnAttached();
  return pControl;
}

void IGraphics::AttachBackground(const char* fileName)
{
  auto* bg = new IBitmapControl(0.f, 0.f, LoadBitmap(fileName, 1, false), kNoParameter, EBlend::Default);
  // Put first so it is drawn beneath every other control.
  mControls.emplace(mControls.begin(), bg);
  bg->SetGraphics(this, kNoTag, "");
  bg->OnAttached();
}

void IGraphics::AttachCornerResizer(EUIResizerMode sizeMode, bool layoutOnResize, const IColor& color,
                                    const IColor& mouseOverColor, const IColor& dragColor, float size)
{
  AttachCornerResizer(new ICornerResizerControl(GetBounds(), size, color, mouseOverColor, dragColor), sizeMode,
                      layoutOnResize);
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode, bool layoutOnResize)
{
  // Owned before the checks, so a null or second handle is destroyed here and the first resizer
  // kept.
  std::unique_ptr<ICornerResizerControl> owned(pControl);
  if (!owned || mCornerResizer)
    return;
  mCornerResizer = std::move(owned);
  mResizerMode = sizeMode;
  mLayoutOnResize = layoutOnResize;
  mCornerResizer->SetGraphics(this, kNoTag, "");
  mCornerResizer->OnAttached();
}

void IGraphics::AttachBubbleControl(const IText& text)
{
  AttachBubbleControl(new IBubbleControl(text));
}

void IGraphics::AttachBubbleControl(IBubbleControl* pControl)
{
  if (!pControl)
    return;
  mBubbles.emplace_back(pControl);
  pControl->SetGraphics(this, kNoTag, "");
  pControl->OnAttached();
}

void IGraphics::EnableMouseOver(bool enable)
{
  mEnableMouseOver = enable;
  // Disabling sends OnMouseOut to the hovered control before the pointer to it is forgotten.
  if (!enable && mMouseOverControl)
  {
    mMouseOverControl->OnMouseOut();
    mMouseOverControl = nullptr;
  }
}

// The flag stays false on a platform that reports no touch input, whatever is requested.
void IGraphics::EnableMultiTouch(bool enable) { mEnableMultiTouch = enable && PlatformSupportsMultiTouch(); }

IControl* IGraphics::GetControl(int idx) const
{
  return idx >= 0 && idx < NControls() ? mControls[static_cast<size_t>(idx)].get() : nullptr;
}

IBubbleControl* IGraphics::GetBubbleControl(int idx) const
{
  return idx >= 0 && idx < NBubbles() ? mBubbles[static_cast<size_t>(idx)].get() : nullptr;
}

void IGraphics::RemoveAllControls()
{
  // The raw pointers are cleared before the containers destroy the controls they point to.
  mCapturedControl = nullptr;
  mMouseOverControl = nullptr;
  mControls.clear();
  mCornerResizer.reset();
  mBubbles.clear();
}

void IGraphics::ShowBubbleControl(IControl* pCaller, float x, float y, const std::string& str, EDirection dir,
                                  const IRECT& minimumContentBounds)
{
  // Only the first bubble is used; with no bubble attached the call does nothing.
  if (IBubbleControl* bubble = GetBubbleControl(0))
    bubble->ShowBubble(pCaller, x, y, str, dir, minimumContentBounds);
}

void IGraphics::SetControlValuesFromDelegate(int paramIdx, double normalizedValue)
{
  if (std::isnan(normalizedValue) || paramIdx < 0)
    return;
  for (auto& control : mControls)
  {
    // The control the mouse holds is skipped, so a value from the delegate does not override a
    // drag in progress.
    if (control->GetParamIdx() == paramIdx && control.get() != mCapturedControl)
      control->SetValueFromDelegate(normalizedValue);
  }
}

void IGraphics::PostControlValueFromDelegate(int paramIdx, double normalizedValue)
{
  if (paramIdx < 0 || paramIdx >= mNPendingValues || std::isnan(normalizedValue))
    return;
  // Overwrites any unread value for this parameter, so only the latest is applied. The slot is
  // stored before the flag is raised.
  mPendingValues[static_cast<size_t>(paramIdx)].store(normalizedValue);
  mHasPendingValues.store(true);
}

bool IGraphics::ProcessPendingControlValues()
{
  // The flag is cleared before the scan, so a post made during the scan raises it again and is
  // handled next time instead of being lost.
  if (!mHasPendingValues.exchange(false))
    return false;
  for (int i = 0; i < mNPendingValues; ++i)
  {
    // Taking the value and resetting the slot to NaN in one atomic step keeps a concurrent post
    // from being cleared unread.
    const double v = mPendingValues[static_cast<size_t>(i)].exchange(std::numeric_limits<double>::quiet_NaN());
    if (!std::isnan(v))
      SetControlValuesFromDelegate(i, v);
  }
  return true;
}

} // namespace igraphics
} // namespace iplug
