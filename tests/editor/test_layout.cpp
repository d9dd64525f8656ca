#include <gtest/gtest.h>

#include <typeinfo>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
enum class Kind
{
  Background,
  Switch,
  Knob,
  Needle
};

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
  ASSERT_EQ(g.NControls(), kNumListed);
  for (int i = 0; i < kNumListed; ++i)
  {
    SCOPED_TRACE(i);
    const Row& row = kExpected[i];
    IControl* c = g.GetControl(i);
    const IRECT& r = c->GetRECT();
    EXPECT_EQ(c->GetParamIdx(), row.paramIdx);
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
      EXPECT_EQ(static_cast<bool>(c->GetActionFunction()), row.paramIdx == kOversampling);
      break;
    }
    case Kind::Knob:
    {
      auto* knob = dynamic_cast<IBKnobControl*>(c);
      ASSERT_NE(knob, nullptr);
      EXPECT_EQ(knob->GetBitmap().N(), 61);
      EXPECT_EQ(knob->GetBitmap().GetResourceName(), "KNOB.png");
      EXPECT_EQ(knob->GetDirection(), EDirection::Vertical);
      EXPECT_DOUBLE_EQ(knob->GetGearing(), 4.0);
      EXPECT_FLOAT_EQ(r.W(), 74.f);
      EXPECT_FLOAT_EQ(r.H(), 74.f);
      EXPECT_TRUE(static_cast<bool>(c->GetActionFunction()));
      break;
    }
    case Kind::Needle:
    {
      auto* needle = dynamic_cast<IBitmapControl*>(c);
      ASSERT_NE(needle, nullptr);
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
  EXPECT_EQ(typeid(*editor.control(0)), typeid(IBitmapControl));
}

TEST(EditorLayout, GraphicsIsCreatedAt997x612And60FpsScale1)
{
  OpenEditor editor;
  IGraphics& g = editor.ui();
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
  EXPECT_EQ(handle->GetRECT(), IRECT(978.f, 593.f, 996.f, 611.f));
  EXPECT_FLOAT_EQ(handle->GetSize(), 20.f);
  EXPECT_EQ(handle->GetColor(), IColor(10, 0, 0, 0));
  EXPECT_EQ(handle->GetMouseOverColor(), COLOR_BLACK);
  EXPECT_EQ(handle->GetDragColor(), COLOR_BLACK);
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
  editor.ui().AttachCornerResizer(EUIResizerMode::Size, true, COLOR_WHITE, COLOR_WHITE, COLOR_WHITE, 40.f);
  EXPECT_EQ(editor.ui().GetCornerResizer(), first);
  EXPECT_EQ(editor.ui().GetResizerMode(), EUIResizerMode::Scale);
}

TEST(EditorLayout, ReopeningBuildsTheSameEditorWithCurrentValues)
{
  OpenEditor editor;
  editor.plug->GetParam(kLowInput)->Set(40.0);
  editor.plug->CloseWindow();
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
  const Case cases[] = {{attack->GetMin(), 0}, {attack->FromNormalized(0.5), 30}, {attack->GetMax(), 60}};
  auto* knob = dynamic_cast<IBKnobControl*>(editor.control(kFirstKnob));
  ASSERT_NE(knob, nullptr);
  for (const Case& c : cases)
  {
    attack->Set(c.value);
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
  for (int i = kFirstSwitch + 3; i < kFirstSwitch + 6; ++i)
    EXPECT_EQ(dynamic_cast<IBSwitchControl*>(editor.control(i))->FrameForValue(editor.control(i)->GetValue()), 0);
}
