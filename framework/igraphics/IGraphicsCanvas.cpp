/*
 * Software rasteriser behind Canvas: a premultiplied RGBA byte buffer with a clip rectangle that
 * every write stays inside. Shapes go through FillShape, which evaluates a coverage function at
 * each pixel centre in the shape's bounds and blends the colour scaled by that coverage. Rounded
 * rectangles and triangles supply signed-distance functions for it. DrawImage either copies whole
 * pixels with integer blending at ratios 1 and 0.5, or resamples separably with per-axis weight
 * tables from MakeTaps. In that second path it filters horizontally into mScratch, then vertically
 * into the buffer. BlendPixel does the source-over blend the float paths share.
 */
#include "IGraphicsCanvas.h"

#include <algorithm>
#include <cmath>

namespace iplug
{
namespace igraphics
{
namespace
{
// One axis of a separable resample: destination index i reads count[i] consecutive source pixels
// from first[i], weighted by weights[offset[i]] onward.
struct Taps
{
  std::vector<int> first;   // first source index per destination index
  std::vector<int> count;   // taps per destination index
  std::vector<float> weights;
  std::vector<int> offset;  // into weights
  // The source span any tap touches; srcMax < srcMin means no tap reads the source at all.
  int srcMin = 0;
  int srcMax = -1;
};

/** Weights mapping destination pixels [d0, d1) onto source pixels [s0, s0 + sLen), where destination
 *  coordinate dOrigin is source coordinate s0 and one source pixel spans `ratio` destination pixels. */
Taps MakeTaps(int d0, int d1, float dOrigin, int s0, int sLen, double ratio)
{
  Taps taps;
  const int n = std::max(0, d1 - d0);
  taps.first.resize(n);
  taps.count.resize(n);
  taps.offset.resize(n);
  // Starts inverted so the first non-empty tap sets both ends; if no destination pixel gets a tap
  // they stay inverted.
  taps.srcMin = s0 + sLen;
  taps.srcMax = s0 - 1;
  const int sEnd = s0 + sLen;
  for (int i = 0; i < n; ++i)
  {
    // [a, b) is the destination pixel's footprint in source coordinates. With ratio 0.5 (halving),
    // dOrigin 0 and s0 0, pixel 3 covers source [6, 8).
    const double a = s0 + (double(d0 + i) - dOrigin) / ratio;
    const double b = s0 + (double(d0 + i + 1) - dOrigin) / ratio;
    taps.offset[i] = static_cast<int>(taps.weights.size());
    int first = 0;
    int count = 0;
    // A footprint of at least one source pixel means reduction or 1:1. The tolerance keeps a 1:1
    // ratio with rounding error on the box path.
    if (b - a >= 1.0 - 1e-9)
    {
      // Box filter: each source pixel weighs the part of the destination pixel it covers.
      const int lo = std::max(s0, static_cast<int>(std::floor(a + 1e-9)));
      // Clipped to the source rectangle. Weights are divided by the full footprint, so a footprint
      // partly past the edge sums below one and the edge fades.
      const int hi = std::min(sEnd, static_cast<int>(std::ceil(b - 1e-9)));
      first = lo;
      for (int s = lo; s < hi; ++s)
      {
        const double cover = std::min(b, double(s + 1)) - std::max(a, double(s));
        // For example, a = 1.5 and b = 3.5 give source 1 weight 0.25, source 2 weight 0.5 and
        // source 3 weight 0.25.
        taps.weights.push_back(static_cast<float>(std::max(0.0, cover) / (b - a)));
        ++count;
      }
    }
    else
    {
      // Tent filter at the destination pixel's centre; outside the source is transparent.
      const double c = 0.5 * (a + b) - 0.5;
      const int i0 = static_cast<int>(std::floor(c));
      const double t = c - i0;
      // A neighbour outside the source is dropped with its weight, so the sum falls below one and
      // the edge blends towards transparent.
      first = std::max(s0, i0);
      const int last = std::min(sEnd - 1, i0 + 1);
      for (int s = first; s <= last; ++s)
      {
        taps.weights.push_back(static_cast<float>(s == i0 ? 1.0 - t : t));
        ++count;
      }
    }
    taps.first[i] = first;
    taps.count[i] = count;
    if (count > 0)
    {
      taps.srcMin = std::min(taps.srcMin, first);
      taps.srcMax = std::max(taps.srcMax, first + count - 1);
    }
  }
  return taps;
}

inline unsigned char ToByte(float v)
{
  // Rounds to nearest and clamps to 0..255; for example 0.5 gives 128.
  return static_cast<unsigned char>(std::clamp(v * 255.f + 0.5f, 0.f, 255.f));
}
} // namespace

void Canvas::Resize(int width, int height)
{
  mWidth = std::max(0, width);
  mHeight = std::max(0, height);
  // Every pixel starts as transparent black. The clip is reset because an old clip may lie past
  // the new size.
  mPixels.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4u, 0);
  ResetClip();
}

void Canvas::SetClip(int x0, int y0, int x1, int y1)
{
  // Each end is clamped to the buffer and the far end to at least the near one, so an inverted
  // request gives an empty clip.
  mClipX0 = std::clamp(x0, 0, mWidth);
  mClipY0 = std::clamp(y0, 0, mHeight);
  mClipX1 = std::clamp(x1, mClipX0, mWidth);
  mClipY1 = std::clamp(y1, mClipY0, mHeight);
}

void Canvas::Fill(const IColor& colour)
{
  // Stored premultiplied and copied over, with no blending: (255, 0, 0, 128) is written as (128,
  // 0, 0, 128).
  const float a = colour.A / 255.f;
  const unsigned char px[4] = {ToByte(colour.R / 255.f * a), ToByte(colour.G / 255.f * a),
                               ToByte(colour.B / 255.f * a), ToByte(a)};
  for (int y = mClipY0; y < mClipY1; ++y)
  {
    unsigned char* row = mPixels.data() + (static_cast<size_t>(y) * mWidth) * 4u;
    for (int x = mClipX0; x < mClipX1; ++x)
      std::copy(px, px + 4, row + x * 4);
  }
}

void Canvas::BlendPixel(int x, int y, float r, float g, float b, float a)
{
  // Callers pass only coordinates inside the clip rectangle, which itself lies inside the buffer.
  unsigned char* p = mPixels.data() + (static_cast<size_t>(y) * mWidth + x) * 4u;
  const float inv = 1.f - a;
  // Source-over with premultiplied inputs: the destination scaled by (1 - a) plus the source,
  // which the caller has already multiplied by its alpha.
  p[0] = ToByte(r + p[0] / 255.f * inv);
  p[1] = ToByte(g + p[1] / 255.f * inv);
  p[2] = ToByte(b + p[2] / 255.f * inv);
  p[3] = ToByte(a + p[3] / 255.f * inv);
}

void Canvas::DrawImage(const PixelImage& image, int sx, int sy, int sw, int sh, float dx, float dy, float dw,
                       float dh, float alpha)
{
  // The !(x > 0.f) forms also reject NaN sizes and weights.
  if (!image.rgba || sw <= 0 || sh <= 0 || !(dw > 0.f) || !(dh > 0.f) || !(alpha > 0.f))
    return;
  sx = std::clamp(sx, 0, image.width);
  sy = std::clamp(sy, 0, image.height);
  // The source rectangle is trimmed to the image; a start past the edge leaves a width or height
  // <= 0 and returns.
  sw = std::min(sw, image.width - sx);
  sh = std::min(sh, image.height - sy);
  if (sw <= 0 || sh <= 0)
    return;

  // Every device pixel the fractional rectangle touches, even partly, limited to the clip.
  const int x0 = std::max(mClipX0, static_cast<int>(std::floor(dx)));
  const int y0 = std::max(mClipY0, static_cast<int>(std::floor(dy)));
  const int x1 = std::min(mClipX1, static_cast<int>(std::ceil(dx + dw)));
  const int y1 = std::min(mClipY1, static_cast<int>(std::ceil(dy + dh)));
  if (x1 <= x0 || y1 <= y0)
    return;

  const double ratioX = double(dw) / double(sw);
  const double ratioY = double(dh) / double(sh);
  // The integer path needs a full weight, equal axis ratios, a whole-pixel origin and either 1:1
  // or exactly two source pixels per device pixel.
  if (alpha >= 1.f && ratioX == ratioY && dx == std::floor(dx) && dy == std::floor(dy) &&
      (ratioX == 1.0 || ratioX == 0.5))
  {
    // Scales 1 and 2 of double-resolution strips: whole source pixels per device pixel, blended in integers.
    const int step = ratioX == 1.0 ? 1 : 2;
    const int ox = static_cast<int>(dx), oy = static_cast<int>(dy);
    for (int y = y0; y < y1; ++y)
    {
      // A device row or column whose source block would reach past the source rectangle is
      // skipped.
      const int srow = sy + (y - oy) * step;
      if (srow < sy || srow + step > sy + sh)
        continue;
      unsigned char* d = mPixels.data() + (static_cast<size_t>(y) * mWidth + x0) * 4u;
      for (int x = x0; x < x1; ++x, d += 4)
      {
        const int scol = sx + (x - ox) * step;
        if (scol < sx || scol + step > sx + sw)
          continue;
        unsigned px[4];
        const unsigned char* s0 = image.rgba.get() + (static_cast<size_t>(srow) * image.width + scol) * 4u;
        if (step == 1)
        {
          for (int c = 0; c < 4; ++c)
            px[c] = s0[c];
        }
        else
        {
          const unsigned char* s1 = s0 + static_cast<size_t>(image.width) * 4u;
          for (int c = 0; c < 4; ++c)
            px[c] = (s0[c] + s0[c + 4] + s1[c] + s1[c + 4] + 2u) / 4u;
        }
        // Fully transparent pixels leave the destination as it is; fully opaque ones replace it.
        if (px[3] == 0)
          continue;
        if (px[3] == 255)
        {
          for (int c = 0; c < 4; ++c)
            d[c] = static_cast<unsigned char>(px[c]);
          continue;
        }
        const unsigned inv = 255u - px[3];
        for (int c = 0; c < 4; ++c)
          d[c] = static_cast<unsigned char>(std::min(255u, px[c] + (d[c] * inv + 127u) / 255u));
      }
    }
    return;
  }
  // The origin dx, dy is where the source start sx, sy lands; the tables cover only the clipped
  // destination span.
  const Taps tx = MakeTaps(x0, x1, dx, sx, sw, ratioX);
  const Taps ty = MakeTaps(y0, y1, dy, sy, sh, ratioY);
  // No destination pixel reads any source pixel, so there is nothing to draw.
  if (tx.srcMax < tx.srcMin || ty.srcMax < ty.srcMin)
    return;

  const int cols = x1 - x0;
  // Only source rows some vertical tap reads are filtered, so mScratch holds rows srcMin..srcMax
  // by the clipped columns, as 0..1 floats.
  const int rows = ty.srcMax - ty.srcMin + 1;
  // A member buffer is reused so its capacity carries over between calls.
  mScratch.assign(static_cast<size_t>(rows) * cols * 4u, 0.f);
  const float k = 1.f / 255.f;
  for (int r = 0; r < rows; ++r)
  {
    const unsigned char* src = image.rgba.get() + (static_cast<size_t>(ty.srcMin + r) * image.width) * 4u;
    float* out = mScratch.data() + static_cast<size_t>(r) * cols * 4u;
    for (int c = 0; c < cols; ++c)
    {
      float acc[4] = {0.f, 0.f, 0.f, 0.f};
      const float* w = tx.weights.data() + tx.offset[c];
      const unsigned char* p = src + tx.first[c] * 4;
      for (int t = 0; t < tx.count[c]; ++t, p += 4)
      {
        acc[0] += w[t] * p[0];
        acc[1] += w[t] * p[1];
        acc[2] += w[t] * p[2];
        acc[3] += w[t] * p[3];
      }
      for (int ch = 0; ch < 4; ++ch)
        out[c * 4 + ch] = acc[ch] * k;
    }
  }

  for (int y = y0; y < y1; ++y)
  {
    const int i = y - y0;
    const float* w = ty.weights.data() + ty.offset[i];
    for (int c = 0; c < cols; ++c)
    {
      float acc[4] = {0.f, 0.f, 0.f, 0.f};
      for (int t = 0; t < ty.count[i]; ++t)
      {
        // The scratch row is indexed relative to ty.srcMin, the first row stored.
        const float* p = mScratch.data() + (static_cast<size_t>(ty.first[i] + t - ty.srcMin) * cols + c) * 4u;
        acc[0] += w[t] * p[0];
        acc[1] += w[t] * p[1];
        acc[2] += w[t] * p[2];
        acc[3] += w[t] * p[3];
      }
      if (acc[3] <= 0.f)
        continue;
      // The weight scales every premultiplied channel. Alpha is capped at 1 because summed float
      // weights can land slightly above it.
      BlendPixel(x0 + c, y, acc[0] * alpha, acc[1] * alpha, acc[2] * alpha, std::min(1.f, acc[3] * alpha));
    }
  }
}

template <typename CoverageFn>
void Canvas::FillShape(float x0, float y0, float x1, float y1, const IColor& colour, CoverageFn coverage)
{
  // Padded one pixel past the shape, because coverage reaches half a pixel outside an edge; the
  // result is then limited to the clip.
  const int ix0 = std::max(mClipX0, static_cast<int>(std::floor(x0)) - 1);
  const int iy0 = std::max(mClipY0, static_cast<int>(std::floor(y0)) - 1);
  const int ix1 = std::min(mClipX1, static_cast<int>(std::ceil(x1)) + 1);
  const int iy1 = std::min(mClipY1, static_cast<int>(std::ceil(y1)) + 1);
  const float a = colour.A / 255.f;
  const float r = colour.R / 255.f * a, g = colour.G / 255.f * a, b = colour.B / 255.f * a;
  for (int y = iy0; y < iy1; ++y)
  {
    for (int x = ix0; x < ix1; ++x)
    {
      // Coverage is sampled once, at the pixel centre.
      const float cov = coverage(x + 0.5f, y + 0.5f);
      if (cov > 0.f)
        BlendPixel(x, y, r * cov, g * cov, b * cov, a * cov);
    }
  }
}

namespace
{
/** Signed distance to a rounded rectangle (negative inside). */
float RoundRectDistance(float px, float py, float x0, float y0, float x1, float y1, float radius)
{
  // The radius is limited to half the shorter side: a huge radius gives a capsule or circle, and a
  // negative one gives square corners.
  radius = std::clamp(radius, 0.f, 0.5f * std::min(x1 - x0, y1 - y0));
  const float cx = 0.5f * (x0 + x1), cy = 0.5f * (y0 + y1);
  // The point, folded into one quadrant, measured from the inner rectangle the corner arcs are
  // centred on.
  const float qx = std::abs(px - cx) - (0.5f * (x1 - x0) - radius);
  const float qy = std::abs(py - cy) - (0.5f * (y1 - y0) - radius);
  const float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
  const float inside = std::min(std::max(qx, qy), 0.f);
  return outside + inside - radius;
}

// A one-pixel ramp centred on the edge: distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
inline float CoverageOf(float distance) { return std::clamp(0.5f - distance, 0.f, 1.f); }
} // namespace

void Canvas::FillRoundRect(float x0, float y0, float x1, float y1, float radius, const IColor& colour)
{
  FillShape(x0, y0, x1, y1, colour,
            [&](float px, float py) { return CoverageOf(RoundRectDistance(px, py, x0, y0, x1, y1, radius)); });
}

void Canvas::StrokeRoundRect(float x0, float y0, float x1, float y1, float radius, float thickness,
                             const IColor& colour)
{
  const float h = 0.5f * thickness;
  // The stroke is the band where the distance to the outline is at most h on either side. The
  // bounds grow by h so the outer half is reached.
  FillShape(x0 - h, y0 - h, x1 + h, y1 + h, colour, [&](float px, float py) {
    return CoverageOf(std::abs(RoundRectDistance(px, py, x0, y0, x1, y1, radius)) - h);
  });
}

void Canvas::FillTriangle(float ax, float ay, float bx, float by, float cx, float cy, const IColor& colour)
{
  // Orient the edges so that the inside is on the negative side of each.
  const float area = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  // Collinear or coincident points draw nothing. A zero-length edge always gives zero area, so len
  // below is never zero.
  if (area == 0.f)
    return;
  const float sgn = area > 0.f ? 1.f : -1.f;
  const float pts[3][2] = {{ax, ay}, {bx, by}, {cx, cy}};
  auto edgeDistance = [&](int e, float px, float py) {
    const float x0 = pts[e][0], y0 = pts[e][1];
    const float x1 = pts[(e + 1) % 3][0], y1 = pts[(e + 1) % 3][1];
    const float len = std::hypot(x1 - x0, y1 - y0);
    // The signed distance from the edge line, flipped by sgn so the inside is negative for either
    // winding.
    return -sgn * ((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / len;
  };
  FillShape(std::min({ax, bx, cx}), std::min({ay, by, cy}), std::max({ax, bx, cx}), std::max({ay, by, cy}), colour,
            [&](float px, float py) {
              // A point is inside only when all three edge distances are negative, so the largest
              // decides the coverage.
              const float d = std::max({edgeDistance(0, px, py), edgeDistance(1, px, py), edgeDistance(2, px, py)});
              return CoverageOf(d);
            });
}

void Canvas::BlendMask(const unsigned char* mask, int w, int h, int stride, int x, int y, const IColor& colour)
{
  if (!mask)
    return;
  const float a = colour.A / 255.f;
  const float r = colour.R / 255.f * a, g = colour.G / 255.f * a, b = colour.B / 255.f * a;
  // Starts past mask rows and columns left of or above the clip and stops at the clip's right and
  // bottom edges; each mask byte is a 0..255 coverage.
  for (int j = std::max(0, mClipY0 - y); j < h && y + j < mClipY1; ++j)
  {
    for (int i = std::max(0, mClipX0 - x); i < w && x + i < mClipX1; ++i)
    {
      const float cov = mask[j * stride + i] / 255.f;
      if (cov > 0.f)
        BlendPixel(x + i, y + j, r * cov, g * cov, b * cov, a * cov);
    }
  }
}

} // namespace igraphics
} // namespace iplug
