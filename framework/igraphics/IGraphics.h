#pragma once

namespace iplug
{
namespace igraphics
{
class IGEditorDelegate;

/** The editor's graphics object: its logical size, draw scale and limits. */
class IGraphics
{
public:
  IGraphics(IGEditorDelegate& dlg, int w, int h, int fps = 0, float scale = 1.f)
  : mDelegate(&dlg), mWidth(w), mHeight(h), mFPS(fps), mDrawScale(scale)
  {
  }
  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;
  virtual ~IGraphics() = default;

  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  int FPS() const { return mFPS; }
  float GetDrawScale() const { return mDrawScale; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }

  /** Resizes within the editor's limits; does nothing when nothing changes. */
  virtual void Resize(int w, int h, float scale) = 0;

protected:
  IGEditorDelegate* mDelegate;
  int mWidth;
  int mHeight;
  int mFPS;
  float mDrawScale;
};

} // namespace igraphics
} // namespace iplug
