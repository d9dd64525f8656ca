// The editor's AAX view in-process, offscreen: a view container of type NULL gives the editor no window.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "AAXEditorHost.h"
#include "IGraphics.h"
#include "IPlugAAX.h"
#include "Tarvelo.h"

using namespace aaxtest;
using iplug::igraphics::IBitmapBase;
using iplug::igraphics::IControl;
using iplug::igraphics::IGraphics;

namespace
{
/** List positions of the editor's layout. */
constexpr int kLowBypassSwitch = 1;
constexpr int kLowInputKnob = 11;
constexpr int kLowNeedle = 29;
// The number of controls an open editor has.
constexpr int kNumListed = 32;

// Uses the plug-in's own index-to-ID mapping, so tests send the IDs the host sees.
std::string ID(int paramIdx) { return iplug::AAX_CIPlugParameters::ParamIDFromIndex(paramIdx); }

// Only for bitmap controls. For example, the input knob maps 0.25 to frame 15 and 1.0 to frame 60.
int Frame(const IControl* control)
{
  return dynamic_cast<const IBitmapBase*>(control)->FrameForValue(control->GetValue());
}

/** An initialised instance from procedure 0 and a view from procedure 1, initialised with the host's
 *  controller, as a host sets them up before it shows the editor. */
class EditorView : public ::testing::Test
{
protected:
  // effectUnknown is declared first, so it exists before plug and viewController are built from
  // it; its one reference stands for the host's.
  EditorView()
  : effectUnknown(iplug::IPlugAAX::Create()), plug(dynamic_cast<Tarvelo*>(effectUnknown)),
    controller(48000.0, AAX_eStemFormat_Stereo), viewController(effectUnknown)
  {
  }
  void SetUp() override
  {
    ASSERT_NE(plug, nullptr);
    controller.automation = &automation;
    // The automation delegate is attached before Initialize, so it is there for any call the
    // instance makes from then on.
    ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
    gui = QueryGUI(iplug::AAX_CEffectGUI_IPLUG::Create());
    ASSERT_NE(gui, nullptr);
    // The view is initialised with a controller over the same instance, as a host does before it
    // shows the editor.
    ASSERT_EQ(gui->Initialize(&viewController), AAX_SUCCESS);
  }
  void TearDown() override
  {
    // The view goes first, so the checks below see only the host's holdings: no container
    // reference and one reference on the instance. The instance is then uninitialised and its last
    // reference dropped.
    if (gui)
    {
      gui->Uninitialize();
      gui->Release();
    }
    EXPECT_EQ(container.refs, 0) << "the view keeps no reference on a container it was told to let go";
    EXPECT_EQ(EffectRefs(), 1u) << "the view gave back its reference on the instance";
    plug->Uninitialize();
    effectUnknown->Release();
  }

  AAX_Point ViewSize() const
  {
    AAX_Point size;
    // A failed GetViewSize marks the test but still returns a default point.
    EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    return size;
  }
  acfUInt32 EffectRefs() const
  {
    // AddRef then Release leaves the count as it was and returns it.
    effectUnknown->AddRef();
    return effectUnknown->Release();
  }
  IGraphics& ui() const { return *plug->GetUI(); }
  IControl* control(int listPos) const { return ui().GetControl(listPos); }
  // Presses at the control's centre, drags in four equal steps and releases at the end. For
  // example, a dY of -74 moves up 18.5 pixels per step.
  void Drag(IControl* c, float dY)
  {
    const float x = c->GetRECT().MW(), y = c->GetRECT().MH();
    ui().OnMouseDown(x, y, iplug::igraphics::IMouseMod(true));
    for (int i = 1; i <= 4; ++i)
      ui().OnMouseDrag(x, y + dY * i / 4, 0.f, dY / 4, iplug::igraphics::IMouseMod(true));
    ui().OnMouseUp(x, y + dY, iplug::igraphics::IMouseMod(true));
  }

  IACFUnknown* effectUnknown;
  Tarvelo* plug;
  TestController controller;
  SequenceAutomation automation;
  ViewController viewController;
  ViewContainer container;
  AAX_IACFEffectGUI* gui = nullptr;
};
} // namespace

TEST(AAXEditorViewObject, ProcedureOneMakesAReferenceCountedViewObject)
{
  const acfUInt32 objectsBefore = CACFUnknown::GetActiveObjectCount();
  IACFUnknown* unknown = iplug::AAX_CEffectGUI_IPLUG::Create();
  ASSERT_NE(unknown, nullptr);
  // Create adds one live object and QueryGUI adds none, and the view's single Release returns 0
  // and brings the count back down.
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore + 1);

  // Prefilled with a non-null value so the test sees a failed query clear it; a null out-pointer
  // gives ACF_E_POINTER.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_EQ(unknown->QueryInterface(IID_AAX_IACFEffectParameters, &other), ACF_E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(unknown->QueryInterface(IID_AAX_IACFEffectGUI, nullptr), ACF_E_POINTER);

  AAX_IACFEffectGUI* gui = QueryGUI(unknown);
  ASSERT_NE(gui, nullptr);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore + 1);
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(CACFUnknown::GetActiveObjectCount(), objectsBefore);
}

TEST(AAXEditorViewObject, AViewWithoutAnInstanceOfOursAnswersWithoutAnEditor)
{
  // A controller that offers nothing, and one that offers an effect-parameters object this module did not make.
  class ForeignEffect final : public AAX_CEffectParameters
  {
  };
  // Made with new because the view takes and gives back a reference; the final Release must return
  // 0.
  auto* foreign = new ForeignEffect;
  ViewController none(nullptr);
  ViewController other(foreign);
  ViewContainer container;

  AAX_IACFEffectGUI* gui = QueryGUI(iplug::AAX_CEffectGUI_IPLUG::Create());
  ASSERT_NE(gui, nullptr);
  // No controller, and a controller offering nothing, are both refused; a foreign instance is
  // accepted but gives no editor.
  EXPECT_EQ(gui->Initialize(nullptr), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(gui->Initialize(&none), AAX_ERROR_NULL_OBJECT);
  ASSERT_EQ(gui->Initialize(&other), AAX_SUCCESS);
  // Two rounds show the answers hold after a close: size and update requests answer
  // AAX_ERROR_NULL_OBJECT, while wakeups and container changes still succeed.
  for (int round = 0; round < 2; ++round)
  {
    EXPECT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    AAX_Point size;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(gui->ParameterUpdated("1"), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
    EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  }
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(gui->Release(), 0u);
  EXPECT_EQ(container.refs, 0);
  EXPECT_EQ(foreign->Release(), 0u) << "the view gave back the reference it took";
}

TEST_F(EditorView, OpensOffscreenWithTheEditorsSizeAndCloses)
{
  // 997 by 612 is the size before any resize, and it is reported while the editor is closed too; a
  // null point is refused.
  EXPECT_EQ(ViewSize().horz, 997.f) << "closed: the size of the next opening";
  EXPECT_EQ(ViewSize().vert, 612.f);
  AAX_Point* none = nullptr;
  EXPECT_EQ(gui->GetViewSize(none), AAX_ERROR_NULL_OBJECT);

  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // Opening builds the UI with all its controls; the close below destroys it and gives back the
  // container.
  ASSERT_NE(plug->GetUI(), nullptr);
  EXPECT_EQ(ui().NControls(), kNumListed);
  EXPECT_EQ(ViewSize().horz, 997.f);
  EXPECT_EQ(ViewSize().vert, 612.f);
  EXPECT_EQ(container.refs, 1) << "the view holds the container while it shows in it";

  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(container.refs, 0);
}

TEST_F(EditorView, AResizeReachesTheHostAndIsRememberedForTheNextOpening)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // At scale 1.5 the 997 by 612 layout becomes 1495.5 by 918, which is reported to the container
  // as 1495 by 918.
  ui().Resize(997, 612, 1.5f); // what dragging the corner handle does
  ASSERT_EQ(container.sizes.size(), 1u);
  EXPECT_EQ(container.sizes[0], std::make_pair(1495, 918));
  EXPECT_EQ(ViewSize().horz, 1495.f);
  EXPECT_EQ(ViewSize().vert, 918.f);

  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  // Closing keeps the scale on the instance for the next GetViewSize and the next opening.
  EXPECT_EQ(plug->rememberedScale, 1.5f);
  EXPECT_EQ(ViewSize().horz, 1495.f) << "closed: the remembered size";
  EXPECT_EQ(ViewSize().vert, 918.f);

  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // Reopening applies the remembered scale without another size report.
  EXPECT_EQ(ui().GetDrawScale(), 1.5f);
  EXPECT_EQ(ViewSize().horz, 1495.f);
  EXPECT_EQ(container.sizes.size(), 1u) << "the remembered size is applied before the host is told of any";
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);

  // A closed editor no longer tells the host anything.
  plug->EditorResize(10, 10);
  // After closing, EditorResize reaches no container.
  EXPECT_EQ(container.sizes.size(), 1u);
}

TEST_F(EditorView, ARestoredStateSizesTheNextOpening)
{
  // The remembered size of a saved state goes through the same limits as the opening itself.
  struct Case
  {
    int width, height;
    float scale;
    float expectedW, expectedH;
  };
  // Scale 9 gives the same 1994 by 1224 as scale 2, so a restored scale is held to 2; scale 0
  // leaves 997 by 612.
  const Case cases[] = {
    {997, 612, 2.f, 1994.f, 1224.f},
    {997, 612, 9.f, 1994.f, 1224.f},
    {997, 612, 0.f, 997.f, 612.f}, // a zero keeps the construction size
  };
  for (const Case& c : cases)
  {
    // Set directly on the instance, as restoring a saved state would; the size is checked while
    // closed and then while open.
    plug->rememberedWidth = c.width;
    plug->rememberedHeight = c.height;
    plug->rememberedScale = c.scale;
    EXPECT_EQ(ViewSize().horz, c.expectedW) << c.scale;
    EXPECT_EQ(ViewSize().vert, c.expectedH) << c.scale;
    ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
    EXPECT_EQ(ViewSize().horz, c.expectedW) << "open, " << c.scale;
    EXPECT_EQ(ViewSize().vert, c.expectedH) << "open, " << c.scale;
    ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  }
}

TEST_F(EditorView, AHostUpdateMovesTheOpenEditorsControl)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  struct Case
  {
    int paramIdx;
    int listPos;
    double hostValue;
    double shown;
    int frame;
  };
  // The knob shows the host value as it is, while the switch rounds 0.3 to 0 and 0.7 to 1.
  const Case cases[] = {
    {kLowInput, kLowInputKnob, 1.0, 1.0, 60},
    {kLowInput, kLowInputKnob, 0.25, 0.25, 15},
    {kLowInput, kLowInputKnob, 0.0, 0.0, 0},
    {kLowBypass, kLowBypassSwitch, 0.3, 0.0, 0}, // a switch shows its stored, whole value
    {kLowBypass, kLowBypassSwitch, 0.7, 1.0, 1},
  };
  for (const Case& c : cases)
  {
    const std::string id = ID(c.paramIdx);
    IControl* target = control(c.listPos);
    // Guards the list positions: the control must be bound to the parameter under test.
    ASSERT_EQ(target->GetParamIdx(), c.paramIdx);
    // The instance takes the value first; ParameterUpdated then moves the open control to it.
    ASSERT_EQ(plug->UpdateParameterNormalizedValue(id.c_str(), c.hostValue, AAX_eUpdateSource_Parameter),
              AAX_SUCCESS);
    ASSERT_EQ(gui->ParameterUpdated(id.c_str()), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(target->GetValue(), c.shown) << id << " " << c.hostValue;
    EXPECT_EQ(Frame(target), c.frame) << id << " " << c.hostValue;
  }
}

TEST_F(EditorView, UpdatesThatMoveNoControl)
{
  EXPECT_EQ(gui->ParameterUpdated("1"), AAX_SUCCESS) << "no editor open: nothing to move";
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  const double before = control(kLowNeedle)->GetValue();
  // The master bypass is accepted but moves no control. The meter has no host parameter, and "0"
  // and null are refused too.
  EXPECT_EQ(gui->ParameterUpdated(cDefaultMasterBypassID), AAX_SUCCESS);
  EXPECT_EQ(gui->ParameterUpdated(ID(kLowMeter).c_str()), AAX_ERROR_INVALID_PARAMETER_ID) << "no host parameter";
  EXPECT_EQ(gui->ParameterUpdated("0"), AAX_ERROR_INVALID_PARAMETER_ID);
  EXPECT_EQ(gui->ParameterUpdated(nullptr), AAX_ERROR_INVALID_PARAMETER_ID);
  // None of the updates moved the needle.
  EXPECT_EQ(control(kLowNeedle)->GetValue(), before);
}

TEST_F(EditorView, AnUpdateFromAnotherHostThreadMovesTheControlAtTheNextWakeup)
{
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows the editor window's own timer does this work, not TimerWakeup";
#endif
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  IControl* knob = control(kLowInputKnob);
  ASSERT_EQ(knob->GetValue(), 0.0);
  const std::string id = ID(kLowInput);
  // The update and its notice come from a second thread; the knob must not move until TimerWakeup
  // runs on this thread.
  std::thread host([&] {
    plug->UpdateParameterNormalizedValue(id.c_str(), 0.5, AAX_eUpdateSource_Parameter);
    gui->ParameterUpdated(id.c_str());
  });
  host.join();
  EXPECT_EQ(knob->GetValue(), 0.0) << "the controls belong to the user-interface thread";
  ASSERT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  // 0.5 on this knob is frame 30, half of its 60.
  EXPECT_EQ(Frame(knob), 30);
}

TEST_F(EditorView, TheWakeupDrivesTheMeterHandOver)
{
#if defined(_WIN32)
  GTEST_SKIP() << "on Windows the editor window's own timer does this work, not TimerWakeup";
#endif
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(Frame(control(kLowNeedle)), 0) << "the slot's own value until the first tick";
  ASSERT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
  EXPECT_EQ(Frame(control(kLowNeedle)), 80) << "no reduction published";
}

TEST_F(EditorView, AnEditorEditReachesTheHostsAutomationWithTouchAndRelease)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  const std::string knobID = ID(kLowInput);
  const std::string switchID = ID(kLowBypass);

  // Dragging 74 pixels up from 0 lands near 0.25. The host's automation must see touch, set and
  // release, and the last value must equal the parameter's.
  Drag(control(kLowInputKnob), -74.f);
  const std::vector<std::string> knobEdit = {"touch " + knobID, "set " + knobID, "release " + knobID};
  EXPECT_EQ(automation.Folded(), knobEdit);
  ASSERT_FALSE(automation.values.empty());
  EXPECT_NEAR(automation.values.back(), 0.25, 0.0025);
  EXPECT_EQ(automation.values.back(), plug->GetParam(kLowInput)->GetNormalized());

  automation.log.clear();
  automation.values.clear();
  // A press and release on the switch is one touch, one set and one release; the switch starts on,
  // so the set asks for 0.
  IControl* button = control(kLowBypassSwitch);
  ui().OnMouseDown(button->GetRECT().MW(), button->GetRECT().MH(), iplug::igraphics::IMouseMod(true));
  ui().OnMouseUp(button->GetRECT().MW(), button->GetRECT().MH(), iplug::igraphics::IMouseMod(true));
  const std::vector<std::string> click = {"touch " + switchID, "set " + switchID, "release " + switchID};
  EXPECT_EQ(automation.log, click);
  EXPECT_EQ(automation.values, std::vector<double>{0.0}) << "the band switch starts on";

  // The host answers the request with its update, which moves the control where it already is.
  ASSERT_EQ(plug->UpdateParameterNormalizedValue(switchID.c_str(), 0.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  ASSERT_EQ(gui->ParameterUpdated(switchID.c_str()), AAX_SUCCESS);
  // The host's echo of that 0 leaves the switch where the click already put it.
  EXPECT_EQ(button->GetValue(), 0.0);
}

TEST_F(EditorView, OpeningTwiceAndClosingTwiceAreHarmless)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ui().Resize(997, 612, 1.25f);
  ViewContainer second;
  // Opening again with the same container and then with a new one keeps one editor, gives back the
  // old container and keeps scale 1.25.
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(gui->SetViewContainer(&second), AAX_SUCCESS);
  EXPECT_EQ(container.refs, 0) << "a new container replaces the old one";
  ASSERT_NE(plug->GetUI(), nullptr);
  EXPECT_EQ(ui().NControls(), kNumListed);
  EXPECT_EQ(ui().GetDrawScale(), 1.25f) << "the size survives the change of container";
  // Back at scale 1, the only report goes to the current container.
  ui().Resize(997, 612, 1.f);
  EXPECT_EQ(second.sizes.size(), 1u) << "only the current container hears of a resize";

  // Closing twice is accepted; the second close finds nothing open.
  EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(second.refs, 0);

  // Initialising again, and uninitialising with the editor open, close what is open.
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // Initialize with the editor open closes it and leaves exactly two references on the instance.
  ASSERT_EQ(gui->Initialize(&viewController), AAX_SUCCESS);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(EffectRefs(), 2u) << "the host's and the view's, no more";
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // Uninitialize with the editor open closes it, and a second call is also accepted.
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(gui->Uninitialize(), AAX_SUCCESS);
  EXPECT_EQ(plug->GetUI(), nullptr);
}

TEST_F(EditorView, ReleasingTheOpenViewClosesTheEditorAndLeavesTheInstanceToTheHost)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  // Release returns 0 and the view object is gone; gui is nulled so TearDown skips it.
  EXPECT_EQ(gui->Release(), 0u);
  gui = nullptr;
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(container.refs, 0);
  EXPECT_EQ(EffectRefs(), 1u) << "the instance lives on with the host's own reference";
}

TEST_F(EditorView, AContainerOfAnotherPlatformGetsNoEditor)
{
  // A container of NSView type: SetViewContainer succeeds but builds no UI, and the container is
  // not held after closing.
  ViewContainer nsView(AAX_eViewContainer_Type_NSView, reinterpret_cast<void*>(0x1234));
  EXPECT_EQ(gui->SetViewContainer(&nsView), AAX_SUCCESS);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
  EXPECT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_EQ(nsView.refs, 0);
}
