#include "IGraphicsWin.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace iplug
{
namespace igraphics
{
namespace
{
// The XEmbed protocol (freedesktop.org, version 0): the client window carries _XEMBED_INFO, two CARD32 (the
// highest version it speaks, flags); the embedder talks to it in _XEMBED client messages whose longs are time,
// message, detail, data1, data2.
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1 << 0;
enum XEmbedMessage : long
{
  kXEmbedEmbeddedNotify = 0,
  kXEmbedWindowActivate = 1,
  kXEmbedWindowDeactivate = 2,
  kXEmbedFocusIn = 4,
  kXEmbedFocusOut = 5,
};
} // namespace

struct IGraphicsWin::Platform
{
  Display* display = nullptr;
  Window window = 0;
  Atom xembed = None;
  GC gc = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  XImage* image = nullptr;
  std::vector<uint32_t> pixels;
  int shiftR = 16, shiftG = 8, shiftB = 0;
  bool buttonDown = false;
  int lastX = 0, lastY = 0; // device pixels

  void DestroyImage()
  {
    if (image)
    {
      image->data = nullptr; // the buffer is ours
      XDestroyImage(image);
      image = nullptr;
    }
  }

  bool CreateImage(int w, int h)
  {
    DestroyImage();
    if (w <= 0 || h <= 0)
      return false;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                         reinterpret_cast<char*>(pixels.data()), static_cast<unsigned>(w), static_cast<unsigned>(h),
                         32, 0);
    return image != nullptr;
  }
};

namespace
{
/** While alive, X errors of our own requests are counted instead of ending the process (Xlib's default), and
 *  the host's handler is back afterwards: a host may destroy its window before it removes the view. */
class ScopedXErrorTrap
{
public:
  explicit ScopedXErrorTrap(Display* display) : mDisplay(display)
  {
    XSync(mDisplay, False);
    sErrors = 0;
    mPrevious = XSetErrorHandler(&ScopedXErrorTrap::Count);
  }
  ~ScopedXErrorTrap()
  {
    XSync(mDisplay, False);
    XSetErrorHandler(mPrevious);
  }
  bool Failed()
  {
    XSync(mDisplay, False);
    return sErrors != 0;
  }

private:
  static int Count(Display*, XErrorEvent*)
  {
    ++sErrors;
    return 0;
  }
  static inline int sErrors = 0;
  Display* mDisplay;
  XErrorHandler mPrevious = nullptr;
};

int ShiftOf(unsigned long mask)
{
  int shift = 0;
  while (mask && !(mask & 1ul))
  {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

IMouseMod ModFromState(unsigned int state, bool left, bool right)
{
  return IMouseMod(left, right, (state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0);
}
} // namespace

IGraphicsWin::IGraphicsWin(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale), mPlatform(std::make_unique<Platform>())
{
}

IGraphicsWin::~IGraphicsWin() { CloseWindow(); }

void* IGraphicsWin::OpenWindow(void* pParent)
{
  CloseWindow();
  IGraphics::OpenWindow(nullptr);
  if (!pParent)
    return nullptr;

  Platform& p = *mPlatform;
  p.display = XOpenDisplay(nullptr);
  if (!p.display)
    return nullptr;
  const int screen = DefaultScreen(p.display);
  p.visual = DefaultVisual(p.display, screen);
  p.depth = DefaultDepth(p.display, screen);
  p.shiftR = ShiftOf(p.visual->red_mask);
  p.shiftG = ShiftOf(p.visual->green_mask);
  p.shiftB = ShiftOf(p.visual->blue_mask);

  const Window parent = static_cast<Window>(reinterpret_cast<uintptr_t>(pParent));
  bool failed = false;
  {
    ScopedXErrorTrap trap(p.display);
    p.window = XCreateSimpleWindow(p.display, parent, 0, 0, static_cast<unsigned>(std::max(1, PixelWidth())),
                                   static_cast<unsigned>(std::max(1, PixelHeight())), 0, 0, 0);
    failed = trap.Failed();
  }
  if (failed)
  {
    // Not a window of this display: no editor window, and nothing to clean up on the server.
    p.window = 0;
    XCloseDisplay(p.display);
    p.display = nullptr;
    return nullptr;
  }
  XSelectInput(p.display, p.window,
               ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                 LeaveWindowMask | StructureNotifyMask);
  // An XEmbed embedder maps the window for the mapped flag; one that ignores XEmbed gets it mapped by us.
  const Atom xembedInfo = XInternAtom(p.display, "_XEMBED_INFO", False);
  p.xembed = XInternAtom(p.display, "_XEMBED", False);
  const long info[2] = {kXEmbedVersion, kXEmbedMapped}; // format 32 data is passed to Xlib as longs
  XChangeProperty(p.display, p.window, xembedInfo, xembedInfo, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  mEmbedder = EmbedderState{};
  p.gc = XCreateGC(p.display, p.window, 0, nullptr);
  p.CreateImage(PixelWidth(), PixelHeight());
  XMapWindow(p.display, p.window);
  // A round trip: the host reads the property on its own connection as soon as it sees the new child.
  XSync(p.display, False);
  SetAllControlsDirty();
  return reinterpret_cast<void*>(static_cast<uintptr_t>(p.window));
}

void IGraphicsWin::CloseWindow()
{
  Platform& p = *mPlatform;
  if (p.display)
  {
    p.DestroyImage();
    {
      ScopedXErrorTrap trap(p.display); // the window may have gone with the host's
      if (p.gc)
        XFreeGC(p.display, p.gc);
      if (p.window)
        XDestroyWindow(p.display, p.window);
    }
    XCloseDisplay(p.display);
  }
  p.display = nullptr;
  p.window = 0;
  p.gc = nullptr;
  p.xembed = None;
  p.buttonDown = false;
  mEmbedder = EmbedderState{};
  IGraphics::CloseWindow();
}

int IGraphicsWin::GetConnectionFd() const
{
  return mPlatform->display ? ConnectionNumber(mPlatform->display) : -1;
}

void IGraphicsWin::PlatformResize()
{
  Platform& p = *mPlatform;
  if (!p.display || !p.window)
    return;
  XResizeWindow(p.display, p.window, static_cast<unsigned>(std::max(1, PixelWidth())),
                static_cast<unsigned>(std::max(1, PixelHeight())));
  p.CreateImage(PixelWidth(), PixelHeight());
  // A round trip, not just a flush: the host asks the server for the new size on its own connection next.
  XSync(p.display, False);
}

void IGraphicsWin::ProcessEvents()
{
  Platform& p = *mPlatform;
  while (p.display && XPending(p.display) > 0)
  {
    XEvent ev;
    XNextEvent(p.display, &ev);
    const float k = GetTotalScale();
    switch (ev.type)
    {
    case Expose:
      SetDirtyRect(IRECT(ev.xexpose.x / k, ev.xexpose.y / k, (ev.xexpose.x + ev.xexpose.width) / k,
                         (ev.xexpose.y + ev.xexpose.height) / k));
      break;
    case ButtonPress:
      // Buttons 4 to 7 are the wheel, which the editor ignores.
      if (ev.xbutton.button == Button1 || ev.xbutton.button == Button3)
      {
        p.buttonDown = true;
        p.lastX = ev.xbutton.x;
        p.lastY = ev.xbutton.y;
        OnMouseDown(ev.xbutton.x / k, ev.xbutton.y / k,
                    ModFromState(ev.xbutton.state, ev.xbutton.button == Button1, ev.xbutton.button == Button3));
      }
      break;
    case ButtonRelease:
      if (p.buttonDown && (ev.xbutton.button == Button1 || ev.xbutton.button == Button3))
      {
        p.buttonDown = false;
        OnMouseUp(ev.xbutton.x / k, ev.xbutton.y / k,
                  ModFromState(ev.xbutton.state, ev.xbutton.button == Button1, ev.xbutton.button == Button3));
      }
      break;
    case MotionNotify:
      if (p.buttonDown)
      {
        const float dX = (ev.xmotion.x - p.lastX) / k;
        const float dY = (ev.xmotion.y - p.lastY) / k;
        p.lastX = ev.xmotion.x;
        p.lastY = ev.xmotion.y;
        OnMouseDrag(ev.xmotion.x / k, ev.xmotion.y / k, dX, dY,
                    ModFromState(ev.xmotion.state, (ev.xmotion.state & Button1Mask) != 0,
                                 (ev.xmotion.state & Button3Mask) != 0));
      }
      else
      {
        OnMouseOver(ev.xmotion.x / k, ev.xmotion.y / k, ModFromState(ev.xmotion.state, false, false));
      }
      break;
    case EnterNotify:
      OnMouseOver(ev.xcrossing.x / k, ev.xcrossing.y / k, ModFromState(ev.xcrossing.state, false, false));
      break;
    case LeaveNotify:
      if (!p.buttonDown)
        OnMouseOut();
      break;
    case ClientMessage:
      if (ev.xclient.message_type == p.xembed && p.xembed != None && ev.xclient.format == 32)
        OnXEmbedMessage(ev.xclient.data.l[1], ev.xclient.data.l[3], ev.xclient.data.l[4]);
      break;
    case DestroyNotify:
      // Gone with the host's window: no more requests for it.
      if (ev.xdestroywindow.window == p.window)
        p.window = 0;
      break;
    default:
      break;
    }
  }
}

void IGraphicsWin::OnXEmbedMessage(long message, long data1, long data2)
{
  switch (message)
  {
  case kXEmbedEmbeddedNotify:
    mEmbedder.embedder = static_cast<uintptr_t>(data1);
    mEmbedder.version = std::min(std::max(data2, 0L), kXEmbedVersion);
    break;
  case kXEmbedWindowActivate:
  case kXEmbedWindowDeactivate:
    mEmbedder.active = message == kXEmbedWindowActivate;
    break;
  case kXEmbedFocusIn:
  case kXEmbedFocusOut:
    // The editor takes no keys: the focus is only noted, and the host keeps the keyboard.
    mEmbedder.focused = message == kXEmbedFocusIn;
    break;
  default:
    break; // focus chains, modality and accelerators do not concern a window without keyboard input
  }
}

void IGraphicsWin::OnRedrawTimer()
{
  Platform& p = *mPlatform;
  ProcessEvents();
  const IRECT r = DrawIfDirty();
  if (!p.display || !p.window || !p.image || r.Empty())
    return;
  const Canvas& canvas = GetCanvas();
  const int x0 = static_cast<int>(r.L), y0 = static_cast<int>(r.T);
  const int x1 = std::min(static_cast<int>(r.R), std::min(canvas.Width(), p.image->width));
  const int y1 = std::min(static_cast<int>(r.B), std::min(canvas.Height(), p.image->height));
  if (x1 <= x0 || y1 <= y0)
    return;
  const unsigned char* src = canvas.Data();
  for (int y = y0; y < y1; ++y)
  {
    const unsigned char* s = src + (static_cast<size_t>(y) * canvas.Width() + x0) * 4u;
    uint32_t* d = p.pixels.data() + static_cast<size_t>(y) * p.image->width + x0;
    for (int x = x0; x < x1; ++x, s += 4)
      *d++ = (uint32_t(s[0]) << p.shiftR) | (uint32_t(s[1]) << p.shiftG) | (uint32_t(s[2]) << p.shiftB);
  }
  XPutImage(p.display, p.window, p.gc, p.image, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
            static_cast<unsigned>(y1 - y0));
  XFlush(p.display);
}

} // namespace igraphics
} // namespace iplug
