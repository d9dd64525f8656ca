#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IControl.h"
#include "IGraphicsCanvas.h"
#include "IGraphicsFont.h"
#include "IGraphicsResources.h"
#include "IGraphicsStructs.h"

namespace iplug
{
class IEditorDelegate;

namespace igraphics
{

/** The editor's graphics object: its logical size, draw scale and limits, its controls, the bitmaps and fonts
 *  they use, and the software frame buffer they are drawn into. The platform window (IGraphicsWin) shows that
 *  buffer and feeds pointer events in; without a window the object renders offscreen.
 *
 *  Sizes: the logical size (Width, Height) times the draw scale is the window's size in the screen's points;
 *  times the screen scale as well, its size in device pixels (the frame buffer's size).
 *  Everything here runs on the user-interface thread, except the getters of the size and scale and
 *  PostResize, which any thread may call. The delegate is the framework core's IEditorDelegate: what the drawing
 *  layer needs of the plug-in (its parameters, the edits it reports, the editor's size limits and the host's
 *  window size) is declared there. */
class IGraphics
{
public:
  IGraphics(IEditorDelegate& dlg, int w, int h, int fps = 0, float scale = 1.f);
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  virtual ~IGraphics();

  int Width() const { return mWidth.load(); }
  int Height() const { return mHeight.load(); }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale.load(); }
  float GetScreenScale() const { return mScreenScale; }
  float GetTotalScale() const { return GetDrawScale() * mScreenScale; }
  IEditorDelegate* GetDelegate() const { return mDelegate; }
  IRECT GetBounds() const { return IRECT(0.f, 0.f, float(Width()), float(Height())); }
  /** The window in the screen's points and in device pixels. */
  int WindowWidth() const { return static_cast<int>(Width() * GetDrawScale()); }
  int WindowHeight() const { return static_cast<int>(Height() * GetDrawScale()); }
  int PixelWidth() const { return static_cast<int>(Width() * GetDrawScale() * mScreenScale); }
  int PixelHeight() const { return static_cast<int>(Height() * GetDrawScale() * mScreenScale); }

  /** Resizes within the editor's limits (width, height; draw scale within half and twice the scale at
   *  creation); does nothing when nothing changes, else redraws and asks the host for the new window size. */
  virtual void Resize(int w, int h, float scale);
  /** Any thread: a resize to be done by the next ProcessPendingResize on the user-interface thread. */
  virtual void PostResize(int w, int h, float scale);
  /** Does a posted resize, if any; returns whether there was one. */
  bool ProcessPendingResize();
  void SetSizeConstraints(int widthLo, int widthHi, int heightLo, int heightHi);
  void GetScaleLimits(float& lo, float& hi) const
  {
    lo = mMinScale;
    hi = mMaxScale;
  }
  /** The screen's scale (a host's content scale factor); the logical size does not change. */
  void SetScreenScale(float scale);

  /** Opens the platform window inside `pParent`; null (or this base class) renders offscreen only. */
  virtual void* OpenWindow(void* pParent);
  virtual void CloseWindow();
  bool IsWindowOpen() const { return mWindowOpen; }

  // Resources.
  /** The table resources are found in; null uses the module's own (GetModuleResources). */
  void SetResourceTable(const EmbeddedResource* table, int count);
  /** Loads a film strip following the resource lookup rule; target scale 0 is the screen's. Bitmaps are cached
   *  per graphics object by name and scale. An unknown name gives an invalid bitmap. */
  IBitmap LoadBitmap(const char* fileName, int nStates = 1, bool framesAreHorizontal = false, int targetScale = 0);
  /** Registers the font resource `fileName` under `fontID`. */
  bool LoadFont(const char* fontID, const char* fileName);
  const IFontData* GetFont(const std::string& fontID) const;

  // Controls.
  IControl* AttachControl(IControl* pControl, int ctrlTag = kNoTag, const char* group = "");
  void AttachBackground(const char* fileName);
  void AttachCornerResizer(EUIResizerMode sizeMode = EUIResizerMode::Scale, bool layoutOnResize = false,
                           const IColor& color = IColor(10, 0, 0, 0), const IColor& mouseOverColor = COLOR_BLACK,
                           const IColor& dragColor = COLOR_BLACK, float size = 20.f);
  /** Takes ownership; a second handle is discarded and the first kept. */
  void AttachCornerResizer(ICornerResizerControl* pControl, EUIResizerMode sizeMode, bool layoutOnResize);
  void AttachBubbleControl(const IText& text = DEFAULT_TEXT);
  void AttachBubbleControl(IBubbleControl* pControl);
  void EnableMouseOver(bool enable);
  bool MouseOverEnabled() const { return mEnableMouseOver; }
  /** Multi-touch exists only where the platform reports touch input; the X11 window has none. */
  void EnableMultiTouch(bool enable);
  bool MultiTouchEnabled() const { return mEnableMultiTouch; }
  virtual bool PlatformSupportsMultiTouch() const { return false; }

  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) const;
  ICornerResizerControl* GetCornerResizer() const { return mCornerResizer.get(); }
  int NBubbles() const { return static_cast<int>(mBubbles.size()); }
  IBubbleControl* GetBubbleControl(int idx = 0) const;
  EUIResizerMode GetResizerMode() const { return mResizerMode; }
  bool GetLayoutOnResize() const { return mLayoutOnResize; }
  void RemoveAllControls();

  void ShowBubbleControl(IControl* pCaller, float x, float y, const std::string& str, EDirection dir,
                         const IRECT& minimumContentBounds);

  /** Moves every control bound to the parameter, except one the mouse holds. */
  virtual void SetControlValuesFromDelegate(int paramIdx, double normalizedValue);
  /** Any thread but the audio thread: the same, done by the next redraw on the user-interface thread. The
   *  latest value per parameter wins; nothing is allocated. */
  virtual void PostControlValueFromDelegate(int paramIdx, double normalizedValue);
  /** Does the posted control values; returns whether there were any. */
  bool ProcessPendingControlValues();

  // Pointer input, logical pixels (the window converts from its own).
  void OnMouseDown(float x, float y, const IMouseMod& mod);
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
  void OnMouseUp(float x, float y, const IMouseMod& mod);
  /** Tracks the control under the pointer while mouse-over is enabled. */
  void OnMouseOver(float x, float y, const IMouseMod& mod);
  void OnMouseOut();
  IControl* GetCapturedControl() const { return mCapturedControl; }
  IControl* GetMouseOverControl() const { return mMouseOverControl; }
  /** The corner handle's drag, logical pointer position. */
  void OnDragResize(float x, float y);
  void OnResizeDragStart(float x, float y);

  // Drawing.
  void SetAllControlsDirty();
  void SetDirtyRect(const IRECT& bounds);
  /** The logical region that needs redrawing; false when nothing does. */
  bool IsDirty(IRECT& region) const;
  /** Redraws what changed; returns the device-pixel rectangle updated (empty when nothing was). */
  IRECT DrawIfDirty();
  /** Redraws everything. */
  void DrawAll();
  const Canvas& GetCanvas() const { return mCanvas; }

  // Drawing operations for controls, logical pixels.
  void DrawBitmap(const IBitmap& bitmap, const IRECT& bounds, int frame, const IBlend* pBlend = nullptr);
  void FillRoundRect(const IColor& colour, const IRECT& bounds, float radius);
  void DrawRoundRect(const IColor& colour, const IRECT& bounds, float radius, float thickness = 1.f);
  void FillTriangle(const IColor& colour, float x1, float y1, float x2, float y2, float x3, float y3);
  void DrawText(const IText& text, const std::string& str, const IRECT& bounds);
  /** The text's width and line height in logical pixels. */
  void MeasureText(const IText& text, const std::string& str, float& width, float& height) const;

protected:
  /** The platform window follows a new size. */
  virtual void PlatformResize() {}
  /** Asks the host for the new window size in device pixels. */
  void InformHostOfResize();
  IRECT ToDevice(const IRECT& logical) const;

  IEditorDelegate* mDelegate;
  std::atomic<int> mWidth;
  std::atomic<int> mHeight;
  int mFPS;
  std::atomic<float> mDrawScale;
  float mScreenScale = 1.f;
  float mMinScale;
  float mMaxScale;
  int mMinWidth, mMaxWidth, mMinHeight, mMaxHeight;
  bool mWindowOpen = false;

private:
  void AllocateCanvas();
  IControl* ControlAt(float x, float y) const;
  void DrawRegion(const IRECT& region);

  std::vector<std::unique_ptr<IControl>> mControls;
  std::unique_ptr<ICornerResizerControl> mCornerResizer;
  std::vector<std::unique_ptr<IBubbleControl>> mBubbles;
  EUIResizerMode mResizerMode = EUIResizerMode::Scale;
  bool mLayoutOnResize = false;
  bool mEnableMouseOver = false;
  bool mEnableMultiTouch = false;
  IControl* mCapturedControl = nullptr;
  IControl* mMouseOverControl = nullptr;
  float mResizeStartX = 0.f, mResizeStartY = 0.f, mResizeStartScale = 1.f;

  const EmbeddedResource* mResources = nullptr;
  int mNResources = 0;
  mutable std::mutex mCacheMutex;
  std::map<const EmbeddedResource*, std::unique_ptr<APIBitmap>> mBitmapCache;
  std::map<std::string, std::unique_ptr<IFontData>> mFonts;

  std::unique_ptr<std::atomic<double>[]> mPendingValues; // NaN: nothing posted
  int mNPendingValues = 0;
  std::atomic<bool> mHasPendingValues{false};

  std::mutex mPendingMutex;
  bool mHasPendingResize = false;
  int mPendingW = 0, mPendingH = 0;
  float mPendingScale = 0.f;

  Canvas mCanvas;
  IRECT mDirtyRect;
};

} // namespace igraphics
} // namespace iplug
