/*
 * Sets up and resizes the editor's graphics object. The constructor fixes the size and scale
 * limits, sizes one pending-value slot per parameter and allocates the frame buffer. Resize clamps
 * a request, reallocates the canvas, lets the platform window follow and reports the device-pixel
 * size to the delegate. PostResize only records a request under a mutex, and ProcessPendingResize
 * later replays it through Resize on the user-interface thread. A screen-scale change reallocates
 * the canvas but does not inform the host.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "IEditorDelegate.h"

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
  // For example, a 400 by 300 editor whose delegate reports no limits keeps widths 200 to 800 and
  // heights 150 to 600.
  if (dlg.GetEditorSizeLimits(minW, maxW, minH, maxH) && minW > 0 && maxW >= minW && minH > 0 && maxH >= minH)
    SetSizeConstraints(minW, maxW, minH, maxH);
  // A negative parameter count gives zero slots, so PostControlValueFromDelegate rejects every
  // index.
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
  // Swapped bounds are accepted: (800, 200) gives 200 to 800, so std::clamp in Resize always gets
  // lo <= hi.
  mMinWidth = std::min(widthLo, widthHi);
  mMaxWidth = std::max(widthLo, widthHi);
  mMinHeight = std::min(heightLo, heightHi);
  mMaxHeight = std::max(heightLo, heightHi);
}

void IGraphics::AllocateCanvas()
{
  // At least one pixel each way, so a zero-size editor still has a buffer. The black fill and
  // dirty mark make the next draw repaint everything.
  mCanvas.Resize(std::max(1, PixelWidth()), std::max(1, PixelHeight()));
  mCanvas.Fill(COLOR_BLACK);
  SetAllControlsDirty();
}

void IGraphics::Resize(int w, int h, float scale)
{
  w = std::clamp(w, mMinWidth, mMaxWidth);
  h = std::clamp(h, mMinHeight, mMaxHeight);
  // NaN keeps the current draw scale, so a caller can change only the size.
  if (std::isnan(scale))
    scale = GetDrawScale();
  scale = std::clamp(scale, mMinScale, mMaxScale);
  // Compared after clamping, so a request outside the limits that clamps to the current state does
  // nothing.
  if (w == Width() && h == Height() && scale == GetDrawScale())
    return;

  const bool sizeChanged = w != Width() || h != Height();
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  // The corner resizer hears of new bounds only when the logical size changes, not on a scale-only
  // change.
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
    // The request is taken and cleared under the lock, but Resize runs outside it, so PostResize
    // never waits on a redraw. A later post before this call replaces an earlier one.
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
  // Written as !(scale > 0) so NaN is rejected along with zero and negatives.
  if (!(scale > 0.f) || !std::isfinite(scale) || scale == mScreenScale)
    return;
  mScreenScale = scale;
  AllocateCanvas();
  PlatformResize();
}

void* IGraphics::OpenWindow(void* /*pParent*/)
{
  // The base class opens no platform window: it records the state, marks everything dirty and
  // returns null.
  mWindowOpen = true;
  SetAllControlsDirty();
  return nullptr;
}

void IGraphics::CloseWindow() { mWindowOpen = false; }

} // namespace igraphics
} // namespace iplug
