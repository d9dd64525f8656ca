/*
 * Implements the editor's base control and its bitmap, resizer and bubble variants. A control's
 * normalised value changes either from the delegate, through SetValueFromDelegate, or from user
 * input, after which SetDirty(true) sends it to the delegate and runs the action function. The
 * film-strip controls share IBitmapBase, which maps a value to a frame and draws it centred. The
 * bubble is placed by ShowBubble and marks its old and new areas dirty through the graphics
 * object.
 */
#include "IControl.h"

#include <algorithm>
#include <cmath>

#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IParam.h"

namespace iplug
{
namespace igraphics
{
IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
: mRECT(bounds), mTargetRECT(bounds), mParamIdx(paramIdx), mActionFunc(std::move(actionFunc))
{
}

void IControl::SetGraphics(IGraphics* pGraphics, int tag, const char* group)
{
  mGraphics = pGraphics;
  mTag = tag;
  mGroup = group ? group : "";
  // Once attached, a control with a parameter starts from that parameter's normalised value, so
  // its first draw matches it.
  if (const IParam* param = GetParam())
    mValue = param->GetNormalized();
  mDirty = true;
}

IEditorDelegate* IControl::GetDelegate() const { return mGraphics ? mGraphics->GetDelegate() : nullptr; }

const IParam* IControl::GetParam() const
{
  IEditorDelegate* dlg = GetDelegate();
  // Null until SetGraphics supplies a graphics object with a delegate, and also for kNoParameter
  // or any lower index.
  return dlg && mParamIdx > kNoParameter ? dlg->GetParam(mParamIdx) : nullptr;
}

void IControl::OnMouseDown(float, float, const IMouseMod&) {}

void IControl::OnMouseOver(float, float, const IMouseMod&)
{
  if (!mMouseIsOver)
  {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut()
{
  if (mMouseIsOver)
  {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::SetValue(double normalizedValue)
{
  // NaN is ignored; unlike SetValueFromDelegate, this neither compares the value nor marks the
  // control dirty.
  if (!std::isnan(normalizedValue))
    mValue = std::clamp(normalizedValue, 0.0, 1.0);
}

void IControl::SetValueFromDelegate(double normalizedValue)
{
  if (std::isnan(normalizedValue))
    return;
  const double v = std::clamp(normalizedValue, 0.0, 1.0);
  if (v != mValue)
  {
    mValue = v;
    SetDirty(false);
  }
}

void IControl::SetDirty(bool triggerAction)
{
  mDirty = true;
  if (!triggerAction)
    return;
  // The delegate gets the value before the action function runs.
  if (mParamIdx > kNoParameter)
  {
    if (IEditorDelegate* dlg = GetDelegate())
      dlg->SendParameterValueFromUI(mParamIdx, mValue);
  }
  if (mActionFunc)
    mActionFunc(this);
}

void IControl::Hide(bool hide)
{
  if (mHide != hide)
  {
    mHide = hide;
    // The area is repainted whichever way the visibility changes, so a newly hidden control is
    // erased.
    if (mGraphics)
      mGraphics->SetDirtyRect(mRECT);
    mDirty = true;
  }
}

int IBitmapBase::FrameForValue(double normalizedValue) const
{
  const int n = mBitmap.N();
  if (n <= 1 || std::isnan(normalizedValue))
    return 0;
  const double v = std::clamp(normalizedValue, 0.0, 1.0);
  // Rounds to the nearest frame: with N = 5, v = 0.6 gives trunc(2.9) = 2 and v = 0.65 gives
  // trunc(3.1) = 3.
  return std::clamp(static_cast<int>((n - 1) * v + 0.5), 0, n - 1);
}

void IBitmapBase::DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double normalizedValue) const
{
  if (!mBitmap.IsValid())
    return;
  const float fw = mBitmap.FW(), fh = mBitmap.FH();
  // A 60-pixel frame in bounds spanning x 0 to 100 starts at x 20; the frame keeps its own size
  // whatever the bounds.
  const IRECT frame = IRECT::MakeXYWH(bounds.MW() - 0.5f * fw, bounds.MH() - 0.5f * fh, fw, fh);
  g.DrawBitmap(mBitmap, frame, FrameForValue(normalizedValue), &mBlend);
}

namespace
{
IRECT FrameBounds(float x, float y, const IBitmap& bitmap)
{
  return IRECT::MakeXYWH(x, y, bitmap.FW(), bitmap.FH());
}
} // namespace

IBitmapControl::IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx, EBlend blend)
: IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap, IBlend(blend, 1.f))
{
  mIgnoreMouse = true;
}

void IBitmapControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

IBKnobControl::IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction,
                             double gearing)
: IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap), mDirection(direction), mGearing(gearing)
{
}

void IBKnobControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

void IBKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod)
{
  const bool vertical = mDirection == EDirection::Vertical;
  const double extent = vertical ? mRECT.H() : mRECT.W();
  double gearing = mGearing;
  if (mod.S || mod.C)
    gearing *= 10.0;
  // With a zero-sized control or a non-positive gearing, the drag would divide by zero or run
  // backwards, so it is ignored.
  if (!(extent > 0.0) || !(gearing > 0.0))
    return;
  const double delta = vertical ? -double(dY) : double(dX);
  // Dragging up raises the value: a 100-pixel-high knob with gearing 4, moved up 20 pixels, gains
  // 20 / 400 = 0.05, or 0.005 with Shift.
  const double v = std::clamp(mValue + delta / (extent * gearing), 0.0, 1.0);
  if (v != mValue)
  {
    mValue = v;
    // Only a real change is sent, so dragging further past either end sends nothing more.
    SetDirty(true);
  }
}

IBSwitchControl::IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx)
: IControl(FrameBounds(x, y, bitmap), paramIdx), IBitmapBase(bitmap)
{
}

void IBSwitchControl::Draw(IGraphics& g) { DrawBitmapFrame(g, mRECT, mValue); }

void IBSwitchControl::OnMouseDown(float, float, const IMouseMod&)
{
  // A single-frame bitmap counts as two steps, so the switch toggles between 0 and 1.
  const int n = std::max(2, mBitmap.N());
  // With N = 3 each click adds 0.5, going 0, 0.5, 1; from 1 the sum 1.5 passes 1.25, so the value
  // returns to 0.
  double v = mValue + 1.0 / (n - 1);
  // Half a step of slack: the value may come back from the parameter a rounding error away from a frame.
  if (v > 1.0 + 0.5 / (n - 1))
    v = 0.0;
  mValue = std::clamp(v, 0.0, 1.0);
  SetDirty(true);
}

namespace
{
IRECT CornerOf(const IRECT& graphicsBounds, float size)
{
  // With size 20 and bounds ending at R = 400, B = 300, the handle spans 381 to 399 and 281 to
  // 299: 18 pixels, one pixel in from each edge.
  return IRECT(graphicsBounds.R - size + 1.f, graphicsBounds.B - size + 1.f, graphicsBounds.R - 1.f,
               graphicsBounds.B - 1.f);
}
} // namespace

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color,
                                             const IColor& mouseOverColour, const IColor& dragColor)
: IControl(CornerOf(graphicsBounds, size)), mSize(size), mColor(color), mMouseOverColor(mouseOverColour),
  mDragColor(dragColor)
{
}

void ICornerResizerControl::Draw(IGraphics& g)
{
  // The drag colour wins over the hover colour, which wins over the normal one.
  const IColor& c = mDragging ? mDragColor : mMouseIsOver ? mMouseOverColor : mColor;
  g.FillTriangle(c, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R, mRECT.B);
}

void ICornerResizerControl::OnMouseDown(float x, float y, const IMouseMod&)
{
  mDragging = true;
  // Redraws in the drag colour without sending a value or running the action function.
  SetDirty(false);
  if (mGraphics)
    mGraphics->OnResizeDragStart(x, y);
}

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&)
{
  if (mGraphics)
    mGraphics->OnDragResize(x, y);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&)
{
  mDragging = false;
  SetDirty(false);
}

void ICornerResizerControl::OnRescale(const IRECT& graphicsBounds)
{
  SetTargetAndDrawRECTs(CornerOf(graphicsBounds, mSize));
  SetDirty(false);
}

IBubbleControl::IBubbleControl(const IText& text, const IColor& fillColor, const IColor& strokeColor,
                               float roundness)
: IControl(IRECT()), mText(text), mFillColor(fillColor), mStrokeColor(strokeColor), mRoundness(roundness)
{
  mIgnoreMouse = true;
  mHide = true;
}

void IBubbleControl::ShowBubble(IControl* pCaller, float x, float y, const std::string& str, EDirection dir,
                                const IRECT& minimumContentBounds)
{
  if (!mGraphics)
    return;
  float tw = 0.f, th = 0.f;
  mGraphics->MeasureText(mText, str, tw, th);
  const float padX = 8.f, padY = 3.f, gap = 4.f;
  // Pads the measured text by 8 by 3 pixels; a longer text widens the box past the minimum, never
  // below it.
  const float w = std::max(minimumContentBounds.W(), std::ceil(tw) + 2.f * padX);
  const float h = std::max(minimumContentBounds.H(), std::ceil(th) + 2.f * padY);
  const IRECT editor = mGraphics->GetBounds();
  IRECT r;
  if (dir == EDirection::Vertical)
  {
    r = IRECT::MakeXYWH(x - 0.5f * w, y - gap - h, w, h);
    // The box moves below the caller only when there is a caller; without one it is left to the
    // shift that follows.
    if (r.T < editor.T && pCaller)
      r = IRECT::MakeXYWH(x - 0.5f * w, pCaller->GetRECT().B + gap, w, h);
  }
  else
  {
    r = IRECT::MakeXYWH(x + gap, y - 0.5f * h, w, h);
    if (r.R > editor.R && pCaller)
      r = IRECT::MakeXYWH(pCaller->GetRECT().L - gap - w, y - 0.5f * h, w, h);
  }
  // Keep the whole box inside the editor.
  const float dx = r.L < editor.L + 1.f ? editor.L + 1.f - r.L : r.R > editor.R - 1.f ? editor.R - 1.f - r.R : 0.f;
  const float dy = r.T < editor.T + 1.f ? editor.T + 1.f - r.T : r.B > editor.B - 1.f ? editor.B - 1.f - r.B : 0.f;
  // A box 10 pixels past an editor left edge at 0 moves right by 11, keeping a 1-pixel margin; a
  // box wider than the editor keeps its left side in view.
  r = IRECT(r.L + dx, r.T + dy, r.R + dx, r.B + dy);

  // The previous area is invalidated before the rectangle moves, so the old bubble is erased.
  if (mShown)
    mGraphics->SetDirtyRect(mRECT.GetPadded(1.f));
  SetTargetAndDrawRECTs(r);
  mStr = str;
  mCaller = pCaller;
  mShown = true;
  // Clears the mHide set in the constructor, so the bubble can be drawn.
  mHide = false;
  mGraphics->SetDirtyRect(mRECT.GetPadded(1.f));
  SetDirty(false);
}

void IBubbleControl::HideBubble()
{
  if (!mShown)
    return;
  mShown = false;
  mHide = true;
  // mRECT is left as it was, so the dirty area is where the bubble was last drawn.
  mCaller = nullptr;
  if (mGraphics)
    mGraphics->SetDirtyRect(mRECT.GetPadded(1.f));
}

void IBubbleControl::Draw(IGraphics& g)
{
  if (!mShown)
    return;
  // Inset by half a pixel so the 1-pixel stroke stays inside mRECT; the text uses the full
  // rectangle.
  const IRECT box = mRECT.GetPadded(-0.5f);
  g.FillRoundRect(mFillColor, box, mRoundness);
  g.DrawRoundRect(mStrokeColor, box, mRoundness, 1.f);
  g.DrawText(mText, mStr, mRECT);
}

void ShowBubbleVerticalActionFunc(IControl* pCaller)
{
  if (!pCaller)
    return;
  IGraphics* g = pCaller->GetUI();
  const IParam* param = pCaller->GetParam();
  if (!g || !param)
    return;
  const IRECT& b = pCaller->GetRECT();
  // Anchored at the caller's top centre, above it when there is room, with a content area of at
  // least 50 by 20.
  g->ShowBubbleControl(pCaller, b.MW(), b.T, param->GetDisplayWithLabel(), EDirection::Vertical,
                       IRECT(0.f, 0.f, 50.f, 20.f));
}

} // namespace igraphics
} // namespace iplug
