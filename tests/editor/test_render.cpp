#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "EditorFixture.h"
#include "IGraphicsImage.h"

using namespace iplug::igraphics;

namespace
{
struct Image
{
  int w = 0, h = 0;
  std::vector<float> px; // premultiplied RGBA, 0 to 255
  const float* at(int x, int y) const { return px.data() + (size_t(y) * w + x) * 4; }
  float* at(int x, int y) { return px.data() + (size_t(y) * w + x) * 4; }
};

Image FromCanvas(const Canvas& c)
{
  Image img{c.Width(), c.Height(), {}};
  img.px.assign(c.Data(), c.Data() + size_t(c.Width()) * c.Height() * 4);
  return img;
}

void Save(const Canvas& c, const std::string& name)
{
  const std::string path = std::string(TARVELO_EDITOR_PICTURES) + "/" + name;
  stbi_write_png(path.c_str(), c.Width(), c.Height(), 4, c.Data(), c.Width() * 4);
}

Image BoxReduce(const Image& src, int f)
{
  Image out{src.w / f, src.h / f, {}};
  out.px.assign(size_t(out.w) * out.h * 4, 0.f);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x)
      for (int j = 0; j < f; ++j)
        for (int i = 0; i < f; ++i)
          for (int ch = 0; ch < 4; ++ch)
            out.at(x, y)[ch] += src.at(x * f + i, y * f + j)[ch] / float(f * f);
  return out;
}

struct Diff
{
  double mean = 0.0;
  float max = 0.f;
  double over3 = 0.0; // fraction of channel values more than 3 levels off
  int maxX = 0, maxY = 0;
};

Diff Compare(const Image& a, const Image& b, int w, int h)
{
  Diff d;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int ch = 0; ch < 3; ++ch)
      {
        const float e = std::abs(a.at(x, y)[ch] - b.at(x, y)[ch]);
        d.mean += e;
        d.over3 += e > 3.f ? 1.0 : 0.0;
        if (e > d.max)
        {
          d.max = e;
          d.maxX = x;
          d.maxY = y;
        }
      }
  d.mean /= double(w) * h * 3;
  d.over3 /= double(w) * h * 3;
  return d;
}

/** Sets values that put every kind of control on a frame of its own. */
void Pose(Tarvelo& plug)
{
  for (int i = kLowAttack; i <= kMix; ++i)
    plug.GetParam(i)->SetNormalized(double(i) / 19.0);
  plug.GetParam(kLowSidechain)->Set(1.0);
  plug.GetParam(kMidBypass)->Set(0.0);
  plug.OnUIOpen();
  plug.engine.meterValues[0].store(1.0);
  plug.engine.meterValues[1].store(0.501);
  plug.engine.meterValues[2].store(0.1);
  plug.OnIdle();
}

Canvas RenderAt(float drawScale, float screenScale)
{
  OpenEditor editor(screenScale);
  Pose(*editor.plug);
  editor.ui().Resize(997, 612, drawScale);
  editor.ui().DrawAll();
  return editor.ui().GetCanvas();
}

/** The editor composited at double resolution straight from the decoded strips, with no resampling: every
 *  control sits on whole device pixels there. */
Image ReferenceAt2x()
{
  OpenEditor editor;
  Pose(*editor.plug);
  IGraphics& g = editor.ui();
  Image img{1994, 1224, {}};
  img.px.assign(size_t(img.w) * img.h * 4, 0.f);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x)
      img.at(x, y)[3] = 255.f;
  for (int i = 0; i < g.NControls(); ++i)
  {
    auto* base = dynamic_cast<IBitmapBase*>(g.GetControl(i));
    const IBitmap& b = base->GetBitmap();
    const PixelImage& src = b.GetAPIBitmap()->Image();
    const int fw = src.width, fh = src.height / b.N();
    const int frame = base->FrameForValue(g.GetControl(i)->GetValue());
    const int x0 = int(g.GetControl(i)->GetRECT().L * 2), y0 = int(g.GetControl(i)->GetRECT().T * 2);
    for (int y = 0; y < fh; ++y)
      for (int x = 0; x < fw; ++x)
      {
        if (x0 + x >= img.w || y0 + y >= img.h)
          continue;
        const unsigned char* s = src.rgba.get() + (size_t(frame * fh + y) * src.width + x) * 4;
        float* d = img.at(x0 + x, y0 + y);
        const float a = s[3] / 255.f;
        for (int ch = 0; ch < 4; ++ch)
          d[ch] = s[ch] + d[ch] * (1.f - a);
      }
  }
  return img;
}
} // namespace

TEST(EditorRender, ScalesAgreeWithTheDoubleResolutionComposite)
{
  const Image reference = ReferenceAt2x();
  struct Case
  {
    float drawScale;
    int reduce;
    double meanTolerance;
    float maxTolerance;
    double over3Tolerance;
  };
  // Scale 2 draws the strips pixel for pixel; 1 and 0.5 average 2 x 2 and 4 x 4 pixels of each strip before
  // blending it, where the reference blends first: the two agree except on a few pixels where a thin
  // antialiased edge crosses a sharp one (compositing is not linear in alpha).
  const Case cases[] = {{2.f, 1, 0.05, 2.f, 0.0}, {1.f, 2, 0.3, 64.f, 0.001}, {0.5f, 4, 0.3, 64.f, 0.001}};
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.drawScale);
    const Canvas canvas = RenderAt(c.drawScale, 1.f);
    Save(canvas, "editor@" + std::to_string(c.drawScale).substr(0, 3) + ".png");
    const Image rendered = FromCanvas(canvas);
    const Image expected = c.reduce == 1 ? reference : BoxReduce(reference, c.reduce);
    // The handle (nearly transparent) lies outside what the reference composites: leave its corner out.
    const int w = std::min(rendered.w, expected.w) - int(22 * c.drawScale);
    const int h = std::min(rendered.h, expected.h);
    const Diff d = Compare(rendered, expected, w, h);
    EXPECT_LT(d.mean, c.meanTolerance);
    EXPECT_LE(d.max, c.maxTolerance) << "at " << d.maxX << "," << d.maxY;
    EXPECT_LE(d.over3, c.over3Tolerance);
  }
}

TEST(EditorRender, ScreenScaleTwoMatchesDrawScaleTwo)
{
  const Image a = FromCanvas(RenderAt(1.f, 2.f));
  const Image b = FromCanvas(RenderAt(2.f, 1.f));
  ASSERT_EQ(a.w, b.w);
  ASSERT_EQ(a.h, b.h);
  const Diff d = Compare(a, b, a.w, a.h);
  EXPECT_EQ(d.max, 0.f);
}

TEST(EditorRender, BubbleDrawsItsBoxAndText)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  IControl* knob = editor.control(kFirstKnob + 2);
  editor.plug->GetParam(kLowInput)->Set(12.5);
  g.ShowBubbleControl(knob, knob->GetRECT().MW(), knob->GetRECT().T, "12.5 dB", EDirection::Vertical,
                      IRECT(0, 0, 50, 20));
  g.DrawIfDirty();
  Save(g.GetCanvas(), "editor-bubble.png");
  const IRECT box = g.GetBubbleControl()->GetRECT();
  const Image img = FromCanvas(g.GetCanvas());
  int white = 0, ink = 0;
  for (int y = int(box.T) + 2; y < int(box.B) - 2; ++y)
    for (int x = int(box.L) + 2; x < int(box.R) - 2; ++x)
    {
      const float* p = img.at(x, y);
      if (p[0] > 250 && p[1] > 250 && p[2] > 250)
        ++white;
      else if (p[0] < 100 && p[1] < 100 && p[2] < 100)
        ++ink;
    }
  EXPECT_GT(white, ink);
  EXPECT_GT(ink, 30); // glyph pixels of "12.5 dB"
  // The outline is dark on the box's edge, the corner outside the radius shows the panel.
  const float* edge = img.at(int(box.MW()), int(box.T));
  EXPECT_LT(edge[0], 128.f);

  g.GetBubbleControl()->HideBubble();
  g.DrawIfDirty();
  const Image after = FromCanvas(g.GetCanvas());
  EXPECT_LT(after.at(int(box.MW()), int(box.MH()))[0], 250.f); // the panel is back
}
