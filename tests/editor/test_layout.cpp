/*
 * Pins down the editor's skin. ExpectLayout compares the control list with kExpected row by row:
 * type, bound parameter, position, bitmap, frame count and size. Other tests cover the graphics
 * settings, the corner handle, the bubble, reopening, screen scale, and knob and button frames. A
 * second group checks rules that hold whatever the coordinates: each parameter is bound once,
 * controls stay on the panel without overlapping, the list keeps its order, and drawing follows
 * the list and then the handle. Each test builds its own OpenEditor, so each starts from a freshly
 * opened editor.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
// Which control class a row expects; ExpectLayout checks each kind's bitmap and size.
enum class Kind
{
  Background,
  Switch,
  Knob,
  Needle
};

// x and y are the expected top-left corner in logical pixels; paramIdx −1 marks the unbound
// background.
struct Row
{
  Kind kind;
  int paramIdx;
  float x, y;
};

// The editor's control list, in order.
const Row kExpected[kNumListed] = {
  {Kind::Background, -1, 0, 0},
  {Kind::Switch, kLowBypass, 271, 436},     {Kind::Switch, kMidBypass, 546, 436},
  {Kind::Switch, kHighBypass, 822, 436},    {Kind::Switch, kLowSidechain, 133, 436},
  {Kind::Switch, kMidSidechain, 408, 436},  {Kind::Switch, kHighSidechain, 683, 436},
  {Kind::Switch, kBypass, 546, 538},        {Kind::Switch, kOversampling, 408, 538},
  {Kind::Knob, kLowAttack, 134, 213},       {Kind::Knob, kLowRelease, 240, 213},
  {Kind::Knob, kLowInput, 134, 316},        {Kind::Knob, kLowOutput, 240, 316},
  {Kind::Knob, kLowMix, 187, 420},          {Kind::Knob, kMidAttack, 409, 213},
  {Kind::Knob, kMidRelease, 515, 213},      {Kind::Knob, kMidInput, 409, 316},
  {Kind::Knob, kMidOutput, 515, 316},       {Kind::Knob, kMidMix, 462, 420},
  {Kind::Knob, kHighAttack, 684, 213},      {Kind::Knob, kHighRelease, 791, 213},
  {Kind::Knob, kHighInput, 684, 316},       {Kind::Knob, kHighOutput, 791, 316},
  {Kind::Knob, kHighMix, 738, 420},         {Kind::Knob, kLowCrossover, 324, 368},
  {Kind::Knob, kHighCrossover, 599, 368},   {Kind::Knob, kInput, 324, 522},
  {Kind::Knob, kOutput, 599, 522},          {Kind::Knob, kMix, 462, 522},
  {Kind::Needle, kLowMeter, 143, 25},       {Kind::Needle, kMidMeter, 418, 25},
  {Kind::Needle, kHighMeter, 695, 25},
};

void ExpectLayout(IGraphics& g)
{
  // Stops at once if the count differs, since the loop below reads every expected row by index.
  ASSERT_EQ(g.NControls(), kNumListed);
  for (int i = 0; i < kNumListed; ++i)
  {
    SCOPED_TRACE(i);
    const Row& row = kExpected[i];
    IControl* c = g.GetControl(i);
    const IRECT& r = c->GetRECT();
    EXPECT_EQ(c->GetParamIdx(), row.paramIdx);
    // No control has a tag or a group.
    EXPECT_EQ(c->GetTag(), kNoTag);
    EXPECT_EQ(c->GetGroup(), "");
    EXPECT_FLOAT_EQ(r.L, row.x);
    EXPECT_FLOAT_EQ(r.T, row.y);
    switch (row.kind)
    {
    case Kind::Background:
    {
      auto* bg = dynamic_cast<IBitmapControl*>(c);
      ASSERT_NE(bg, nullptr);
      EXPECT_EQ(bg->GetBitmap().N(), 1);
      EXPECT_EQ(bg->GetBitmap().GetResourceName(), "BG.png");
      EXPECT_FLOAT_EQ(bg->GetBlend().mWeight, 1.f);
      EXPECT_FLOAT_EQ(r.W(), 998.f); // one logical pixel past the editor's right edge
      EXPECT_FLOAT_EQ(r.H(), 612.f);
      break;
    }
    case Kind::Switch:
    {
      auto* sw = dynamic_cast<IBSwitchControl*>(c);
      ASSERT_NE(sw, nullptr);
      EXPECT_EQ(sw->GetBitmap().N(), 2);
      EXPECT_EQ(sw->GetBitmap().GetResourceName(), "BUTTON.png");
      EXPECT_FLOAT_EQ(r.W(), 42.f);
      EXPECT_FLOAT_EQ(r.H(), 42.f);
      // Only the oversampling switch has an action function, matching the bubble test, where only
      // that switch shows the bubble.
      EXPECT_EQ(static_cast<bool>(c->GetActionFunction()), row.paramIdx == kOversampling);
      break;
    }
    case Kind::Knob:
    {
      auto* knob = dynamic_cast<IBKnobControl*>(c);
      ASSERT_NE(knob, nullptr);
      // 61 frames, numbered 0 to 60, so normalised 0.5 is frame 30.
      EXPECT_EQ(knob->GetBitmap().N(), 61);
      EXPECT_EQ(knob->GetBitmap().GetResourceName(), "KNOB.png");
      EXPECT_EQ(knob->GetDirection(), EDirection::Vertical);
      EXPECT_DOUBLE_EQ(knob->GetGearing(), 4.0);
      EXPECT_FLOAT_EQ(r.W(), 74.f);
      EXPECT_FLOAT_EQ(r.H(), 74.f);
      // Unlike the switches, every knob has an action function.
      EXPECT_TRUE(static_cast<bool>(c->GetActionFunction()));
      break;
    }
    case Kind::Needle:
    {
      auto* needle = dynamic_cast<IBitmapControl*>(c);
      ASSERT_NE(needle, nullptr);
      // Exact type, not a subclass: a needle is a plain bitmap, which the list-order test also
      // uses to tell it apart from switches and knobs.
      EXPECT_EQ(typeid(*c), typeid(IBitmapControl));
      EXPECT_EQ(needle->GetBitmap().N(), 81);
      EXPECT_EQ(needle->GetBitmap().GetResourceName(), "NEEDLE.png");
      EXPECT_FLOAT_EQ(r.W(), 159.f);
      EXPECT_FLOAT_EQ(r.H(), 96.f);
      break;
    }
    }
  }
}
} // namespace

TEST(EditorLayout, ControlListMatchesTheSkin)
{
  OpenEditor editor;
  ExpectLayout(editor.ui());
  // The background too is exactly IBitmapControl.
  EXPECT_EQ(typeid(*editor.control(0)), typeid(IBitmapControl));
}

TEST(EditorLayout, GraphicsIsCreatedAt997x612And60FpsScale1)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  // The graphics backend is the Windows one.
  EXPECT_NE(dynamic_cast<IGraphicsWin*>(&g), nullptr);
  EXPECT_EQ(g.Width(), 997);
  EXPECT_EQ(g.Height(), 612);
  EXPECT_EQ(g.FPS(), 60);
  EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.f);
  EXPECT_TRUE(g.MouseOverEnabled());
  EXPECT_FALSE(g.MultiTouchEnabled()); // no touch input on this platform
  EXPECT_NE(g.GetFont("Roboto-Regular"), nullptr);
}

TEST(EditorLayout, CornerHandleAndBubble)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  ICornerResizerControl* handle = g.GetCornerResizer();
  ASSERT_NE(handle, nullptr);
  // The bottom-right corner of the 997 × 612 panel.
  EXPECT_EQ(handle->GetRECT(), IRECT(978.f, 593.f, 996.f, 611.f));
  EXPECT_FLOAT_EQ(handle->GetSize(), 20.f);
  // IColor takes alpha first, so the idle handle is black at alpha 10 of 255; it turns solid black
  // under the pointer or while dragged.
  EXPECT_EQ(handle->GetColor(), IColor(10, 0, 0, 0));
  EXPECT_EQ(handle->GetMouseOverColor(), COLOR_BLACK);
  EXPECT_EQ(handle->GetDragColor(), COLOR_BLACK);
  // Dragging the handle scales the editor, and resizing does not run the layout again.
  EXPECT_EQ(g.GetResizerMode(), EUIResizerMode::Scale);
  EXPECT_FALSE(g.GetLayoutOnResize());

  ASSERT_EQ(g.NBubbles(), 1);
  IBubbleControl* bubble = g.GetBubbleControl();
  EXPECT_EQ(bubble->GetTextStyle().mFont, "Roboto-Regular");
  EXPECT_FLOAT_EQ(bubble->GetTextStyle().mSize, 14.f);
  EXPECT_EQ(bubble->GetTextStyle().mFGColor, COLOR_BLACK);
  EXPECT_EQ(bubble->GetTextStyle().mAlign, EAlign::Center);
  EXPECT_EQ(bubble->GetFillColor(), COLOR_WHITE);
  EXPECT_EQ(bubble->GetStrokeColor(), COLOR_BLACK);
  EXPECT_FLOAT_EQ(bubble->GetRoundness(), 5.f);
  EXPECT_FALSE(bubble->IsShown());
}

TEST(EditorLayout, ASecondHandleIsDiscarded)
{
  OpenEditor editor;
  ICornerResizerControl* first = editor.ui().GetCornerResizer();
  // A second attach with another mode, other colours and another size changes nothing.
  editor.ui().AttachCornerResizer(EUIResizerMode::Size, true, COLOR_WHITE, COLOR_WHITE, COLOR_WHITE, 40.f);
  EXPECT_EQ(editor.ui().GetCornerResizer(), first);
  EXPECT_EQ(editor.ui().GetResizerMode(), EUIResizerMode::Scale);
}

TEST(EditorLayout, ReopeningBuildsTheSameEditorWithCurrentValues)
{
  OpenEditor editor;
  // 40 dB is the top of kLowInput's range, normalised 1.0, which the rebuilt knob must show.
  editor.plug->GetParam(kLowInput)->Set(40.0);
  editor.plug->CloseWindow();
  // Closing drops the graphics.
  EXPECT_EQ(editor.plug->GetUI(), nullptr);
  editor.plug->OpenWindow(nullptr);
  ExpectLayout(editor.ui());
  EXPECT_DOUBLE_EQ(editor.control(kFirstKnob + 2)->GetValue(), 1.0);
  EXPECT_NE(editor.ui().GetCornerResizer(), nullptr);
  EXPECT_EQ(editor.ui().NBubbles(), 1);
}

TEST(EditorLayout, LogicalSizesDoNotDependOnTheScreenScale)
{
  for (float screen : {1.f, 2.f, 1.5f, 3.f})
  {
    SCOPED_TRACE(screen);
    OpenEditor editor(screen);
    ExpectLayout(editor.ui());
    // The pixel width scales with the screen (997 × 1.5 = 1495), while ExpectLayout sees the same
    // logical rectangles.
    EXPECT_EQ(editor.ui().PixelWidth(), static_cast<int>(997 * screen));
  }
}

TEST(EditorLayout, KnobFramesFollowTheParameter)
{
  // Attack has a power-curve shape: the middle frame is the normalised middle, not the middle of the range.
  struct Case
  {
    double value;
    int frame;
  };
  OpenEditor editor;
  iplug::IParam* attack = editor.plug->GetParam(kLowAttack);
  // FromNormalized(0.5) should land on frame 30 of 0–60.
  const Case cases[] = {{attack->GetMin(), 0}, {attack->FromNormalized(0.5), 30}, {attack->GetMax(), 60}};
  auto* knob = dynamic_cast<IBKnobControl*>(editor.control(kFirstKnob));
  ASSERT_NE(knob, nullptr);
  for (const Case& c : cases)
  {
    attack->Set(c.value);
    // Passes the parameter's new value on to the knob.
    editor.plug->OnUIOpen();
    EXPECT_EQ(knob->FrameForValue(knob->GetValue()), c.frame) << c.value;
  }
}

TEST(EditorLayout, ButtonsShowTheirSwitchState)
{
  OpenEditor editor;
  // Band on/off switches start lit (1), side-chain switches unlit (0).
  for (int i = kFirstSwitch; i < kFirstSwitch + 3; ++i)
    EXPECT_EQ(dynamic_cast<IBSwitchControl*>(editor.control(i))->FrameForValue(editor.control(i)->GetValue()), 1);
  // Positions 1–3 are the band on/off switches and 4–6 the side-chain switches.
  for (int i = kFirstSwitch + 3; i < kFirstSwitch + 6; ++i)
    EXPECT_EQ(dynamic_cast<IBSwitchControl*>(editor.control(i))->FrameForValue(editor.control(i)->GetValue()), 0);
}

// Invariants of the skin that hold whatever the coordinates: they catch a control that is bound twice or not
// at all, moved off the panel or onto another control, or attached in the wrong place of the list.

TEST(EditorLayout, EveryParameterIsBoundByExactlyOneControl)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  // The counting vector below is sized by kNumParams, so the plug-in must have exactly that many.
  ASSERT_EQ(editor.plug->NParams(), kNumParams);
  std::vector<int> bound(kNumParams, 0);
  for (int i = 0; i < g.NControls(); ++i)
  {
    const int paramIdx = g.GetControl(i)->GetParamIdx();
    // Unbound controls are skipped, and the range asserts keep the index into the counting vector
    // valid.
    if (paramIdx == iplug::kNoParameter)
      continue;
    ASSERT_GE(paramIdx, 0) << "list position " << i;
    ASSERT_LT(paramIdx, kNumParams) << "list position " << i;
    ++bound[static_cast<size_t>(paramIdx)];
  }
  for (int p = 0; p < kNumParams; ++p)
    EXPECT_EQ(bound[static_cast<size_t>(p)], 1) << "parameter " << editor.plug->GetParam(p)->GetName() << " (" << p
                                                << ")";
  // Only the background is bound to nothing, and neither is the handle nor the bubble.
  EXPECT_EQ(g.GetControl(0)->GetParamIdx(), iplug::kNoParameter);
  // 32 listed controls = 31 parameters + the background, so no other control is bound twice or
  // left unbound.
  EXPECT_EQ(g.NControls(), kNumParams + 1);
  EXPECT_EQ(g.GetCornerResizer()->GetParamIdx(), iplug::kNoParameter);
  EXPECT_EQ(g.GetBubbleControl()->GetParamIdx(), iplug::kNoParameter);
}

namespace
{
// Edges are inclusive, so a rectangle that touches the outer edge still counts as inside.
bool Inside(const IRECT& inner, const IRECT& outer)
{
  return inner.L >= outer.L && inner.T >= outer.T && inner.R <= outer.R && inner.B <= outer.B;
}
} // namespace

TEST(EditorLayout, EveryControlLiesOnThePanelAndNoTwoOverlap)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  // The editor's logical bounds at its default size.
  const IRECT panel(0.f, 0.f, 997.f, 612.f);
  ASSERT_EQ(g.GetBounds(), panel);

  // The background is the panel itself (one pixel wider); every other control lies on it, the handle too.
  std::vector<const IControl*> controls;
  for (int i = 1; i < g.NControls(); ++i)
    controls.push_back(g.GetControl(i));
  // The handle is appended last, so its trace number is 32, one past the list.
  controls.push_back(g.GetCornerResizer());
  // Checked the other way round: the panel lies inside the background, which is one pixel wider.
  EXPECT_TRUE(Inside(panel, g.GetControl(0)->GetRECT())) << "the background covers the whole panel";

  for (size_t i = 0; i < controls.size(); ++i)
  {
    const IRECT& r = controls[i]->GetRECT();
    SCOPED_TRACE(testing::Message() << "control " << i + 1 << " (parameter " << controls[i]->GetParamIdx() << ")");
    EXPECT_FALSE(r.Empty());
    EXPECT_TRUE(Inside(r, panel)) << r.L << ", " << r.T << " to " << r.R << ", " << r.B;
    // Each pair is checked once, with j after i.
    for (size_t j = i + 1; j < controls.size(); ++j)
      EXPECT_FALSE(r.Intersects(controls[j]->GetRECT())) << "overlaps control " << j + 1 << " (parameter "
                                                         << controls[j]->GetParamIdx() << ")";
  }
}

TEST(EditorLayout, ListOrderIsBackgroundSwitchesKnobsNeedles)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  ASSERT_EQ(g.NControls(), kNumListed);
  // The switch and knob casts come first; a plain bitmap anywhere after position 0 counts as a
  // needle, and any other type gives '?'.
  auto kindAt = [&](int i) {
    IControl* c = g.GetControl(i);
    if (i == 0)
      return typeid(*c) == typeid(IBitmapControl) ? 'g' : '?';
    if (dynamic_cast<IBSwitchControl*>(c))
      return 's';
    if (dynamic_cast<IBKnobControl*>(c))
      return 'k';
    return typeid(*c) == typeid(IBitmapControl) ? 'n' : '?';
  };
  std::string kinds;
  for (int i = 0; i < g.NControls(); ++i)
    kinds += kindAt(i);
  // 1 + 8 + 20 + 3 = 32 characters, one per list position.
  EXPECT_EQ(kinds, "g" + std::string(8, 's') + std::string(20, 'k') + std::string(3, 'n'));
  // Knobs follow the parameter order (0 to 19), the needles the band order.
  for (int i = kFirstKnob; i < kFirstNeedle; ++i)
    EXPECT_EQ(g.GetControl(i)->GetParamIdx(), i - kFirstKnob) << "list position " << i;
  // kLowMeter + band must give the mid and high meters, so those follow kLowMeter in the parameter
  // numbering.
  for (int band = 0; band < 3; ++band)
    EXPECT_EQ(g.GetControl(kFirstNeedle + band)->GetParamIdx(), kLowMeter + band);
}

namespace
{
// The canvas pixels inside a logical rectangle (screen scale 1: one device pixel per logical pixel).
std::vector<unsigned char> PixelsIn(const IGraphics& g, const IRECT& r)
{
  // The canvas is read as 4 bytes per pixel, rows of Width() pixels one after another; the
  // rectangle's edges are truncated to integers.
  const Canvas& c = g.GetCanvas();
  std::vector<unsigned char> out;
  // Half-open: rows T to B−1 and columns L to R−1.
  for (int y = int(r.T); y < int(r.B); ++y)
    for (int x = int(r.L); x < int(r.R); ++x)
    {
      const unsigned char* px = c.Data() + (size_t(y) * c.Width() + x) * 4;
      out.insert(out.end(), px, px + 4);
    }
  return out;
}
} // namespace

TEST(EditorLayout, DrawingFollowsTheListThenTheHandle)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
  // First render with everything visible, keeping each control's pixels and the handle's.
  g.DrawAll();
  std::vector<std::vector<unsigned char>> shown;
  for (int i = 1; i < g.NControls(); ++i)
    shown.push_back(PixelsIn(g, g.GetControl(i)->GetRECT()));
  const IRECT handle = g.GetCornerResizer()->GetRECT();
  const std::vector<unsigned char> withHandle = PixelsIn(g, handle);

  // With everything but the background hidden, each control's place shows only the panel: so the controls
  // were drawn over the background, later in the list, and the handle after the list.
  for (int i = 1; i < g.NControls(); ++i)
    g.GetControl(i)->Hide(true);
  g.GetCornerResizer()->Hide(true);
  g.DrawAll();
  for (int i = 1; i < g.NControls(); ++i)
    EXPECT_NE(PixelsIn(g, g.GetControl(i)->GetRECT()), shown[size_t(i - 1)]) << "list position " << i;
  // Even at alpha 10, drawing the handle changes the pixels under it.
  EXPECT_NE(PixelsIn(g, handle), withHandle);
}
