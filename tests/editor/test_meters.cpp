/*
 * Tests how OnIdle carries the engine's per-band meter values to the three needle controls at list
 * positions 29–31. Each test stores values in engine.meterValues, calls OnIdle, then reads the
 * needle's frame through NeedleFrame. The cases cover the value-to-frame mapping, one needle per
 * band, behaviour with no editor, redrawing only on change, and a host-set meter parameter being
 * overridden at the next tick.
 */
#include <gtest/gtest.h>

#include "EditorFixture.h"

using namespace iplug::igraphics;

namespace
{
// Bands 0, 1 and 2 map to the low, mid and high needles; the frame comes from the needle's current
// value.
int NeedleFrame(OpenEditor& editor, int band)
{
  auto* needle = dynamic_cast<IBitmapControl*>(editor.control(kFirstNeedle + band));
  return needle->FrameForValue(needle->GetValue());
}
} // namespace

TEST(MeterHandOver, FrameTable)
{
  struct Case
  {
    const char* reduction;
    double value;
    int frame;
  };
  // 81 frames: value × 80 goes to the nearest frame, limited to 0–80. For example, 0.708 × 80 =
  // 56.64 gives 57, 79.5 rounds up to 80, and values above 1 or below 0 stay at 80 or 0.
  const Case cases[] = {
    {"none", 1.0, 80},           {"1 dB", 0.891, 71},         {"3 dB", 0.708, 57},
    {"6 dB", 0.501, 40},         {"12 dB", 0.251, 20},        {"20 dB", 0.1, 8},
    {"dither above 1", 1.000004, 80}, {"79.5 / 80", 79.5 / 80.0, 80}, {"full", 0.0, 0},
    {"below 0", -0.5, 0},
  };
  OpenEditor editor;
  for (const Case& c : cases)
  {
    for (int band = 0; band < 3; ++band)
      editor.plug->engine.meterValues[band].store(c.value);
    editor.plug->OnIdle();
    for (int band = 0; band < 3; ++band)
      EXPECT_EQ(NeedleFrame(editor, band), c.frame) << c.reduction << " band " << band;
  }
}

TEST(MeterHandOver, EachBandGoesToItsOwnNeedle)
{
  OpenEditor editor;
  editor.plug->engine.meterValues[0].store(1.0);
  editor.plug->engine.meterValues[1].store(0.501);
  editor.plug->engine.meterValues[2].store(0.1);
  editor.plug->OnIdle();
  EXPECT_EQ(NeedleFrame(editor, 0), 80);
  EXPECT_EQ(NeedleFrame(editor, 1), 40);
  EXPECT_EQ(NeedleFrame(editor, 2), 8);
  // Only the needles move; the meter slots' parameters keep their own value.
  EXPECT_DOUBLE_EQ(editor.plug->GetParam(kMidMeter)->Value(), 0.0);
}

TEST(MeterHandOver, WithoutAnEditorNothingHappensAndOpeningShowsTheSlotsUntilTheNextTick)
{
  auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
  plug->engine.meterValues[0].store(0.5);
  // With no editor, OnIdle creates no UI.
  plug->OnIdle();
  EXPECT_EQ(plug->GetUI(), nullptr);
  plug->OpenWindow(nullptr);
  auto* needle = dynamic_cast<IBitmapControl*>(plug->GetUI()->GetControl(kFirstNeedle));
  // A newly opened needle shows its meter parameter's value, frame 0, not the engine's 0.5 until
  // the next OnIdle gives 0.5 × 80 = 40.
  EXPECT_EQ(needle->FrameForValue(needle->GetValue()), 0);
  plug->OnIdle();
  EXPECT_EQ(needle->FrameForValue(needle->GetValue()), 40);
  plug->CloseWindow();
  // OnIdle after closing runs with no UI present.
  plug->OnIdle();
}

TEST(MeterHandOver, AnUnchangedValueDoesNotRedrawTheNeedle)
{
  OpenEditor editor;
  // The first tick sets the needles and DrawAll clears the dirty area; a second tick with the same
  // values leaves it clean.
  editor.plug->OnIdle();
  editor.ui().DrawAll();
  editor.plug->OnIdle();
  IRECT dirty;
  EXPECT_FALSE(editor.ui().IsDirty(dirty));
  // Only band 2's needle changes, so only its rectangle is dirty.
  editor.plug->engine.meterValues[2].store(0.9);
  editor.plug->OnIdle();
  ASSERT_TRUE(editor.ui().IsDirty(dirty));
  EXPECT_EQ(dirty, editor.control(kFirstNeedle + 2)->GetRECT());
}

TEST(MeterHandOver, AHostSettingASlotIsOverriddenAtTheNextTick)
{
  OpenEditor editor;
  editor.plug->GetParam(kLowMeter)->Set(0.2);
  // The host path shows 0.2 × 80 = 16. The next tick replaces it with the engine's current value,
  // which this test expects to be frame 80.
  editor.plug->SendParameterValueFromDelegate(kLowMeter, 0.2, true);
  EXPECT_EQ(NeedleFrame(editor, 0), 16);
  editor.plug->OnIdle();
  EXPECT_EQ(NeedleFrame(editor, 0), 80);
}
