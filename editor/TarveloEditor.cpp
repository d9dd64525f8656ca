/*
 * Creates the editor's Windows graphics object and fills it with controls from three placement
 * tables, each entry pairing a parameter index with the position its bitmap is drawn at.
 * LayoutControls first attaches the resizer, background, mouse-over, touch, value bubble and font.
 * It then attaches the switches, knobs and needles in table order, so later entries draw over
 * earlier ones in the control list.
 */
#include "TarveloEditor.h"

#include "IGEditorDelegate.h"
#include "IGraphicsWin.h"
#include "ModuleHandle.h"
#include "TarveloParams.h"

using namespace iplug::igraphics;

namespace
{
constexpr int kEditorWidth = 997;
constexpr int kEditorHeight = 612;
constexpr int kEditorFPS = 60;

// Where one bitmap control goes: the parameter it shows and its top-left corner in editor pixels.
struct Placement
{
  int paramIdx;
  float x, y;
};

// The order of each list is the order of the control list, so it is also the drawing order.
constexpr Placement kSwitches[] = {
  {kLowBypass, 271, 436},     {kMidBypass, 546, 436},     {kHighBypass, 822, 436}, {kLowSidechain, 133, 436},
  {kMidSidechain, 408, 436},  {kHighSidechain, 683, 436}, {kBypass, 546, 538},     {kOversampling, 408, 538},
};

constexpr Placement kKnobs[] = {
  {kLowAttack, 134, 213},  {kLowRelease, 240, 213},   {kLowInput, 134, 316},     {kLowOutput, 240, 316},
  {kLowMix, 187, 420},     {kMidAttack, 409, 213},    {kMidRelease, 515, 213},   {kMidInput, 409, 316},
  {kMidOutput, 515, 316},  {kMidMix, 462, 420},       {kHighAttack, 684, 213},   {kHighRelease, 791, 213},
  {kHighInput, 684, 316},  {kHighOutput, 791, 316},   {kHighMix, 738, 420},      {kLowCrossover, 324, 368},
  {kHighCrossover, 599, 368}, {kInput, 324, 522},     {kOutput, 599, 522},       {kMix, 462, 522},
};

// The needles take the three meter parameters, which the idle handler fills with the meter values
// the engine publishes.
constexpr Placement kNeedles[] = {
  {kLowMeter, 143, 25},
  {kMidMeter, 418, 25},
  {kHighMeter, 695, 25},
};

// Passed to every knob as its gearing, which scales how far a vertical drag moves the value.
constexpr double kKnobGearing = 4.0;
} // namespace

IGraphics* MakeGraphics(IGEditorDelegate& delegate)
{
  auto* graphics = new IGraphicsWin(delegate, kEditorWidth, kEditorHeight, kEditorFPS, 1.f);
  // Read at every opening: the module entry records the handle when the host loads the module.
  graphics->SetWinModuleHandle(iplug::ModuleHandle());
  return graphics;
}

void LayoutControls(IGraphics* pGraphics)
{
  // Without a graphics object nothing is attached.
  if (!pGraphics)
    return;
  IGraphics& g = *pGraphics;

  g.AttachCornerResizer(EUIResizerMode::Scale, false, IColor(10, 0, 0, 0), COLOR_BLACK, COLOR_BLACK, 20.f);
  g.AttachBackground("BG.png");
  g.EnableMouseOver(true);
  g.EnableMultiTouch(true);
  g.AttachBubbleControl(DEFAULT_TEXT);
  g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");

  for (const Placement& p : kSwitches)
  {
    // Two frames in the strip, one per switch state.
    const IBitmap bitmap = g.LoadBitmap("BUTTON.png", 2, false, 0);
    IControl* control = g.AttachControl(new IBSwitchControl(p.x, p.y, bitmap, p.paramIdx));
    // Of the switches, only the oversampling one shows its value in the bubble while it changes.
    if (p.paramIdx == kOversampling)
      control->SetActionFunction(ShowBubbleVerticalActionFunc);
  }

  for (const Placement& p : kKnobs)
  {
    const IBitmap bitmap = g.LoadBitmap("KNOB.png", 61, false, 0);
    IControl* control =
      g.AttachControl(new IBKnobControl(p.x, p.y, bitmap, p.paramIdx, EDirection::Vertical, kKnobGearing));
    control->SetActionFunction(ShowBubbleVerticalActionFunc);
  }

  for (const Placement& p : kNeedles)
  {
    const IBitmap bitmap = g.LoadBitmap("NEEDLE.png", 81, false, 0);
    g.AttachControl(new IBitmapControl(p.x, p.y, bitmap, p.paramIdx, EBlend::Default));
  }
}
