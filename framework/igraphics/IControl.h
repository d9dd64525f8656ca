#pragma once

#include <functional>
#include <string>

#include "IGraphicsStructs.h"
#include "IPlugConstants.h"

namespace iplug
{
class IEditorDelegate;
class IParam;

namespace igraphics
{
class IGraphics;
class IControl;

using IActionFunction = std::function<void(IControl* pCaller)>;

constexpr int kNoTag = -1;

/** A control of the editor: bounds in logical pixels, an optional parameter and a normalised value (0 to 1).
 *  Controls live on the user-interface thread only. */
class IControl
{
public:
  IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction actionFunc = nullptr);
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;
  virtual ~IControl() = default;

  virtual void Draw(IGraphics& g) = 0;

  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseDrag(float /*x*/, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {}
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();

  /** Called once the control is in a graphics object. */
  virtual void OnAttached() {}

  /** A value sent by the delegate: stored and, if it changed, the control is marked for redrawing. */
  virtual void SetValueFromDelegate(double normalizedValue);
  void SetValue(double normalizedValue);
  double GetValue() const { return mValue; }

  /** Marks the control for redrawing; with triggerAction, an edit by the user: the value goes to the delegate
   *  and the action function runs. */
  virtual void SetDirty(bool triggerAction = true);
  bool IsDirty() const { return mDirty; }
  void ClearDirty() { mDirty = false; }

  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& bounds) { mRECT = bounds; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& bounds) { mTargetRECT = bounds; }
  void SetTargetAndDrawRECTs(const IRECT& bounds) { mRECT = mTargetRECT = bounds; }

  int GetParamIdx() const { return mParamIdx; }
  const IParam* GetParam() const;
  int GetTag() const { return mTag; }
  const std::string& GetGroup() const { return mGroup; }

  void SetActionFunction(IActionFunction actionFunc) { mActionFunc = std::move(actionFunc); }
  const IActionFunction& GetActionFunction() const { return mActionFunc; }

  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool IsHidden() const { return mHide; }
  void Hide(bool hide);
  bool GetMouseIsOver() const { return mMouseIsOver; }

  IGraphics* GetUI() const { return mGraphics; }
  IEditorDelegate* GetDelegate() const;

  /** Set by the graphics object when the control is attached. */
  void SetGraphics(IGraphics* pGraphics, int tag, const char* group);

protected:
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  double mValue = 0.0;
  bool mDirty = true;
  bool mIgnoreMouse = false;
  bool mHide = false;
  bool mMouseIsOver = false;
  int mTag = kNoTag;
  std::string mGroup;
  IActionFunction mActionFunc;
  IGraphics* mGraphics = nullptr;
};

/** Film-strip drawing shared by the bitmap controls. */
class IBitmapBase
{
public:
  IBitmapBase(const IBitmap& bitmap, const IBlend& blend = IBlend()) : mBitmap(bitmap), mBlend(blend) {}
  const IBitmap& GetBitmap() const { return mBitmap; }
  const IBlend& GetBlend() const { return mBlend; }
  /** The frame shown for a normalised value: trunc((N - 1) * v + 0.5), limited to 0 ... N - 1. */
  int FrameForValue(double normalizedValue) const;
  /** Draws the frame for the value centred in the bounds. */
  void DrawBitmapFrame(IGraphics& g, const IRECT& bounds, double normalizedValue) const;

protected:
  IBitmap mBitmap;
  IBlend mBlend;
};

/** A bitmap showing the frame of its value; it takes no mouse input (a background or a meter). */
class IBitmapControl : public IControl, public IBitmapBase
{
public:
  IBitmapControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter,
                 EBlend blend = EBlend::Default);
  void Draw(IGraphics& g) override;
};

/** A film-strip knob: dragging moves the value by -dY / (knob height * gearing); Shift or Ctrl ten times finer. */
class IBKnobControl : public IControl, public IBitmapBase
{
public:
  IBKnobControl(float x, float y, const IBitmap& bitmap, int paramIdx, EDirection direction = EDirection::Vertical,
                double gearing = 4.0);
  void Draw(IGraphics& g) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  EDirection GetDirection() const { return mDirection; }
  double GetGearing() const { return mGearing; }

private:
  EDirection mDirection;
  double mGearing;
};

/** A film-strip switch: a click advances the value by 1 / (N - 1) and wraps past 1 back to 0. */
class IBSwitchControl : public IControl, public IBitmapBase
{
public:
  IBSwitchControl(float x, float y, const IBitmap& bitmap, int paramIdx = kNoParameter);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
};

/** The handle in the editor's bottom-right corner; dragging it rescales (or resizes) the editor. */
class ICornerResizerControl : public IControl
{
public:
  ICornerResizerControl(const IRECT& graphicsBounds, float size, const IColor& color = IColor(10, 0, 0, 0),
                        const IColor& mouseOverColour = COLOR_BLACK, const IColor& dragColor = COLOR_BLACK);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  /** Places the handle in the corner of new graphics bounds. */
  void OnRescale(const IRECT& graphicsBounds);
  float GetSize() const { return mSize; }
  const IColor& GetColor() const { return mColor; }
  const IColor& GetMouseOverColor() const { return mMouseOverColor; }
  const IColor& GetDragColor() const { return mDragColor; }
  bool IsDragging() const { return mDragging; }

private:
  float mSize;
  IColor mColor, mMouseOverColor, mDragColor;
  bool mDragging = false;
};

/** The value bubble: a rounded box with a text, shown next to a control while the user changes it. */
class IBubbleControl : public IControl
{
public:
  IBubbleControl(const IText& text = DEFAULT_TEXT, const IColor& fillColor = COLOR_WHITE,
                 const IColor& strokeColor = COLOR_BLACK, float roundness = 5.f);
  void Draw(IGraphics& g) override;

  /** Shows `str` anchored at (x, y): above that point for the vertical direction (below the caller when there
   *  is no room above), beside it for the horizontal one; the content area is at least the minimum bounds. */
  void ShowBubble(IControl* pCaller, float x, float y, const std::string& str, EDirection dir,
                  const IRECT& minimumContentBounds);
  void HideBubble();
  bool IsShown() const { return mShown; }
  IControl* GetCaller() const { return mCaller; }
  const std::string& GetText() const { return mStr; }
  const IText& GetTextStyle() const { return mText; }
  const IColor& GetFillColor() const { return mFillColor; }
  const IColor& GetStrokeColor() const { return mStrokeColor; }
  float GetRoundness() const { return mRoundness; }

private:
  IText mText;
  IColor mFillColor, mStrokeColor;
  float mRoundness;
  std::string mStr;
  IControl* mCaller = nullptr;
  bool mShown = false;
};

/** Shows the caller's parameter value (display text, blank, label) in the bubble above the caller. */
void ShowBubbleVerticalActionFunc(IControl* pCaller);

} // namespace igraphics
} // namespace iplug
