/*
 * Checks how the editor's graphics object resizes. Resize keeps the width, height and draw scale
 * within limits and tells the host only when one of them changed. A drag on the corner handle
 * changes the draw scale and the window size while the logical size and control positions stay the
 * same. A screen scale changes the canvas's pixel size but not the logical size. Each test opens a
 * fresh SpyPlug window with OpenWindow(nullptr) before it touches the graphics, and it reads what
 * the host was told from plug.resizes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
// A requested width, height and draw scale, with the width, height and draw scale the graphics
// must end with.
struct ResizeCase
{
  const char* name;
  int w, h;
  float scale;
  int expectW, expectH;
  float expectScale;
};
} // namespace

TEST(EditorResize, KeepsSizeAndScaleWithinLimits)
{
  // The limits are half and twice the 997 x 612 default (997 * 0.5 = 498.5 becomes 498) and draw
  // scales 0.5 to 2. An infinite scale clamps to 2, while NaN leaves the scale at its default of
  // 1.
  const ResizeCase cases[] = {
    {"inside", 800, 500, 1.5f, 800, 500, 1.5f},
    {"too large", 5000, 3000, 7.f, 1994, 1224, 2.f},
    {"too small", 10, 10, 0.1f, 498, 306, 0.5f},
    {"negative", -5, -5, -1.f, 498, 306, 0.5f},
    {"infinite scale", 997, 612, std::numeric_limits<float>::infinity(), 997, 612, 2.f},
    {"NaN scale keeps the scale", 997, 612, std::nanf(""), 997, 612, 1.f},
  };
  for (const ResizeCase& c : cases)
  {
    // A new plug-in for each case, so every case starts from the default size and scale and not
    // from the previous case's result.
    SpyPlug plug;
    plug.OpenWindow(nullptr);
    IGraphics& g = *plug.GetUI();
    g.Resize(c.w, c.h, c.scale);
    EXPECT_EQ(g.Width(), c.expectW) << c.name;
    EXPECT_EQ(g.Height(), c.expectH) << c.name;
    EXPECT_FLOAT_EQ(g.GetDrawScale(), c.expectScale) << c.name;
  }
}

TEST(EditorResize, TellsTheHostOnlyWhenSomethingChanged)
{
  SpyPlug plug;
  plug.OpenWindow(nullptr);
  IGraphics& g = *plug.GetUI();
  // Opening the window may itself report a size. Clearing the list leaves only what the calls
  // below cause.
  plug.resizes.clear();
  // The same size and scale the editor already has, so there is nothing to report.
  g.Resize(997, 612, 1.f);
  EXPECT_TRUE(plug.resizes.empty());
  g.Resize(997, 612, 1.5f);
  ASSERT_EQ(plug.resizes.size(), 1u);
  // 997 * 1.5 = 1495.5 and 612 * 1.5 = 918. The host receives the scaled window size in whole
  // pixels, and the canvas is allocated at that size.
  EXPECT_EQ(plug.resizes[0], std::make_pair(1495, 918));
  EXPECT_EQ(g.GetCanvas().Width(), 1495);
  EXPECT_EQ(g.GetCanvas().Height(), 918);
}

TEST(EditorResize, NewSizeMovesTheHandleIntoTheCorner)
{
  SpyPlug plug;
  plug.OpenWindow(nullptr);
  plug.GetUI()->Resize(800, 500, 1.f);
  // The handle follows the new bottom-right corner as an 18 x 18 rect that ends one pixel inside
  // it: 800 - 1 = 799 and 800 - 19 = 781.
  EXPECT_EQ(plug.GetUI()->GetCornerResizer()->GetRECT(), IRECT(781.f, 481.f, 799.f, 499.f));
}

TEST(EditorResize, HandleDragScalesBetweenHalfAndTwice)
{
  struct Case
  {
    float toX, toY;
    float scale;
    int windowW, windowH;
  };
  // Dragged far up-left, far down-right, and to where the window is 1.5 times as wide.
  const Case cases[] = {{-2000.f, -2000.f, 0.5f, 498, 306},
                        {4000.f, 4000.f, 2.f, 1994, 1224},
                        {987.f + 498.5f, 602.f, 1.5f, 1495, 918}};
  for (const Case& c : cases)
  {
    SpyPlug plug;
    plug.OpenWindow(nullptr);
    IGraphics& g = *plug.GetUI();
    plug.resizes.clear();
    // This point lies inside the default handle rect, which spans 978..996 by 593..611.
    const float x0 = 987.f, y0 = 602.f; // on the handle
    g.OnMouseDown(x0, y0, IMouseMod(true));
    ASSERT_EQ(g.GetCapturedControl(), g.GetCornerResizer());
    EXPECT_TRUE(g.GetCornerResizer()->IsDragging());
    // The window reports the pointer in its own pixels; the graphics sees them at the current scale.
    const float s = g.GetDrawScale();
    // In the third case the pointer moves 498.5 window pixels right, half of the 997 width. That
    // yields scale 1.5 and a 1495 x 918 window.
    g.OnMouseDrag(c.toX / s, c.toY / s, (c.toX - x0) / s, (c.toY - y0) / s, IMouseMod(true));
    g.OnMouseUp(c.toX / g.GetDrawScale(), c.toY / g.GetDrawScale(), IMouseMod(true));
    EXPECT_FLOAT_EQ(g.GetDrawScale(), c.scale);
    // The logical size stays 997 x 612. Only WindowWidth and WindowHeight follow the new scale.
    EXPECT_EQ(g.Width(), 997);
    EXPECT_EQ(g.Height(), 612);
    EXPECT_EQ(g.WindowWidth(), c.windowW);
    EXPECT_EQ(g.WindowHeight(), c.windowH);
    ASSERT_FALSE(plug.resizes.empty());
    EXPECT_EQ(plug.resizes.back(), std::make_pair(c.windowW, c.windowH));
    // Scaling keeps every control where it was, in logical pixels.
    EXPECT_EQ(g.GetControl(kFirstKnob)->GetRECT(), IRECT::MakeXYWH(134, 213, 74, 74));
    EXPECT_EQ(g.GetCornerResizer()->GetRECT(), IRECT(978.f, 593.f, 996.f, 611.f));
  }
}

TEST(EditorResize, ScreenScaleChangesPixelsNotLogicalSize)
{
  SpyPlug plug;
  plug.OpenWindow(nullptr);
  IGraphics& g = *plug.GetUI();
  g.SetScreenScale(2.f);
  EXPECT_EQ(g.Width(), 997);
  EXPECT_EQ(g.PixelWidth(), 1994);
  EXPECT_EQ(g.GetCanvas().Width(), 1994);
  // Draw scale 0.5 times screen scale 2 gives a canvas of 997 x 612 pixels, so the canvas is sized
  // by the product of both scales.
  g.Resize(997, 612, 0.5f);
  EXPECT_EQ(g.GetCanvas().Width(), 997);
  EXPECT_EQ(g.GetCanvas().Height(), 612);
}
