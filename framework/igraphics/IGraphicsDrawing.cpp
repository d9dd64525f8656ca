/*
 * Drawing side of IGraphics: tracks what needs redrawing and maps control drawing calls from
 * logical to device pixels on the Canvas. DrawIfDirty is the per-frame entry point. It first
 * applies a posted resize and posted control values. It then unions mDirtyRect with the rectangle
 * of every dirty control, resizer and bubble, and repaints only that region under a clip. It
 * returns the device rectangle it changed. The drawing operations multiply coordinates by the
 * total scale (draw scale times screen scale) before handing them to the Canvas.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>

namespace iplug
{
namespace igraphics
{
// Replaces the dirty rectangle with the whole editor rather than extending it.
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
  // Limited to the editor's bounds, so a control lying wholly outside causes no redraw.
  region = r.Intersect(GetBounds());
  return !region.Empty();
}

IRECT IGraphics::ToDevice(const IRECT& logical) const
{
  const float k = GetTotalScale();
  // Rounded outward so partly covered pixels are included: at total scale 1.5, logical 3.5..10.1
  // becomes device 5..16.
  return IRECT(std::floor(logical.L * k), std::floor(logical.T * k), std::ceil(logical.R * k),
               std::ceil(logical.B * k));
}

void IGraphics::DrawRegion(const IRECT& region)
{
  const IRECT dev = ToDevice(region);
  mCanvas.SetClip(int(dev.L), int(dev.T), int(dev.R), int(dev.B));
  // The region is cleared to black first, so controls draw over a fresh background rather than the
  // previous frame.
  mCanvas.Fill(COLOR_BLACK);
  // Work in the logical region the device clip covers, so a control touching a partly covered pixel is drawn.
  const float k = GetTotalScale();
  // For example, at k = 1.5 device 5..16 covers logical 3.33..10.67, slightly more than the dirty
  // region.
  const IRECT covered(dev.L / k, dev.T / k, dev.R / k, dev.B / k);
  for (auto& c : mControls)
  {
    if (!c->IsHidden() && c->GetRECT().Intersects(covered))
      c->Draw(*this);
    // Dirty flags are cleared even on hidden or untouched controls; their rectangles were already
    // part of this region.
    c->ClearDirty();
  }
  // Drawn after the controls and before the bubbles, so bubbles end up topmost.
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
  // The resize comes first: its reallocation marks everything dirty, so the new canvas is drawn in
  // this same pass.
  ProcessPendingResize();
  ProcessPendingControlValues();
  IRECT region;
  if (!IsDirty(region))
    return IRECT();
  DrawRegion(region);
  // Clipped to the buffer, since outward rounding can reach a pixel past it.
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
  // An out-of-range frame is clamped to the first or last one.
  frame = std::clamp(frame, 0, n - 1);
  // Frames split the strip evenly: three horizontal frames in a 300 by 100 image are 100 by 100
  // each, and frame 2 starts at x 200.
  const int fw = bitmap.GetFramesAreHorizontal() ? api->Width() / n : api->Width();
  const int fh = bitmap.GetFramesAreHorizontal() ? api->Height() : api->Height() / n;
  const int sx = bitmap.GetFramesAreHorizontal() ? frame * fw : 0;
  const int sy = bitmap.GetFramesAreHorizontal() ? 0 : frame * fh;
  const float k = GetTotalScale();
  // Only the blend's weight is used; no blend means full weight.
  const float weight = pBlend ? pBlend->mWeight : 1.f;
  mCanvas.DrawImage(api->Image(), sx, sy, fw, fh, bounds.L * k, bounds.T * k, bounds.W() * k, bounds.H() * k,
                    weight);
}

void IGraphics::FillRoundRect(const IColor& colour, const IRECT& bounds, float radius)
{
  const float k = GetTotalScale();
  // The corner radius is scaled along with the rectangle.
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
  // Measured at the logical size, so both results are in logical pixels.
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
  // Metrics and glyphs use the device-pixel size, so text is laid out at the resolution it is
  // drawn at.
  const float em = text.mSize * k;
  float ascent = 0.f, descent = 0.f;
  font->GetVMetrics(em, ascent, descent);
  const float width = font->MeasureText(str, em);
  const float l = bounds.L * k, r = bounds.R * k, t = bounds.T * k, b = bounds.B * k;
  // Near aligns to the left edge and Far to the right; otherwise centred. For example, l 0, r 100
  // and width 40 give x 30.
  const float x = text.mAlign == EAlign::Near ? l : text.mAlign == EAlign::Far ? r - width : 0.5f * (l + r - width);
  const float lineH = ascent - descent;
  const float top = text.mVAlign == EVAlign::Top ? t : text.mVAlign == EVAlign::Bottom ? b - lineH
                                                                                       : 0.5f * (t + b - lineH);
  // The baseline sits ascent below the line's top.
  font->DrawText(mCanvas, str, x, top + ascent, em, text.mFGColor);
}

} // namespace igraphics
} // namespace iplug
