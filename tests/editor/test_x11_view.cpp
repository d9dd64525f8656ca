// The editor's VST3 view in a real X server (Xvfb), driven like a host drives it: a plug frame with a run loop,
// a component handler, and pointer input synthesized through XTest.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "FObject.h"
#include "IGraphicsWin.h"
#include "Tarvelo.h"
#include "VST3Linux.h"
#include "VST3View.h"
#include "Xvfb.h"

// Xlib's macros (Bool, Status, ...) would clash with the project's names: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

using namespace Steinberg;

namespace
{
using testsupport::Xvfb;

/** The host's window around the view, its run loop, and what it was asked to do. */
class HostFrame final : public FObject, public IPlugFrame, public Linux::IRunLoop
{
public:
  // Keeps the display and the parent window, which resizeView resizes.
  explicit HostFrame(Display* display, Window window) : mDisplay(display), mWindow(window) {}

  // Hands out IPlugFrame and IRunLoop. Any other interface is left to FObject.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid.data))
      *obj = static_cast<IPlugFrame*>(this);
    else if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid.data))
      *obj = static_cast<Linux::IRunLoop*>(this);
    else
      return FObject::queryInterface(iid, obj);
    // The reference that the caller later releases, per the FUnknown rules.
    addRef();
    return kResultOk;
  }
  // Both forward to FObject, so the three bases share one reference count.
  uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  uint32 PLUGIN_API release() override { return FObject::release(); }

  // Behaves like a host that grants every request. It records the size and the view, resizes the X
  // parent window and then calls onSize on the view with the same rect.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override
  {
    resizes.emplace_back(r->getWidth(), r->getHeight());
    resizedView = view;
    XResizeWindow(mDisplay, mWindow, unsigned(r->getWidth()), unsigned(r->getHeight()));
    view->onSize(r);
    return kResultTrue;
  }

  // The frame holds a reference to each handler until it is unregistered, and Run polls the
  // handler's descriptor.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h, Linux::FileDescriptor fd) override
  {
    h->addRef();
    mEvents.push_back({h, fd});
    return kResultOk;
  }
  // Removes the first entry for this handler and releases its reference. A handler that was never
  // registered gives kInvalidArgument.
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override
  {
    for (auto it = mEvents.begin(); it != mEvents.end(); ++it)
      if (it->handler == h)
      {
        h->release();
        mEvents.erase(it);
        return kResultOk;
      }
    return kInvalidArgument;
  }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override
  {
    h->addRef();
    // next starts at 0, so a new timer fires on Run's first pass.
    mTimers.push_back({h, double(ms), 0.0});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override
  {
    for (auto it = mTimers.begin(); it != mTimers.end(); ++it)
      if (it->handler == h)
      {
        h->release();
        mTimers.erase(it);
        return kResultOk;
      }
    return kInvalidArgument;
  }

  /** Runs the loop: file descriptors as they become readable, timers when due. */
  void Run(int ms)
  {
    using clock = std::chrono::steady_clock;
    // Milliseconds on the steady clock as a double, so intervals compare without rounding.
    auto now = [] { return std::chrono::duration<double, std::milli>(clock::now().time_since_epoch()).count(); };
    const double end = now() + ms;
    while (now() < end)
    {
      // Rebuilt on every pass because callbacks may register or unregister handlers.
      std::vector<pollfd> fds;
      for (auto& e : mEvents)
        fds.push_back({e.fd, POLLIN, 0});
      // A 2 ms timeout keeps timers checked often even when no descriptor is readable.
      poll(fds.data(), fds.size(), 2);
      // Bounded by mEvents too, so the index stays in range if a callback earlier in this pass
      // unregistered a handler.
      for (size_t i = 0; i < fds.size() && i < mEvents.size(); ++i)
        if (fds[i].revents & POLLIN)
          mEvents[i].handler->onFDIsSet(mEvents[i].fd);
      // A copy is walked because timer callbacks may change mTimers. Each handler is looked up
      // again in the live list and fires only if it is still registered and due.
      const std::vector<Timer> due = mTimers;
      for (const Timer& t : due)
      {
        for (auto& live : mTimers)
          if (live.handler == t.handler && now() >= live.next)
          {
            // The next due time is set before the call, counted from now.
            live.next = now() + live.interval;
            live.handler->onTimer();
            break;
          }
      }
      // Events on the test's own display connection are read and dropped so that its queue does
      // not grow.
      while (XPending(mDisplay))
      {
        XEvent ev;
        XNextEvent(mDisplay, &ev);
      }
    }
  }

  /** Runs the loop until `done` holds (true) or the time is up (false): the test machine may be busy. */
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000)
  {
    // Checks done every 10 ms, which is 500 checks at the default 5000 ms.
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
      if (done())
        return true;
      Run(10);
    }
    // One last check after the time is up.
    return done();
  }

  // File and timer registrations together. While a view is attached the tests expect 3, and after
  // it is removed they expect 0.
  size_t NHandlers() const { return mEvents.size() + mTimers.size(); }
  std::vector<double> TimerIntervals() const
  {
    std::vector<double> v;
    for (auto& t : mTimers)
      v.push_back(t.interval);
    return v;
  }

  // Every size a view asked for, in order.
  std::vector<std::pair<int, int>> resizes;
  IPlugView* resizedView = nullptr;

private:
  struct Event
  {
    Linux::IEventHandler* handler;
    int fd;
  };
  struct Timer
  {
    Linux::ITimerHandler* handler;
    double interval;
    double next;
  };
  Display* mDisplay;
  Window mWindow;
  std::vector<Event> mEvents;
  std::vector<Timer> mTimers;
};

// Records every begin, perform and end edit as 'b', 'p' or 'e' with the parameter id and value, so
// tests can check the order of a gesture.
class Handler final : public FObject, public Vst::IComponentHandler
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid.data))
    {
      *obj = static_cast<Vst::IComponentHandler*>(this);
      addRef();
      return kResultOk;
    }
    return FObject::queryInterface(iid, obj);
  }
  uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
  uint32 PLUGIN_API release() override { return FObject::release(); }
  tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Log('b', id, 0.0); }
  tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue v) override { return Log('p', id, v); }
  tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Log('e', id, 0.0); }
  // Accepted and ignored.
  tresult PLUGIN_API restartComponent(int32) override { return kResultOk; }

  struct Edit
  {
    char kind;
    Vst::ParamID id;
    double value;
  };
  std::vector<Edit> edits;

private:
  tresult Log(char kind, Vst::ParamID id, double v)
  {
    edits.push_back({kind, id, v});
    return kResultOk;
  }
};

class X11View : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!server.Ok())
      GTEST_SKIP() << "Xvfb is not available";
    // Code that opens the default display reaches the same Xvfb server.
    setenv("DISPLAY", server.Name().c_str(), 1);
    display = XOpenDisplay(server.Name().c_str());
    ASSERT_NE(display, nullptr);
    // A parent window of the editor's default 997 x 612 at the root's origin, so screen and editor
    // coordinates coincide. It is mapped and synced before any view attaches.
    parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 997, 612, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);
    frame = new HostFrame(display, parent);
    handler = new Handler;
    plug = MakePlug(iplug::InstanceInfo{});
    ASSERT_NE(plug, nullptr);
    ASSERT_EQ(plug->initialize(nullptr), kResultOk);
    // Edits made through the editor are recorded in handler->edits.
    plug->setComponentHandler(handler);
  }

  void TearDown() override
  {
    // Matches the skip in SetUp: nothing was created when the server is missing.
    if (!server.Ok())
      return;
    plug->terminate();
    plug->release();
    handler->release();
    frame->release();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
  }

  // The frame is set before attaching. Settle then waits until the first drawing is on the window.
  IPlugView* Open()
  {
    IPlugView* view = plug->createView(Vst::ViewType::kEditor);
    EXPECT_NE(view, nullptr);
    view->setFrame(frame);
    EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
    Settle();
    return view;
  }

  // Removed first, then the frame is cleared and the view's reference dropped.
  void Close(IPlugView* view)
  {
    EXPECT_EQ(view->removed(), kResultOk);
    view->setFrame(nullptr);
    view->release();
  }

  // XTest moves the real pointer, in screen coordinates, which equal editor coordinates because
  // the parent sits at 0,0.
  void Drag(int x0, int y0, int x1, int y1, int steps = 8)
  {
    const int screen = DefaultScreen(display);
    XTestFakeMotionEvent(display, screen, x0, y0, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XFlush(display);
    // Waits until a control has captured the pointer, so that the press has been handled before
    // any motion.
    EXPECT_TRUE(frame->RunUntil([this] { return plug->GetUI()->GetCapturedControl() != nullptr; }));
    for (int i = 1; i <= steps; ++i)
    {
      // Integer interpolation: step i of 8 for a 74-pixel rise lands at 353 - 74 * i / 8.
      XTestFakeMotionEvent(display, screen, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, 0);
      XFlush(display);
      frame->Run(20);
    }
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    // Waits until capture ends, so the release has been handled.
    EXPECT_TRUE(frame->RunUntil([this] { return plug->GetUI()->GetCapturedControl() == nullptr; }));
    Settle();
  }

  /** Waits until everything that changed is on the screen. */
  void Settle()
  {
    // Only an out-parameter for IsDirty. The loop waits until nothing is dirty.
    iplug::igraphics::IRECT dirty;
    frame->RunUntil([&] { return !plug->GetUI()->IsDirty(dirty); });
    frame->Run(30); // exposures of the host's own resize
    XSync(display, False);
  }

  /** What the plug-in's window shows, saved for a look. */
  std::vector<unsigned char> Screenshot(const char* file, int& w, int& h)
  {
    // Reads the parent's first child, the plug-in's window. The result is empty when there is no
    // child or the grab fails.
    Window root = 0, par = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(display, parent, &root, &par, &children, &n);
    std::vector<unsigned char> rgba;
    if (n == 0)
      return rgba;
    XWindowAttributes attr;
    XGetWindowAttributes(display, children[0], &attr);
    w = attr.width;
    h = attr.height;
    XImage* img = XGetImage(display, children[0], 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    XFree(children);
    if (!img)
      return rgba;
    rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
      {
        // Red, green and blue are taken from bits 16-23, 8-15 and 0-7 of each pixel, and alpha is
        // set opaque.
        const unsigned long p = XGetPixel(img, x, y);
        unsigned char* d = &rgba[(size_t(y) * w + x) * 4];
        d[0] = (p >> 16) & 0xFF;
        d[1] = (p >> 8) & 0xFF;
        d[2] = p & 0xFF;
        d[3] = 255;
      }
    XDestroyImage(img);
    const std::string path = std::string(TARVELO_EDITOR_PICTURES) + "/" + file;
    stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    return rgba;
  }

  Xvfb server;
  Display* display = nullptr;
  Window parent = 0;
  HostFrame* frame = nullptr;
  Handler* handler = nullptr;
  Tarvelo* plug = nullptr;
};
} // namespace

TEST_F(X11View, DescribesItself)
{
  IPlugView* view = plug->createView(Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  // Only the editor view type gives a view.
  EXPECT_EQ(plug->createView("other"), nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultFalse);
  ViewRect r;
  ASSERT_EQ(view->getSize(&r), kResultOk);
  EXPECT_EQ(r.getWidth(), 997);
  EXPECT_EQ(r.getHeight(), 612);
  // A wrong platform type is refused with kResultFalse, and a null parent gives kInvalidArgument.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(parent), "HWND"), kResultFalse);
  EXPECT_EQ(view->attached(nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
  void* scale = nullptr;
  EXPECT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.data, &scale), kResultOk);
  // The reference that queryInterface added.
  static_cast<IPlugViewContentScaleSupport*>(scale)->release();
  view->release();
}

TEST_F(X11View, ShowsTheSkinAndRunsOnTheHostLoop)
{
  IPlugView* view = Open();
  ASSERT_NE(plug->GetUI(), nullptr);
  EXPECT_EQ(frame->NHandlers(), 3u); // the X connection, the redraw timer, the idle timer
  const std::vector<double> intervals = frame->TimerIntervals();
  // One timer fires every 16 ms and one every 20 ms.
  EXPECT_NE(std::find(intervals.begin(), intervals.end(), 16.0), intervals.end());
  EXPECT_NE(std::find(intervals.begin(), intervals.end(), 20.0), intervals.end());

  // A meter value of 0.501 moves needle control 30 to frame 40. The host loop's timers carry the
  // value into the control.
  plug->engine.meterValues[1].store(0.501);
  auto* needle = dynamic_cast<iplug::igraphics::IBitmapControl*>(plug->GetUI()->GetControl(30));
  EXPECT_TRUE(frame->RunUntil([&] { return needle->FrameForValue(needle->GetValue()) == 40; }));
  Settle();

  int w = 0, h = 0;
  const std::vector<unsigned char> shot = Screenshot("x11-editor.png", w, h);
  ASSERT_EQ(w, 997);
  ASSERT_EQ(h, 612);
  // The window shows the frame buffer.
  const auto& canvas = plug->GetUI()->GetCanvas();
  int differing = 0;
  // Every pixel's red, green and blue on the window must equal the canvas bytes at the same index.
  for (int i = 0; i < w * h; ++i)
    for (int c = 0; c < 3; ++c)
      differing += shot[size_t(i) * 4 + c] != canvas.Data()[size_t(i) * 4 + c];
  EXPECT_EQ(differing, 0);
  Close(view);
  // Closing unregisters every handler and drops the graphics.
  EXPECT_EQ(frame->NHandlers(), 0u);
  EXPECT_EQ(plug->GetUI(), nullptr);
}

TEST_F(X11View, KnobDragIsAHostEdit)
{
  IPlugView* view = Open();
  plug->GetParam(kLowInput)->Set(0.0);
  plug->OnUIOpen();
  Settle();
  handler->edits.clear();
  // Starting from 0, a 74-pixel rise is a quarter of the sweep, so normalized 0.25, which the last
  // check reads as 10.0.
  Drag(171, 353, 171, 353 - 74); // the low input knob, a quarter of its sweep upwards
  ASSERT_GE(handler->edits.size(), 3u);
  EXPECT_EQ(handler->edits.front().kind, 'b');
  EXPECT_EQ(handler->edits.front().id, Vst::ParamID(kLowInput));
  EXPECT_EQ(handler->edits.back().kind, 'e');
  EXPECT_EQ(handler->edits.back().id, Vst::ParamID(kLowInput));
  EXPECT_EQ(handler->edits[1].kind, 'p');
  // The last perform before the end edit carries the final value.
  EXPECT_NEAR(handler->edits[handler->edits.size() - 2].value, 0.25, 1e-9);
  EXPECT_NEAR(plug->GetParam(kLowInput)->Value(), 10.0, 1e-9);
  Close(view);
}

TEST_F(X11View, CornerHandleAsksTheHostForTheNewSize)
{
  IPlugView* view = Open();
  // Moves the handle 498 right and 306 down, so the window becomes 1495 x 918 at draw scale 1.5.
  Drag(987, 602, 987 + 498, 602 + 306);
  ASSERT_FALSE(frame->resizes.empty());
  EXPECT_EQ(frame->resizes.back(), std::make_pair(1495, 918));
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.5f);
  ViewRect r;
  view->getSize(&r);
  EXPECT_EQ(r.getWidth(), 1495);
  int w = 0, h = 0;
  const std::vector<unsigned char> shot = Screenshot("x11-editor-1.5.png", w, h);
  ASSERT_EQ(w, 1495);
  ASSERT_EQ(h, 918);
  const auto& canvas = plug->GetUI()->GetCanvas();
  int differing = 0;
  for (int i = 0; i < w * h; ++i)
    differing += shot[size_t(i) * 4 + 1] != canvas.Data()[size_t(i) * 4 + 1];
  EXPECT_EQ(differing, 0);
  Close(view);

  // Before the next opening the view already reports the size the editor had, and the opening applies it.
  IPlugView* again = plug->createView(Vst::ViewType::kEditor);
  ASSERT_EQ(again->getSize(&r), kResultOk);
  EXPECT_EQ(r.getWidth(), 1495);
  EXPECT_EQ(r.getHeight(), 918);
  again->setFrame(frame);
  ASSERT_EQ(again->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.5f);
  Close(again);
}

TEST_F(X11View, ContentScaleSetsTheScreenScale)
{
  IPlugView* view = Open();
  void* p = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid.data, &p), kResultOk);
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(p);
  // The host is asked for 1994 x 1224 pixels, while the logical width and the draw scale stay the
  // same.
  EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultOk);
  EXPECT_EQ(frame->resizes.back(), std::make_pair(1994, 1224));
  EXPECT_EQ(plug->GetUI()->Width(), 997);
  EXPECT_FLOAT_EQ(plug->GetUI()->GetDrawScale(), 1.f);
  // A zero factor is refused.
  EXPECT_EQ(scale->setContentScaleFactor(0.f), kInvalidArgument);
  scale->release();
  Close(view);
}

TEST_F(X11View, OpensAndClosesRepeatedly)
{
  // Five rounds. Each round shows 32 controls and leaves no graphics behind.
  for (int i = 0; i < 5; ++i)
  {
    IPlugView* view = Open();
    ASSERT_NE(plug->GetUI(), nullptr);
    EXPECT_EQ(plug->GetUI()->NControls(), 32);
    Close(view);
    EXPECT_EQ(plug->GetUI(), nullptr);
  }
}

TEST_F(X11View, TheViewKeepsThePlugInAliveUntilItGoes)
{
  IPlugView* view = Open();
  Tarvelo* p = plug;
  // A new plug-in, so that teardown has one to terminate and release.
  plug = MakePlug(iplug::InstanceInfo{}); // the fixture's teardown releases this one
  p->terminate();
  p->release(); // the host lets go of the plug-in first; the view still holds it
  frame->Run(50);
  Close(view); // the last reference: the plug-in goes with the view
}

TEST_F(X11View, HostWindowDestroyedBeforeTheViewIsRemoved)
{
  IPlugView* view = Open();
  // The parent goes away while the view is still attached, and the run loop keeps firing the
  // view's handlers.
  XDestroyWindow(display, parent);
  XSync(display, False);
  frame->Run(80); // redraws and events after the window went must not end the process
  plug->engine.meterValues[0].store(0.3);
  frame->Run(80);
  Close(view);
  parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 997, 612, 0, 0, 0); // for teardown
}

TEST_F(X11View, OneViewOfAnInstanceShowsItsGraphicsAtATime)
{
  // Counts the parent's children. One means a single view's window is inside it.
  auto childWindows = [this] {
    Window root = 0, par = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(display, parent, &root, &par, &children, &n);
    if (children)
      XFree(children);
    return n;
  };
  // Runs once with each view removed first.
  for (const bool shownViewGoesFirst : {true, false})
  {
    SCOPED_TRACE(shownViewGoesFirst ? "the shown view goes first" : "the other view goes first");
    // A view made before another is attached cannot take the graphics from it; none is made while it shows.
    IPlugView* early = plug->createView(Vst::ViewType::kEditor);
    ASSERT_NE(early, nullptr);
    early->setFrame(frame);
    IPlugView* shown = Open();
    iplug::igraphics::IGraphics* graphics = plug->GetUI();
    // No further view is made while one is attached.
    EXPECT_EQ(plug->createView(Vst::ViewType::kEditor), nullptr);
    // The earlier view cannot attach or take over the graphics.
    EXPECT_EQ(early->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultFalse);
    EXPECT_EQ(plug->GetUI(), graphics);
    EXPECT_EQ(childWindows(), 1u);
    EXPECT_EQ(frame->NHandlers(), 3u);
    // EditorResize goes through the shown view's frame.
    ASSERT_TRUE(plug->EditorResize(997, 612));
    EXPECT_EQ(frame->resizedView, shown);
    void* p = nullptr;
    ASSERT_EQ(early->queryInterface(IPlugViewContentScaleSupport::iid.data, &p), kResultOk);
    auto* earlyScale = static_cast<IPlugViewContentScaleSupport*>(p);
    // Accepted by the view that is not shown, yet the pixel width stays 997.
    EXPECT_EQ(earlyScale->setContentScaleFactor(2.f), kResultOk);
    EXPECT_EQ(plug->GetUI()->PixelWidth(), 997) << "the view that is not shown leaves the graphics alone";
    EXPECT_EQ(earlyScale->setContentScaleFactor(1.f), kResultOk);
    earlyScale->release();
    // What the shown view draws still reaches its window.
    plug->engine.meterValues[1].store(0.501);
    auto* needle = dynamic_cast<iplug::igraphics::IBitmapControl*>(plug->GetUI()->GetControl(30));
    EXPECT_TRUE(frame->RunUntil([&] { return needle->FrameForValue(needle->GetValue()) == 40; }));
    Settle();
    int w = 0, h = 0;
    const std::vector<unsigned char> shot = Screenshot("x11-editor-two-views.png", w, h);
    ASSERT_EQ(w * h, 997 * 612);
    const auto& canvas = plug->GetUI()->GetCanvas();
    int differing = 0;
    for (int i = 0; i < w * h; ++i)
      for (int c = 0; c < 3; ++c)
        differing += shot[size_t(i) * 4 + c] != canvas.Data()[size_t(i) * 4 + c];
    EXPECT_EQ(differing, 0);

    if (shownViewGoesFirst)
    {
      Close(shown);
      // With no view attached, EditorResize fails.
      EXPECT_FALSE(plug->EditorResize(997, 612));
      // Once the first is gone, the other view shows.
      ASSERT_EQ(early->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID), kResultOk);
      Settle();
      ASSERT_TRUE(plug->EditorResize(997, 612));
      EXPECT_EQ(frame->resizedView, early);
      Close(early);
    }
    else
    {
      // A view that never attached reports kResultFalse and leaves the shown graphics in place.
      EXPECT_EQ(early->removed(), kResultFalse);
      early->setFrame(nullptr);
      early->release();
      EXPECT_EQ(plug->GetUI(), graphics);
      ASSERT_TRUE(plug->EditorResize(997, 612));
      EXPECT_EQ(frame->resizedView, shown);
      Close(shown);
    }
    EXPECT_EQ(plug->GetUI(), nullptr);
    EXPECT_EQ(frame->NHandlers(), 0u);
    EXPECT_FALSE(plug->EditorResize(997, 612)) << "no view is left attached";
  }
  // A view released while attached takes its entry with it; the next one shows.
  IPlugView* dropped = Open();
  // Released without removed.
  dropped->setFrame(nullptr);
  dropped->release();
  // The released view no longer counts as attached.
  EXPECT_FALSE(plug->EditorResize(997, 612));
  IPlugView* again = Open();
  ASSERT_TRUE(plug->EditorResize(997, 612));
  EXPECT_EQ(frame->resizedView, again);
  Close(again);
}

TEST_F(X11View, AParentOfAnotherDisplayIsRefused)
{
  IPlugView* view = plug->createView(Vst::ViewType::kEditor);
  view->setFrame(frame);
  // A window id that this display does not have is refused. No graphics are made and no handlers
  // are registered.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(uintptr_t(0x7ffffff0)), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(frame->NHandlers(), 0u);
  view->setFrame(nullptr);
  view->release();
}

namespace
{
/** The embedder's half of XEmbed, as a host that speaks it does it: it finds the client window in its own, reads
 *  the client's _XEMBED_INFO and sends it _XEMBED client messages. */
class XEmbedEmbedder
{
public:
  // XEmbed message codes, sent in the second long of the client message.
  static constexpr long kEmbeddedNotify = 0, kWindowActivate = 1, kWindowDeactivate = 2, kFocusIn = 4,
                        kFocusOut = 5, kRegisterAccelerator = 12;
  // The detail of a focus-in that asks for the first focusable element.
  static constexpr long kFocusFirst = 1;
  // The mapped bit of the _XEMBED_INFO flags.
  static constexpr long kMapped = 1;

  XEmbedEmbedder(Display* display, Window embedder)
  : mDisplay(display), mEmbedder(embedder), mInfo(XInternAtom(display, "_XEMBED_INFO", False)),
    mXEmbed(XInternAtom(display, "_XEMBED", False))
  {
  }

  // The embedder's only child, or 0 when it has none or several.
  Window Client() const
  {
    Window root = 0, par = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(mDisplay, mEmbedder, &root, &par, &children, &n);
    const Window client = n == 1 ? children[0] : 0;
    if (children)
      XFree(children);
    return client;
  }

  struct Info
  {
    bool present = false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    long version = -1, flags = 0;
  };

  // Reads the two 32-bit words of _XEMBED_INFO, version and flags. Format-32 data comes back as
  // longs, hence the cast.
  Info ReadInfo(Window client) const
  {
    Info info;
    unsigned char* data = nullptr;
    unsigned long after = 0;
    if (XGetWindowProperty(mDisplay, client, mInfo, 0, 2, False, AnyPropertyType, &info.type, &info.format,
                           &info.items, &after, &data) != Success)
      return info;
    // Present whenever the property exists, whatever its type. Version and flags are read only
    // from two 32-bit items.
    info.present = info.type != None;
    if (data && info.format == 32 && info.items == 2)
    {
      const long* words = reinterpret_cast<const long*>(data);
      info.version = words[0];
      info.flags = words[1];
    }
    if (data)
      XFree(data);
    return info;
  }

  /** With no event mask, as the protocol has it: the event goes to the client that made the window. */
  void Send(Window client, long message, long detail = 0, long data1 = 0, long data2 = 0, Atom type = None)
  {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    // Another type lets a test send a message that the client must ignore.
    ev.xclient.message_type = type != None ? type : mXEmbed;
    ev.xclient.format = 32;
    // XEmbed's layout: time, message, detail, data1 and data2 in the five longs.
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = message;
    ev.xclient.data.l[2] = detail;
    ev.xclient.data.l[3] = data1;
    ev.xclient.data.l[4] = data2;
    XSendEvent(mDisplay, client, False, NoEventMask, &ev);
    // Waits until the server has the event, so the run loop below can deliver it.
    XSync(mDisplay, False);
  }

private:
  Display* mDisplay;
  Window mEmbedder;
  Atom mInfo, mXEmbed;
};
} // namespace

TEST_F(X11View, TheWindowCarriesXEmbedInfoAndShowsWithoutTheEmbedder)
{
  IPlugView* view = Open();
  XEmbedEmbedder embedder(display, parent);
  const Window client = embedder.Client();
  ASSERT_NE(client, 0u);
  const XEmbedEmbedder::Info info = embedder.ReadInfo(client);
  ASSERT_TRUE(info.present) << "no _XEMBED_INFO";
  EXPECT_EQ(info.type, XInternAtom(display, "_XEMBED_INFO", False));
  EXPECT_EQ(info.format, 32);
  EXPECT_EQ(info.items, 2u);
  // The client speaks version 0 and asks to be mapped.
  EXPECT_EQ(info.version, 0);
  EXPECT_EQ(info.flags & XEmbedEmbedder::kMapped, XEmbedEmbedder::kMapped);
  // A host that ignores XEmbed (and so never maps the window for the flag) still sees the editor.
  XWindowAttributes attr;
  ASSERT_TRUE(XGetWindowAttributes(display, client, &attr));
  EXPECT_EQ(attr.map_state, IsViewable);
  const auto state = dynamic_cast<iplug::igraphics::IGraphicsWin*>(plug->GetUI())->GetEmbedderState();
  // Until an embedder sends a message, the graphics records none: embedder 0, version -1.
  EXPECT_EQ(state.embedder, 0u);
  EXPECT_EQ(state.version, -1);
  Close(view);
}

TEST_F(X11View, FollowsTheEmbeddersXEmbedMessages)
{
  IPlugView* view = Open();
  XEmbedEmbedder embedder(display, parent);
  const Window client = embedder.Client();
  ASSERT_NE(client, 0u);
  auto* graphics = dynamic_cast<iplug::igraphics::IGraphicsWin*>(plug->GetUI());
  ASSERT_NE(graphics, nullptr);
  const Atom otherType = XInternAtom(display, "TARVELO_TEST_OTHER", False);

  struct Step
  {
    const char* what;
    long message, detail, data1, data2;
    Atom type;
    bool active, focused;
  };
  // data1 of the embedded notice is the embedder's window, data2 the version it speaks (later than ours: 1).
  const Step steps[] = {
    {"embedded", XEmbedEmbedder::kEmbeddedNotify, 0, long(parent), 1, None, false, false},
    {"window activated", XEmbedEmbedder::kWindowActivate, 0, 0, 0, None, true, false},
    {"focus in", XEmbedEmbedder::kFocusIn, XEmbedEmbedder::kFocusFirst, 0, 0, None, true, true},
    {"an accelerator, not for us", XEmbedEmbedder::kRegisterAccelerator, 0, 0, 0, None, true, true},
    {"a message of another type", XEmbedEmbedder::kFocusOut, 0, 0, 0, otherType, true, true},
    {"focus out", XEmbedEmbedder::kFocusOut, 0, 0, 0, None, true, false},
    {"window deactivated", XEmbedEmbedder::kWindowDeactivate, 0, 0, 0, None, false, false},
    {"activated again", XEmbedEmbedder::kWindowActivate, 0, 0, 0, None, true, false},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.what);
    embedder.Send(client, step.message, step.detail, step.data1, step.data2, step.type);
    // Runs, syncs and runs again so that the message arrives and is handled before the state is
    // read.
    frame->Run(30);
    XSync(display, False);
    frame->Run(30);
    const auto state = graphics->GetEmbedderState();
    EXPECT_EQ(state.embedder, uintptr_t(parent));
    EXPECT_EQ(state.version, 0) << "the lower of the two versions";
    EXPECT_EQ(state.active, step.active);
    EXPECT_EQ(state.focused, step.focused);
  }

  // The editor works on as before: a click still toggles a button.
  const double before = plug->GetParam(kLowBypass)->Value();
  // A one-step drag at a single point is a click on the low bypass button.
  Drag(292, 457, 292, 457, 1);
  EXPECT_EQ(plug->GetParam(kLowBypass)->Value(), 1.0 - before);
  Close(view);

  // A new opening starts without an embedder until one speaks.
  IPlugView* again = Open();
  // The embedder state belongs to the graphics of one opening.
  EXPECT_EQ(dynamic_cast<iplug::igraphics::IGraphicsWin*>(plug->GetUI())->GetEmbedderState().embedder, 0u);
  Close(again);
}
