/*
 * Shared fixtures for the editor tests. OpenEditor builds a real plug-in and opens its editor at a
 * chosen screen scale. SpyPlug is a bare API base that lays out the same editor and records every
 * host notification and resize request. OpenEditor wraps the plug-in's graphics factory before
 * calling OpenWindow, so the scale is already set when the layout runs; SpyPlug installs its own
 * factory and layout in its constructor. Both close the window in their destructors, and the
 * list-position constants index the editor's control list.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IGraphicsWin.h"
#include "IPlugAPIBase.h"
#include "Tarvelo.h"
#include "TarveloEditor.h"

/** A plug-in object with its editor open offscreen; the screen scale is set before the layout runs. */
struct OpenEditor
{
  explicit OpenEditor(float screenScale = 1.f) : plug(std::make_unique<Tarvelo>(iplug::InstanceInfo{}))
  {
    // Copied first because the lambda below replaces mMakeGraphicsFunc; calling the member from
    // inside the wrapper would call the wrapper itself.
    auto make = plug->mMakeGraphicsFunc;
    plug->mMakeGraphicsFunc = [make, screenScale]() {
      iplug::igraphics::IGraphics* g = make();
      g->SetScreenScale(screenScale);
      return g;
    };
    // Must come after the wrap, or the editor would be built without the chosen screen scale.
    plug->OpenWindow(nullptr);
  }
  ~OpenEditor() { plug->CloseWindow(); }

  iplug::igraphics::IGraphics& ui() const { return *plug->GetUI(); }
  iplug::igraphics::IControl* control(int listPos) const { return ui().GetControl(listPos); }

  std::unique_ptr<Tarvelo> plug;
};

/** An API base that records what the host is told, with the editor's layout and a few real parameter shapes. */
class SpyPlug : public iplug::IPlugAPIBase
{
public:
  struct Event
  {
    char kind; // 'b'egin, 'p'erform, 'e'nd, 'c'hange (OnParamChange)
    int paramIdx;
    double value;
    iplug::EParamSource source;
  };

  // Default size 997 × 612, limited below by half of it (498 × 306, rounded down) and above by
  // double (1994 × 1224).
  static iplug::Config MakeConfig()
  {
    iplug::Config c;
    c.nParams = kNumParams;
    c.plugWidth = 997;
    c.plugHeight = 612;
    c.plugMinWidth = 498;
    c.plugMaxWidth = 1994;
    c.plugMinHeight = 306;
    c.plugMaxHeight = 1224;
    c.plugHasUI = true;
    return c;
  }

  SpyPlug() : iplug::IPlugAPIBase(MakeConfig())
  {
    // Each row of the parameter table is set up by its kind: switches as integers, shape exponent
    // 1 as linear doubles, and any other exponent through a power curve.
    for (const TarveloParamSpec& row : kTarveloParams)
    {
      iplug::IParam* p = GetParam(row.index);
      if (row.kind == TarveloParamSpec::kSwitch)
        p->InitInt(row.name, int(row.defaultValue), int(row.minValue), int(row.maxValue), row.label);
      else if (row.shapeExponent == 1.0)
        p->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label);
      else
        p->InitDouble(row.name, row.defaultValue, row.minValue, row.maxValue, row.step, row.label, 0, "",
                      iplug::IParam::ShapePowCurve(row.shapeExponent));
    }
    // Texts for the two oversampling states, which the bubble shows when the oversampling button
    // is pressed.
    GetParam(kOversampling)->SetDisplayText(0, "Oversampling Off");
    GetParam(kOversampling)->SetDisplayText(1, "Oversampling On");
    mMakeGraphicsFunc = [this]() { return MakeGraphics(*this); };
    mLayoutFunc = [](iplug::igraphics::IGraphics* g) { LayoutControls(g); };
  }
  ~SpyPlug() override { CloseWindow(); }

  // Host notifications are stored in call order with no source, and OnParamChange adds the value
  // after the change and where it came from. Tests can then check the whole
  // begin/perform/change/end sequence.
  void BeginInformHostOfParamChange(int idx) override { events.push_back({'b', idx, 0.0, iplug::kUnknown}); }
  void InformHostOfParamChange(int idx, double v) override { events.push_back({'p', idx, v, iplug::kUnknown}); }
  void EndInformHostOfParamChange(int idx) override { events.push_back({'e', idx, 0.0, iplug::kUnknown}); }
  void OnParamChange(int idx, iplug::EParamSource source, int) override
  {
    events.push_back({'c', idx, GetParam(idx)->Value(), source});
  }
  // Every resize request is recorded and accepted.
  bool EditorResize(int w, int h) override
  {
    resizes.emplace_back(w, h);
    return true;
  }

  std::vector<Event> events;
  std::vector<std::pair<int, int>> resizes;
};

/** List positions of the layout. */
constexpr int kFirstSwitch = 1;
constexpr int kFirstKnob = 9;
constexpr int kFirstNeedle = 29;
// 32 = 1 background + 8 switches (positions 1–8) + 20 knobs (9–28) + 3 needles (29–31); the corner
// handle and bubble are not in this count.
constexpr int kNumListed = 32;
