// The editor command's window: a top-level X11 window of the host's own into which the plug-in's view embeds
// its window, and the host's frame around the view, which offers the host's run loop (IRunLoop) to the view
// as Linux hosts do.

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Editor.h"
#include "HostError.h"
#include "HostRef.h"
#include "VST3Linux.h"
#include "VST3View.h"

// Xlib's macros (Bool, Status, ...) would clash with the interfaces' names: it comes last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace vst3host
{
using namespace Steinberg;

namespace
{
/** The host's side of the view: resizes the window when the view asks, and hands out the run loop. */
class PlugFrame final : public HostObject<IPlugFrame>
{
public:
  PlugFrame(Display* display, Window window, RunLoop& loop) : mDisplay(display), mWindow(window), mLoop(loop) {}

  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
  {
    if (!view || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
      return kInvalidArgument;
    fixSize(mDisplay, mWindow, newSize->getWidth(), newSize->getHeight());
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(newSize->getWidth()),
                  static_cast<unsigned>(newSize->getHeight()));
    XSync(mDisplay, False);
    view->onSize(newSize);
    return kResultTrue;
  }

  /** The window takes the view's size and no other: the view sizes itself with its corner handle. */
  static void fixSize(Display* display, Window window, int width, int height)
  {
    XSizeHints* hints = XAllocSizeHints();
    hints->flags = PMinSize | PMaxSize;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }

protected:
  tresult queryOther(const TUID iid, void** obj) override
  {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid.data))
      return mLoop.queryInterface(iid, obj);
    return kNoInterface;
  }

private:
  ~PlugFrame() override = default;

  Display* mDisplay;
  Window mWindow;
  RunLoop& mLoop;
};

int shiftOf(unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1ul))
  {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

/** While alive, an X error is kept, to be thrown as one line, instead of Xlib's default (several lines, and
 *  the end of the process); a lost connection ends the process with one line. Xlib's handlers serve the whole
 *  process: the plug-in's window sets its own around its requests and puts these back. */
class XErrors
{
public:
  XErrors() : mPrevious(XSetErrorHandler(&XErrors::keep)), mPreviousIo(XSetIOErrorHandler(&XErrors::lost))
  {
    sFirst.clear();
  }
  ~XErrors()
  {
    XSetErrorHandler(mPrevious);
    XSetIOErrorHandler(mPreviousIo);
  }
  XErrors(const XErrors&) = delete;
  XErrors& operator=(const XErrors&) = delete;

  /** Throws "<doing>: <the X error>" for the first error since the last check, once the server has answered
   *  every request so far. */
  static void check(Display* display, const std::string& doing)
  {
    XSync(display, False);
    if (sFirst.empty())
      return;
    const std::string error = sFirst;
    sFirst.clear();
    throw Error(doing + ": " + error);
  }

private:
  static int keep(Display* display, XErrorEvent* event)
  {
    if (sFirst.empty())
    {
      char text[256] = {};
      XGetErrorText(display, event->error_code, text, sizeof text);
      sFirst = text;
    }
    return 0;
  }
  [[noreturn]] static int lost(Display*)
  {
    std::fputs("tarvelo-host: lost the connection to the X display\n", stderr);
    std::_Exit(1);
  }
  static inline std::string sFirst;
  XErrorHandler mPrevious;
  XIOErrorHandler mPreviousIo;
};

/** The host's window and its connection, closed however the command ends. */
struct HostWindow
{
  Display* display = nullptr;
  Window window = 0;
  Atom deleteWindow = 0;
  bool closed = false;
  /** The server keeps the window's whole picture off the screen (Composite). */
  bool composited = false;

  ~HostWindow()
  {
    if (window)
      XDestroyWindow(display, window);
    if (display)
      XCloseDisplay(display);
  }

  /** Handles the window's own events; notes when the user closed it. */
  void serve()
  {
    while (XPending(display) > 0)
    {
      XEvent ev;
      XNextEvent(display, &ev);
      if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow)
        closed = true;
      else if (ev.type == DestroyNotify && ev.xdestroywindow.window == window)
      {
        closed = true;
        window = 0;
      }
    }
  }

  /** The window's pixels, all of them: with Composite the server keeps the whole window in a pixmap of its
   *  own, parts beyond the screen included; without it only a window wholly on the screen can be read back. */
  Picture capture(int width, int height) const
  {
    XSync(display, False);
    Drawable source = window;
    Pixmap pixmap = None;
    if (composited)
      source = pixmap = XCompositeNameWindowPixmap(display, window);
    else
    {
      Window child = 0;
      int x = 0, y = 0;
      const int screen = DefaultScreen(display);
      XTranslateCoordinates(display, window, RootWindow(display, screen), 0, 0, &x, &y, &child);
      const int screenWidth = DisplayWidth(display, screen), screenHeight = DisplayHeight(display, screen);
      if (x < 0 || y < 0 || x + width > screenWidth || y + height > screenHeight)
        throw Error("the editor (" + std::to_string(width) + " x " + std::to_string(height) +
                    ") is not wholly on the screen (" + std::to_string(screenWidth) + " x " +
                    std::to_string(screenHeight) + "), and the X server has no Composite extension to read it from");
    }
    XImage* image = XGetImage(display, source, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (pixmap != None)
      XFreePixmap(display, pixmap);
    XErrors::check(display, "cannot read the editor's window back from the X server");
    if (!image)
      throw Error("cannot read the editor's window back from the X server");
    Picture picture{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 3)};
    // A pixmap has no visual, so its image carries no channel masks: they are the window's.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes) || !attributes.visual)
    {
      XDestroyImage(image);
      throw Error("cannot read the editor's window back from the X server: the window has no visual");
    }
    const Visual* visual = attributes.visual;
    const int r = shiftOf(visual->red_mask), g = shiftOf(visual->green_mask), b = shiftOf(visual->blue_mask);
    uint8_t* out = picture.rgb.data();
    for (int y = 0; y < height; ++y)
    {
      for (int x = 0; x < width; ++x)
      {
        const unsigned long pixel = XGetPixel(image, x, y);
        *out++ = static_cast<uint8_t>(pixel >> r);
        *out++ = static_cast<uint8_t>(pixel >> g);
        *out++ = static_cast<uint8_t>(pixel >> b);
      }
    }
    XDestroyImage(image);
    return picture;
  }
};

/** Has the server draw `window` into a pixmap that holds all of it, whatever part of it is on the screen; false
 *  when the server cannot (no Composite extension, or one older than 0.2, which names no window pixmaps).
 *  Automatic: the window still shows on the screen as any other. */
bool redirectOffScreen(Display* display, Window window)
{
  int event = 0, error = 0, major = 0, minor = 2;
  if (!XCompositeQueryExtension(display, &event, &error) || !XCompositeQueryVersion(display, &major, &minor) ||
      (major == 0 && minor < 2))
    return false;
  XCompositeRedirectWindow(display, window, CompositeRedirectAutomatic);
  return true;
}

double nowMs()
{
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}
} // namespace

Picture showEditor(PluginInstance& plugin, const EditorOptions& options)
{
  RunLoop* loop = plugin.runLoop();
  if (!loop || !plugin.controller())
    throw Error("the plug-in has no edit controller, so no editor");

  const XErrors errors;
  HostWindow host;
  host.display = XOpenDisplay(nullptr);
  if (!host.display)
  {
    const char* name = std::getenv("DISPLAY");
    throw Error(std::string("cannot open the X display ") + (name && *name ? "'" + std::string(name) + "'" : "(DISPLAY is not set)") +
                "; --offscreen draws the editor without one");
  }

  EditorSignal signal(plugin, options.settings);
  Ref<IPlugView> view = Ref<IPlugView>::adopt(plugin.controller()->createView(vst::ViewType::kEditor));
  if (!view)
    throw Error("the plug-in has no editor view");
  if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
    throw Error("the plug-in's editor does not embed in an X11 window");
  if (auto scaling = queryInterface<IPlugViewContentScaleSupport>(view.get()))
    scaling->setContentScaleFactor(static_cast<IPlugViewContentScaleSupport::ScaleFactor>(options.scale));
  else if (options.scale != 1.0)
    throw Error("the plug-in's editor does not scale");
  ViewRect size;
  if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
    throw Error("the plug-in's editor has no size");

  const int screen = DefaultScreen(host.display);
  host.window = XCreateSimpleWindow(host.display, RootWindow(host.display, screen), 0, 0,
                                    static_cast<unsigned>(size.getWidth()), static_cast<unsigned>(size.getHeight()), 0,
                                    0, BlackPixel(host.display, screen));
  XStoreName(host.display, host.window, "Tarvelo (tarvelo-host)");
  host.deleteWindow = XInternAtom(host.display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(host.display, host.window, &host.deleteWindow, 1);
  if (options.screenshot)
    host.composited = redirectOffScreen(host.display, host.window);
  PlugFrame::fixSize(host.display, host.window, size.getWidth(), size.getHeight());
  XSelectInput(host.display, host.window, StructureNotifyMask);
  XMapWindow(host.display, host.window);
  for (XEvent ev;;)
  {
    XNextEvent(host.display, &ev);
    if (ev.type == MapNotify && ev.xmap.window == host.window)
      break;
  }
  XErrors::check(host.display, "cannot open the editor's window");

  auto* frame = new PlugFrame(host.display, host.window, *loop);
  view->setFrame(frame);
  frame->release();
  if (view->attached(reinterpret_cast<void*>(static_cast<uintptr_t>(host.window)), kPlatformTypeX11EmbedWindowID) !=
      kResultOk)
  {
    view->setFrame(nullptr);
    throw Error("the plug-in's editor did not open in the window");
  }

  Picture picture;
  const int hostFd = ConnectionNumber(host.display);
  auto serve = [&](int maxMs) {
    loop->wait(maxMs, hostFd);
    host.serve();
    XErrors::check(host.display, "the X server refused a request of the editor");
  };
  try
  {
    if (options.screenshot)
    {
      // A block per turn of the loop, so the needles move while it plays; then time for the last values to be
      // handed to the needles (the idle tick) and drawn (the redraw timer), a few periods of each.
      while (signal.blocksDone() < EditorSignal::kBlocks && !host.closed)
      {
        signal.processBlock();
        serve(2);
      }
      for (const double end = nowMs() + 250.0; nowMs() < end && !host.closed;)
        serve(static_cast<int>(end - nowMs()) + 1);
      if (host.closed)
        throw Error("the editor's window was closed before the picture was taken");
      view->getSize(&size);
      picture = host.capture(size.getWidth(), size.getHeight());
    }
    else
    {
      // The signal in real time, over and over, until the window is closed.
      const double start = nowMs();
      constexpr double kBlockMs = 1000.0 * EditorSignal::kBlock / EditorSignal::kSampleRate;
      while (!host.closed && !(options.stopRequested && options.stopRequested()))
      {
        while (signal.blocksDone() < static_cast<int>((nowMs() - start) / kBlockMs))
          signal.processBlock();
        serve(static_cast<int>(kBlockMs));
      }
    }
  }
  catch (...)
  {
    view->removed();
    view->setFrame(nullptr);
    throw;
  }
  view->removed();
  view->setFrame(nullptr);
  return picture;
}

} // namespace vst3host
