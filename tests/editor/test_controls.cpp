/*
 * Drives the editor laid out on SpyPlug with synthetic mouse events and delegate values. Each test
 * then checks control values, parameter values, the bubble, redraw regions and the host
 * notifications SpyPlug recorded. The SpyEditor fixture opens the window in SetUp and offers Drag
 * and Click helpers that press at a control's centre; SpyPlug's destructor closes the window. Most
 * tests use the knob at list position 11, the linear 0–40 dB kLowInput at 134, 316. Tests that
 * need a starting value set the parameter and call OnUIOpen so the controls take it before the
 * gesture.
 */
#include <gtest/gtest.h>

#include <thread>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
struct SpyEditor : ::testing::Test
{
  // Each test gets a fresh SpyPlug with its editor open.
  void SetUp() override { plug.OpenWindow(nullptr); }
  IGraphics& ui() { return *plug.GetUI(); }
  IControl* control(int pos) { return ui().GetControl(pos); }
  /** Presses in the middle of a control, moves by dY in `steps` events, releases. */
  void Drag(IControl* c, float dY, const IMouseMod& mod = IMouseMod(true), int steps = 4)
  {
    // Presses at the control's centre; each drag step reports the running offset dY·i/steps and a
    // delta of dY/steps, e.g. dY −74 in 2 steps moves to −37, then −74.
    const float x = c->GetRECT().MW(), y = c->GetRECT().MH();
    ui().OnMouseDown(x, y, mod);
    for (int i = 1; i <= steps; ++i)
      ui().OnMouseDrag(x, y + dY * i / steps, 0.f, dY / steps, mod);
    // Releases at the final position, so the gesture ends where the last drag step left it.
    ui().OnMouseUp(x, y + dY, mod);
  }
  void Click(IControl* c)
  {
    // IMouseMod(true) is a left-button press with no modifiers.
    ui().OnMouseDown(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod(true));
    ui().OnMouseUp(c->GetRECT().MW(), c->GetRECT().MH(), IMouseMod(true));
  }
  SpyPlug plug;
};
} // namespace

TEST_F(SpyEditor, KnobDragGearing)
{
  // kLowInput: 0 to 40 dB, linear. A 74-pixel knob with gearing 4 sweeps its range in 296 pixels upwards.
  struct Case
  {
    const char* name;
    float dY;
    IMouseMod mod;
    double expected;
  };
  // Worked through: −296 px / 296 = 1.0 and −74 px = 0.25. +50 px would go below 0 and stops
  // there. Shift or ctrl make the movement ten times smaller, so −296 px gives 0.1 and −74 px
  // gives 0.025.
  const Case cases[] = {
    {"full sweep up", -296.f, IMouseMod(true), 1.0},
    {"quarter up", -74.f, IMouseMod(true), 0.25},
    {"past the end stops at 1", -1000.f, IMouseMod(true), 1.0},
    {"downwards stops at 0", 50.f, IMouseMod(true), 0.0},
    {"shift ten times finer", -296.f, IMouseMod(true, false, true), 0.1},
    {"ctrl ten times finer", -74.f, IMouseMod(true, false, false, true), 0.025},
  };
  // Position 11 is the third knob; the assert catches a change in the layout.
  IControl* knob = control(kFirstKnob + 2);
  ASSERT_EQ(knob->GetParamIdx(), kLowInput);
  for (const Case& c : cases)
  {
    // Each case starts from 0: Set changes only the parameter, and OnUIOpen passes it on to the
    // controls so the knob starts at 0 too.
    plug.GetParam(kLowInput)->Set(0.0);
    plug.OnUIOpen();
    Drag(knob, c.dY, c.mod);
    EXPECT_NEAR(knob->GetValue(), c.expected, 1e-9) << c.name;
    // A 0.1 dB step of a 40 dB range is 0.0025 normalised, so the parameter may be one step away
    // from the control.
    EXPECT_NEAR(plug.GetParam(kLowInput)->GetNormalized(), c.expected, 0.0025 + 1e-9) << c.name; // 0.1 dB steps
  }
}

TEST_F(SpyEditor, AnEditTellsTheHostBeginValuesEndAndAnnouncesWithUI)
{
  IControl* knob = control(kFirstKnob + 2);
  plug.events.clear();
  // Two drag steps of −37 px each give the sequence b, p, c, p, c, e and end at 74/296 of 40 dB =
  // 10 dB.
  Drag(knob, -74.f, IMouseMod(true), 2);
  ASSERT_GE(plug.events.size(), 4u);
  EXPECT_EQ(plug.events.front().kind, 'b');
  EXPECT_EQ(plug.events.back().kind, 'e');
  int performs = 0;
  // Only the events between begin and end are checked: each one must concern kLowInput, and each
  // perform must be followed straight away by a change whose source is the UI.
  for (size_t i = 1; i + 1 < plug.events.size(); ++i)
  {
    const SpyPlug::Event& e = plug.events[i];
    EXPECT_EQ(e.paramIdx, kLowInput);
    if (e.kind == 'p')
    {
      ++performs;
      ASSERT_LT(i + 1, plug.events.size());
      EXPECT_EQ(plug.events[i + 1].kind, 'c'); // the host hears the value, then the plug-in is told
      EXPECT_EQ(plug.events[i + 1].source, iplug::kUI);
    }
  }
  EXPECT_EQ(performs, 2);
  EXPECT_NEAR(plug.GetParam(kLowInput)->Value(), 10.0, 1e-9);
}

TEST_F(SpyEditor, SwitchClickTogglesAndWraps)
{
  // Position 4 is the first side-chain switch, which starts at 0, so successive clicks give 1, 0,
  // 1.
  IControl* sideChain = control(kFirstSwitch + 3);
  ASSERT_EQ(sideChain->GetParamIdx(), kLowSidechain);
  const double expected[] = {1.0, 0.0, 1.0};
  for (double v : expected)
  {
    Click(sideChain);
    EXPECT_DOUBLE_EQ(plug.GetParam(kLowSidechain)->Value(), v);
    // The two-frame button's frame equals its value, 0 or 1.
    EXPECT_EQ(dynamic_cast<IBSwitchControl*>(sideChain)->FrameForValue(sideChain->GetValue()), int(v));
  }
  // kLowBypass starts at 1 (as ButtonsShowTheirSwitchState in the layout tests expects), so one
  // click turns it to 0.
  IControl* lowOn = control(kFirstSwitch);
  Click(lowOn);
  EXPECT_DOUBLE_EQ(plug.GetParam(kLowBypass)->Value(), 0.0);
}

TEST(SwitchControl, ThreeFramesAdvanceByAHalfAndWrap)
{
  SpyPlug plug;
  plug.OpenWindow(nullptr);
  IGraphics& g = *plug.GetUI();
  IBitmap three = g.LoadBitmap("KNOB.png", 3); // any strip: only the frame count matters here
  // Attached at 0, 0 so a press at 1, 1 lands on it; it is bound to kMidSidechain only to give it
  // a parameter.
  auto* sw = static_cast<IBSwitchControl*>(g.AttachControl(new IBSwitchControl(0, 0, three, kMidSidechain)));
  sw->SetValue(0.0);
  // Three frames step by 1/(3−1) = 0.5 per press and wrap from 1.0 back to 0.
  const double expected[] = {0.5, 1.0, 0.0, 0.5};
  for (double v : expected)
  {
    // Called on the control itself, bypassing the graphics' hit testing.
    sw->OnMouseDown(1, 1, IMouseMod(true));
    EXPECT_DOUBLE_EQ(sw->GetValue(), v);
  }
}

TEST_F(SpyEditor, BubbleShowsValueWithLabelAboveTheKnob)
{
  IControl* knob = control(kFirstKnob + 2); // kLowInput, 134/316
  plug.GetParam(kLowInput)->Set(0.0);
  plug.OnUIOpen();
  const float x = knob->GetRECT().MW(), y = knob->GetRECT().MH();
  ui().OnMouseDown(x, y, IMouseMod(true));
  // A single drag step of −92.5 px: 92.5 / 296 = 0.3125 of 40 dB = 12.5 dB, shown while the button
  // is still held.
  ui().OnMouseDrag(x, y - 92.5f, 0.f, -92.5f, IMouseMod(true)); // 92.5 / 296 of 40 dB
  IBubbleControl* bubble = ui().GetBubbleControl();
  ASSERT_TRUE(bubble->IsShown());
  EXPECT_EQ(bubble->GetText(), "12.5 dB");
  EXPECT_EQ(bubble->GetCaller(), knob);
  const IRECT& r = bubble->GetRECT();
  // The bubble is centred horizontally on the knob and sits wholly above it.
  EXPECT_FLOAT_EQ(r.MW(), knob->GetRECT().MW());
  EXPECT_LE(r.B, knob->GetRECT().T);
  EXPECT_GE(r.W(), 50.f);
  EXPECT_GE(r.H(), 20.f);
  ui().OnMouseUp(x, y - 92.5f, IMouseMod(true));
  EXPECT_FALSE(bubble->IsShown());
}

TEST_F(SpyEditor, OnlyTheOversamplingButtonShowsTheBubble)
{
  IBubbleControl* bubble = ui().GetBubbleControl();
  // Presses each of the eight switches once. Each press also toggles its switch, so oversampling
  // goes from 0 to 1 here and reads On.
  for (int pos = kFirstSwitch; pos < kFirstKnob; ++pos)
  {
    IControl* sw = control(pos);
    ui().OnMouseDown(sw->GetRECT().MW(), sw->GetRECT().MH(), IMouseMod(true));
    EXPECT_EQ(bubble->IsShown(), sw->GetParamIdx() == kOversampling) << pos;
    if (sw->GetParamIdx() == kOversampling)
    {
      EXPECT_EQ(bubble->GetText(), "Oversampling On");
    }
    ui().OnMouseUp(sw->GetRECT().MW(), sw->GetRECT().MH(), IMouseMod(true));
  }
  // Position 8 is the oversampling switch; a second press turns it back off.
  IControl* os = control(kFirstSwitch + 7);
  ui().OnMouseDown(os->GetRECT().MW(), os->GetRECT().MH(), IMouseMod(true));
  EXPECT_EQ(bubble->GetText(), "Oversampling Off");
  ui().OnMouseUp(os->GetRECT().MW(), os->GetRECT().MH(), IMouseMod(true));
}

TEST_F(SpyEditor, NeedlesAndBackgroundTakeNoClicks)
{
  plug.events.clear();
  IControl* needle = control(kFirstNeedle);
  // The needle at position 29 does not capture the mouse. The point 20, 300 lies left of every
  // knob and switch and below the needles, so it hits only the background.
  ui().OnMouseDown(needle->GetRECT().MW(), needle->GetRECT().MH(), IMouseMod(true));
  EXPECT_EQ(ui().GetCapturedControl(), nullptr);
  ui().OnMouseUp(needle->GetRECT().MW(), needle->GetRECT().MH(), IMouseMod(true));
  ui().OnMouseDown(20.f, 300.f, IMouseMod(true));
  ui().OnMouseUp(20.f, 300.f, IMouseMod(true));
  // Neither press produced any host notification or parameter change.
  EXPECT_TRUE(plug.events.empty());
}

TEST_F(SpyEditor, DelegateValuesReachBoundControlsExceptACapturedOne)
{
  IControl* knob = control(kFirstKnob + 2);
  // Not normalised, so 10 dB of 0–40 reaches the knob as 0.25.
  plug.SendParameterValueFromDelegate(kLowInput, 10.0, false); // plain dB
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.25);
  plug.SendParameterValueFromDelegate(kLowInput, 0.75, true);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.75);
  // 1e9 dB is clamped to the top of the range, 1.0.
  plug.SendParameterValueFromDelegate(kLowInput, 1e9, false);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);

  // While the knob holds the mouse capture, a delegate value is not applied to it; once the knob
  // is released, the same value is applied.
  ui().OnMouseDown(knob->GetRECT().MW(), knob->GetRECT().MH(), IMouseMod(true));
  plug.SendParameterValueFromDelegate(kLowInput, 0.0, true);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);
  ui().OnMouseUp(knob->GetRECT().MW(), knob->GetRECT().MH(), IMouseMod(true));
  plug.SendParameterValueFromDelegate(kLowInput, 0.0, true);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.0);
}

TEST_F(SpyEditor, DelegateValueMarksOnlyAChangedControlForRedrawing)
{
  // DrawAll leaves nothing dirty, giving a clean start.
  ui().DrawAll();
  IRECT dirty;
  EXPECT_FALSE(ui().IsDirty(dirty));
  IControl* knob = control(kFirstKnob + 2);
  // Sending the knob's current value again marks nothing.
  plug.SendParameterValueFromDelegate(kLowInput, knob->GetValue(), true);
  EXPECT_FALSE(ui().IsDirty(dirty));
  plug.SendParameterValueFromDelegate(kLowInput, 0.5, true);
  ASSERT_TRUE(ui().IsDirty(dirty));
  EXPECT_EQ(dirty, knob->GetRECT());
  // The drawn area equals the knob's rectangle: 134 + 74 = 208 and 316 + 74 = 390.
  const IRECT device = ui().DrawIfDirty();
  EXPECT_EQ(device, IRECT(134.f, 316.f, 208.f, 390.f));
  EXPECT_FALSE(ui().IsDirty(dirty));
}

TEST_F(SpyEditor, HandleTurnsOpaqueUnderThePointer)
{
  ICornerResizerControl* handle = ui().GetCornerResizer();
  // 990, 605 lies inside the handle's 978–996 by 593–611 area; 500, 300 is far from it.
  ui().OnMouseOver(990.f, 605.f, IMouseMod());
  EXPECT_TRUE(handle->GetMouseIsOver());
  EXPECT_EQ(ui().GetMouseOverControl(), handle);
  ui().OnMouseOver(500.f, 300.f, IMouseMod());
  EXPECT_FALSE(handle->GetMouseIsOver());
}

TEST_F(SpyEditor, DelegateValuesFromAnotherThreadWaitForTheNextRedraw)
{
  IControl* knob = control(kFirstKnob + 2);
  // Sets the control only; the parameter is not changed.
  knob->SetValue(0.0);
  // Values sent from another thread are held until DrawIfDirty; the knob ends at the last one, 30
  // of 40 dB = 0.75.
  std::thread host([&] {
    plug.SendParameterValueFromDelegate(kLowInput, 0.5, true);
    plug.SendParameterValueFromDelegate(kLowInput, 30.0, false); // the latest value wins
  });
  host.join();
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.0);
  ui().DrawIfDirty();
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.75);
}
