#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "IEditorDelegate.h"
#include "IGraphicsImage.h"

namespace iplug
{
namespace igraphics
{
IGraphics::IGraphics(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: mDelegate(&dlg), mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale), mMinScale(scale * 0.5f),
  mMaxScale(scale * 2.f), mMinWidth(w / 2), mMaxWidth(w * 2), mMinHeight(h / 2), mMaxHeight(h * 2)
{
  // The plug-in's configuration holds the editor's size limits; a bare delegate keeps half and twice the size.
  int minW = 0, maxW = 0, minH = 0, maxH = 0;
  if (dlg.GetEditorSizeLimits(minW, maxW, minH, maxH) && minW > 0 && maxW >= minW && minH > 0 && maxH >= minH)
    SetSizeConstraints(minW, maxW, minH, maxH);
  mNPendingValues = std::max(0, dlg.NParams());
  mPendingValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(mNPendingValues));
  for (int i = 0; i < mNPendingValues; ++i)
    mPendingValues[static_cast<size_t>(i)].store(std::numeric_limits<double>::quiet_NaN());
  AllocateCanvas();
}

IGraphics::~IGraphics()
{
  // Controls may refer to the bubble and to each other while they go; drop pointers first.
  mCapturedControl = nullptr;
  mMouseOverControl = nullptr;
  RemoveAllControls();
}

void IGraphics::SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi)
{
  mMinWidth = std::min(widthLo, widthHi);
  mMaxWidth = std::max(widthLo, widthHi);
  mMinHeight = std::min(heightLo, heightHi);
  mMaxHeight = std::max(heightLo, heightHi);
}

void IGraphics::AllocateCanvas()
{
  mCanvas.Resize(std::max(1, PixelWidth()), std::max(1, PixelHeight()));
  mCanvas.Fill(COLOR_BLACK);
  SetAllControlsDirty();
}

void IGraphics::Resize(int w, int h, float scale)
{
  w = std::clamp(w, mMinWidth, mMaxWidth);
  h = std::clamp(h, mMinHeight, mMaxHeight);
  if (std::isnan(scale))
    scale = GetDrawScale();
  scale = std::clamp(scale, mMinScale, mMaxScale);
  if (w == Width() && h == Height() && scale == GetDrawScale())
    return;

  const bool sizeChanged = w != Width() || h != Height();
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  if (sizeChanged && mCornerResizer)
    mCornerResizer->OnRescale(GetBounds());
  AllocateCanvas();
  PlatformResize();
  InformHostOfResize();
}

void IGraphics::PostResize(int w, int h, float scale)
{
  std::lock_guard<std::mutex> lock(mPendingMutex);
  mHasPendingResize = true;
  mPendingW = w;
  mPendingH = h;
  mPendingScale = scale;
}

bool IGraphics::ProcessPendingResize()
{
  int w = 0, h = 0;
  float scale = 0.f;
  {
    std::lock_guard<std::mutex> lock(mPendingMutex);
    if (!mHasPendingResize)
      return false;
    mHasPendingResize = false;
    w = mPendingW;
    h = mPendingH;
    scale = mPendingScale;
  }
  Resize(w, h, scale);
  return true;
}

void IGraphics::InformHostOfResize()
{
  mDelegate->EditorResizeFromUI(PixelWidth(), PixelHeight());
}

void IGraphics::SetScreenScale(float scale)
{
  if (!(scale > 0.f) || !std::isfinite(scale) || scale == mScreenScale)
    return;
  mScreenScale = scale;
  AllocateCanvas();
  PlatformResize();
}

void* IGraphics::OpenWindow(void* /*pParent*/)
{
  mWindowOpen = true;
  SetAllControlsDirty();
  return nullptr;
}

void IGraphics::CloseWindow() { mWindowOpen = false; }

// ------------------------------------------------------------------------------------------------ resources

void IGraphics::SetResourceTable(const EmbeddedResource* table, int count)
{
  mResources = table;
  mNResources = table ? count : 0;
}

IBitmap IGraphics::LoadBitmap(const char* fileName, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!fileName)
    return IBitmap();
  int count = mNResources;
  const EmbeddedResource* table = mResources ? mResources : GetModuleResources(count);
  const int startScale = StartScaleFor(targetScale, mScreenScale);
  int foundScale = 0;
  const EmbeddedResource* res = LocateBitmapResource(table, count, fileName, startScale, foundScale);
  if (!res)
    return IBitmap();

  std::lock_guard<std::mutex> lock(mCacheMutex);
  auto it = mBitmapCache.find(res);
  if (it == mBitmapCache.end())
  {
    PixelImage image;
    if (!DecodePNG(res->data, res->size, image))
      return IBitmap();
    it = mBitmapCache.emplace(res, std::make_unique<APIBitmap>(std::move(image), foundScale)).first;
  }
  return IBitmap(it->second.get(), nStates, framesAreHorizontal, startScale, fileName);
}

bool IGraphics::LoadFont(const char* fontID, const char* fileName)
{
  if (!fontID || !fileName)
    return false;
  int count = mNResources;
  const EmbeddedResource* table = mResources ? mResources : GetModuleResources(count);
  const EmbeddedResource* res = FindResource(table, count, ResourceTypeOf(fileName).c_str(), fileName);
  if (!res)
    return false;
  auto font = std::make_unique<IFontData>();
  if (!font->Load(res->data, res->size))
    return false;
  std::lock_guard<std::mutex> lock(mCacheMutex);
  mFonts[fontID] = std::move(font);
  return true;
}

const IFontData* IGraphics::GetFont(const std::string& fontID) const
{
  std::lock_guard<std::mutex> lock(mCacheMutex);
  auto it = mFonts.find(fontID);
  return it == mFonts.end() ? nullptr : it->second.get();
}

// ------------------------------------------------------------------------------------------------ controls

IControl* IGraphics::AttachControl(IControl* pControl, int ctrlTag, const char* group)
{
  if (!pControl)
    return nullptr;
  mControls.emplace_back(pControl);
  pControl->SetGraphics(this, ctrlTag, group);
  pControl->OnAttached();
  return pControl;
}

void IGraphics::AttachBackground(const char* fileName)
{
  auto* bg = new IBitmapControl(0.f, 0.f, LoadBitmap(fileName, 1, false), kNoParameter, EBlend::Default);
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
  if (!enable && mMouseOverControl)
  {
    mMouseOverControl->OnMouseOut();
    mMouseOverControl = nullptr;
  }
}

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
  mCapturedControl = nullptr;
  mMouseOverControl = nullptr;
  mControls.clear();
  mCornerResizer.reset();
  mBubbles.clear();
}

void IGraphics::ShowBubbleControl(IControl* pCaller, float x, float y, const std::string& str, EDirection dir,
                                  const IRECT& minimumContentBounds)
{
  if (IBubbleControl* bubble = GetBubbleControl(0))
    bubble->ShowBubble(pCaller, x, y, str, dir, minimumContentBounds);
}

void IGraphics::SetControlValuesFromDelegate(int paramIdx, double normalizedValue)
{
  if (std::isnan(normalizedValue) || paramIdx < 0)
    return;
  for (auto& control : mControls)
  {
    if (control->GetParamIdx() == paramIdx && control.get() != mCapturedControl)
      control->SetValueFromDelegate(normalizedValue);
  }
}

void IGraphics::PostControlValueFromDelegate(int paramIdx, double normalizedValue)
{
  if (paramIdx < 0 || paramIdx >= mNPendingValues || std::isnan(normalizedValue))
    return;
  mPendingValues[static_cast<size_t>(paramIdx)].store(normalizedValue);
  mHasPendingValues.store(true);
}

bool IGraphics::ProcessPendingControlValues()
{
  if (!mHasPendingValues.exchange(false))
    return false;
  for (int i = 0; i < mNPendingValues; ++i)
  {
    const double v = mPendingValues[static_cast<size_t>(i)].exchange(std::numeric_limits<double>::quiet_NaN());
    if (!std::isnan(v))
      SetControlValuesFromDelegate(i, v);
  }
  return true;
}

// ------------------------------------------------------------------------------------------------ pointer

IControl* IGraphics::ControlAt(float x, float y) const
{
  if (mCornerResizer && !mCornerResizer->IsHidden() && mCornerResizer->GetTargetRECT().Contains(x, y))
    return mCornerResizer.get();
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
  mCapturedControl = control;
  if (!control)
    return;
  const int paramIdx = control->GetParamIdx();
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->BeginInformHostOfParamChangeFromUI(paramIdx);
  control->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (mCapturedControl && (dX != 0.f || dY != 0.f))
    mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* control = mCapturedControl;
  mCapturedControl = nullptr;
  if (!control)
    return;
  control->OnMouseUp(x, y, mod);
  const int paramIdx = control->GetParamIdx();
  if (paramIdx > kNoParameter && mDelegate)
    mDelegate->EndInformHostOfParamChangeFromUI(paramIdx);
  for (auto& bubble : mBubbles)
  {
    if (bubble->IsShown() && bubble->GetCaller() == control)
      bubble->HideBubble();
  }
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mEnableMouseOver)
    return;
  IControl* control = ControlAt(x, y);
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
  mResizeStartX = x * mResizeStartScale;
  mResizeStartY = y * mResizeStartScale;
}

void IGraphics::OnDragResize(float x, float y)
{
  const float scale = GetDrawScale();
  if (mResizerMode == EUIResizerMode::Scale)
  {
    const float wx = float(Width()) * mResizeStartScale + (x * scale - mResizeStartX);
    const float wy = float(Height()) * mResizeStartScale + (y * scale - mResizeStartY);
    const float newScale = std::max(wx / float(Width()), wy / float(Height()));
    Resize(Width(), Height(), newScale);
  }
  else
  {
    Resize(static_cast<int>(x), static_cast<int>(y), scale);
  }
}

// ------------------------------------------------------------------------------------------------ drawing

void IGraphics::SetAllControlsDirty() { mDirtyRect = GetBounds(); }

void IGraphics::SetDirtyRect(const IRECT& bounds) { mDirtyRect = mDirtyRect.Union(bounds); }

bool IGraphics::IsDirty(IRECT& region) const
{
  IRECT r = mDirtyRect;
  for (const auto& c : mControls)
  {
    if (c->IsDirty())
      r = r.Union(c->GetRECT());
  }
  if (mCornerResizer && mCornerResizer->IsDirty())
    r = r.Union(mCornerResizer->GetRECT());
  for (const auto& b : mBubbles)
  {
    if (b->IsDirty())
      r = r.Union(b->GetRECT());
  }
  region = r.Intersect(GetBounds());
  return !region.Empty();
}

IRECT IGraphics::ToDevice(const IRECT& logical) const
{
  const float k = GetTotalScale();
  return IRECT(std::floor(logical.L * k), std::floor(logical.T * k), std::ceil(logical.R * k),
               std::ceil(logical.B * k));
}

void IGraphics::DrawRegion(const IRECT& region)
{
  const IRECT dev = ToDevice(region);
  mCanvas.SetClip(int(dev.L), int(dev.T), int(dev.R), int(dev.B));
  mCanvas.Fill(COLOR_BLACK);
  // Work in the logical region the device clip covers, so a control touching a partly covered pixel is drawn.
  const float k = GetTotalScale();
  const IRECT covered(dev.L / k, dev.T / k, dev.R / k, dev.B / k);
  for (auto& c : mControls)
  {
    if (!c->IsHidden() && c->GetRECT().Intersects(covered))
      c->Draw(*this);
    c->ClearDirty();
  }
  if (mCornerResizer)
  {
    if (!mCornerResizer->IsHidden() && mCornerResizer->GetRECT().Intersects(covered))
      mCornerResizer->Draw(*this);
    mCornerResizer->ClearDirty();
  }
  for (auto& b : mBubbles)
  {
    if (b->IsShown() && b->GetRECT().Intersects(covered))
      b->Draw(*this);
    b->ClearDirty();
  }
  mCanvas.ResetClip();
  mDirtyRect = IRECT();
}

IRECT IGraphics::DrawIfDirty()
{
  ProcessPendingResize();
  ProcessPendingControlValues();
  IRECT region;
  if (!IsDirty(region))
    return IRECT();
  DrawRegion(region);
  return ToDevice(region).Intersect(IRECT(0.f, 0.f, float(mCanvas.Width()), float(mCanvas.Height())));
}

void IGraphics::DrawAll()
{
  SetAllControlsDirty();
  DrawIfDirty();
}

void IGraphics::DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend)
{
  const APIBitmap* api = bitmap.GetAPIBitmap();
  if (!api)
    return;
  const int n = bitmap.N();
  frame = std::clamp(frame, 0, n - 1);
  const int fw = bitmap.GetFramesAreHorizontal() ? api->Width() / n : api->Width();
  const int fh = bitmap.GetFramesAreHorizontal() ? api->Height() : api->Height() / n;
  const int sx = bitmap.GetFramesAreHorizontal() ? frame * fw : 0;
  const int sy = bitmap.GetFramesAreHorizontal() ? 0 : frame * fh;
  const float k = GetTotalScale();
  const float weight = pBlend ? pBlend->mWeight : 1.f;
  mCanvas.DrawImage(api->Image(), sx, sy, fw, fh, bounds.L * k, bounds.T * k, bounds.W() * k, bounds.H() * k,
                    weight);
}

void IGraphics::FillRoundRect(const IColor& colour, const IRECT& bounds, float radius)
{
  const float k = GetTotalScale();
  mCanvas.FillRoundRect(bounds.L * k, bounds.T * k, bounds.R * k, bounds.B * k, radius * k, colour);
}

void IGraphics::DrawRoundRect(const IColor& colour, const IRECT& bounds, float radius, float thickness)
{
  const float k = GetTotalScale();
  mCanvas.StrokeRoundRect(bounds.L * k, bounds.T * k, bounds.R * k, bounds.B * k, radius * k, thickness * k,
                          colour);
}

void IGraphics::FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3)
{
  const float k = GetTotalScale();
  mCanvas.FillTriangle(x1 * k, y1 * k, x2 * k, y2 * k, x3 * k, y3 * k, colour);
}

void IGraphics::MeasureText(const IText& text, const std::string& str, float& width, float& height) const
{
  width = height = 0.f;
  const IFontData* font = GetFont(text.mFont);
  if (!font)
    return;
  float ascent = 0.f, descent = 0.f;
  font->GetVMetrics(text.mSize, ascent, descent);
  width = font->MeasureText(str, text.mSize);
  height = ascent - descent;
}

void IGraphics::DrawText(const IText& text, const std::string& str, const IRECT& bounds)
{
  const IFontData* font = GetFont(text.mFont);
  if (!font)
    return;
  const float k = GetTotalScale();
  const float em = text.mSize * k;
  float ascent = 0.f, descent = 0.f;
  font->GetVMetrics(em, ascent, descent);
  const float width = font->MeasureText(str, em);
  const float l = bounds.L * k, r = bounds.R * k, t = bounds.T * k, b = bounds.B * k;
  const float x = text.mAlign == EAlign::Near ? l : text.mAlign == EAlign::Far ? r - width : 0.5f * (l + r - width);
  const float lineH = ascent - descent;
  const float top = text.mVAlign == EVAlign::Top ? t : text.mVAlign == EVAlign::Bottom ? b - lineH
                                                                                       : 0.5f * (t + b - lineH);
  font->DrawText(mCanvas, str, x, top + ascent, em, text.mFGColor);
}

} // namespace igraphics
} // namespace iplug
