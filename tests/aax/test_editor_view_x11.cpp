// The editor's AAX view in a real X server (Xvfb) with an X11 parent window, driven by the host's idle call.
// Each test starts its own Xvfb and skips when there is none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "AAXEditorHost.h"
#include "IGraphics.h"
#include "IPlugAAX.h"
#include "Tarvelo.h"
#include "Xvfb.h"

// Xlib's macros (Bool, Status, ...) would clash with the project's names: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using namespace aaxtest;

namespace
{
using testsupport::Xvfb;

/** The host's side: its own X connection with a top-level window as the view's parent, an instance and its
 *  view set up as in the offscreen tests. */
class X11EditorView : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!server.Ok())
      GTEST_SKIP() << "no Xvfb";
    setenv("DISPLAY", server.Name().c_str(), 1);
    display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 997, 612, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    container.type = AAX_eViewContainer_Type_X11;
    container.ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));

    effectUnknown = iplug::IPlugAAX::Create();
    plug = dynamic_cast<Tarvelo*>(effectUnknown);
    ASSERT_NE(plug, nullptr);
    controller.automation = &automation;
    ASSERT_EQ(plug->Initialize(&controller), AAX_SUCCESS);
    viewController = std::make_unique<ViewController>(effectUnknown);
    gui = QueryGUI(iplug::AAX_CEffectGUI_IPLUG::Create());
    ASSERT_NE(gui, nullptr);
    ASSERT_EQ(gui->Initialize(viewController.get()), AAX_SUCCESS);
  }
  void TearDown() override
  {
    if (gui)
    {
      gui->Uninitialize();
      gui->Release();
    }
    if (plug)
    {
      plug->Uninitialize();
      effectUnknown->Release();
    }
    if (display)
    {
      XDestroyWindow(display, parent);
      XCloseDisplay(display);
    }
  }

  /** The parent's child windows: the editor's window while it is open. */
  std::vector<Window> Children() const
  {
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    XQueryTree(display, parent, &root, &up, &children, &n);
    std::vector<Window> result(children, children + n);
    if (children)
      XFree(children);
    return result;
  }
  std::pair<int, int> SizeOf(Window w) const
  {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return {a.width, a.height};
  }
  /** The host's idle calls until `done` holds (true) or the time is up (false): the machine may be busy. */
  bool WakeUntil(const std::function<bool()>& done, int timeoutMs = 5000)
  {
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
      gui->TimerWakeup();
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  Xvfb server;
  Display* display = nullptr;
  Window parent = 0;
  IACFUnknown* effectUnknown = nullptr;
  Tarvelo* plug = nullptr;
  TestController controller{48000.0, AAX_eStemFormat_Stereo};
  SequenceAutomation automation;
  std::unique_ptr<ViewController> viewController;
  ViewContainer container;
  AAX_IACFEffectGUI* gui = nullptr;
};
} // namespace

TEST_F(X11EditorView, OpensAChildOfTheHostsWindowAndRemembersItsSizeWhenClosed)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_NE(plug->GetUI(), nullptr);
  ASSERT_EQ(Children().size(), 1u);
  const Window editor = Children().front();
  EXPECT_EQ(SizeOf(editor), std::make_pair(997, 612));
  AAX_Point size;
  ASSERT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
  EXPECT_EQ(size.horz, 997.f);
  EXPECT_EQ(size.vert, 612.f);

  plug->GetUI()->Resize(997, 612, 1.5f);
  EXPECT_EQ(SizeOf(editor), std::make_pair(1495, 918));
  ASSERT_EQ(container.sizes.size(), 1u);
  EXPECT_EQ(container.sizes[0], std::make_pair(1495, 918));

  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_TRUE(Children().empty());
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);

  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(Children().size(), 1u);
  EXPECT_EQ(SizeOf(Children().front()), std::make_pair(1495, 918)) << "the remembered size applies at opening";
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  EXPECT_EQ(Children().size(), 1u) << "opening again replaces the window";
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
  EXPECT_TRUE(Children().empty());
}

TEST_F(X11EditorView, AHostUpdateMovesAKnobAndAClickReachesTheHostsAutomation)
{
  ASSERT_EQ(gui->SetViewContainer(&container), AAX_SUCCESS);
  ASSERT_EQ(Children().size(), 1u);
  iplug::igraphics::IControl* knob = plug->GetUI()->GetControl(11);
  ASSERT_EQ(knob->GetParamIdx(), kLowInput);
  const std::string knobID = iplug::AAX_CIPlugParameters::ParamIDFromIndex(kLowInput);
  ASSERT_EQ(plug->UpdateParameterNormalizedValue(knobID.c_str(), 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
  ASSERT_EQ(gui->ParameterUpdated(knobID.c_str()), AAX_SUCCESS);
  EXPECT_EQ(dynamic_cast<iplug::igraphics::IBitmapBase*>(knob)->FrameForValue(knob->GetValue()), 60);

  // A click in the middle of the low band's on/off button, through the X server.
  const std::string switchID = iplug::AAX_CIPlugParameters::ParamIDFromIndex(kLowBypass);
  WakeUntil([] { return false; }, 100); // the window is mapped and drawn
  XTestFakeMotionEvent(display, DefaultScreen(display), 271 + 21, 436 + 21, 0);
  XTestFakeButtonEvent(display, 1, True, 0);
  XTestFakeButtonEvent(display, 1, False, 0);
  XFlush(display);
  const std::vector<std::string> click = {"touch " + switchID, "set " + switchID, "release " + switchID};
  EXPECT_TRUE(WakeUntil([&] { return automation.log.size() >= 3; }));
  EXPECT_EQ(automation.log, click);
  EXPECT_EQ(plug->GetParam(kLowBypass)->Value(), 0.0);
  ASSERT_EQ(gui->SetViewContainer(nullptr), AAX_SUCCESS);
}
