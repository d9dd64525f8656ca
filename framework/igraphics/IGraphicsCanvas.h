#pragma once

#include <vector>

#include "IGraphicsStructs.h"

namespace iplug
{
namespace igraphics
{
/** The software drawing layer: a premultiplied RGBA frame buffer in device pixels and the few operations the
 *  controls draw with. Every operation is limited to the clip rectangle and antialiased. */
class Canvas
{
public:
  void Resize(int width, int height);
  int Width() const { return mWidth; }
  int Height() const { return mHeight; }
  const unsigned char* Data() const { return mPixels.data(); }
  unsigned char* Data() { return mPixels.data(); }

  /** Clip in device pixels, limited to the buffer. */
  void SetClip(int x0, int y0, int x1, int y1);
  void ResetClip() { SetClip(0, 0, mWidth, mHeight); }

  void Fill(const IColor& colour);

  /** Draws the source rectangle (source pixels, whole numbers) of `image` into the destination rectangle
   *  (device pixels, fractional allowed), weighted by `alpha`. Reduction averages every source pixel under a
   *  destination pixel (no aliasing); a 1:1 copy on whole pixels is exact; enlargement is bilinear. */
  void DrawImage(const PixelImage& image, int sx, int sy, int sw, int sh, float dx, float dy, float dw, float dh,
                 float alpha = 1.f);

  /** Rounded rectangles and a triangle in device pixels. */
  void FillRoundRect(float x0, float y0, float x1, float y1, float radius, const IColor& colour);
  void StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float thickness, const IColor& colour);
  void FillTriangle(float ax, float ay, float bx, float by, float cx, float cy, const IColor& colour);

  /** Composites an 8-bit coverage mask in `colour` with its top-left corner at (x, y). */
  void BlendMask(const unsigned char* mask, int w, int h, int stride, int x, int y, const IColor& colour);

private:
  /** Blends a premultiplied colour (0 to 1 floats) with coverage into one pixel. */
  void BlendPixel(int x, int y, float r, float g, float b, float a);
  template <typename CoverageFn>
  void FillShape(float x0, float y0, float x1, float y1, const IColor& colour, CoverageFn coverage);

  int mWidth = 0;
  int mHeight = 0;
  int mClipX0 = 0, mClipY0 = 0, mClipX1 = 0, mClipY1 = 0;
  std::vector<unsigned char> mPixels;
  std::vector<float> mScratch;
};

} // namespace igraphics
} // namespace iplug
