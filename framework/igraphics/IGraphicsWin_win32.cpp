// The editor's window on Windows: a child of the host's window that shows the software-drawn frame with GDI,
// feeds the pointer into the graphics object, and redraws and runs the framework's timers on a 15 ms window
// timer. Everything here runs on the user-interface thread that owns the window.

#include "IGraphicsWin.h"

#include <cstdint>
#include <vector>

#include "IPlugTimer.h"
#include "ModuleHandle.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>
// These names are macros of the Windows headers and members of the graphics layer.
#undef DrawText
#undef LoadBitmap
#undef FindResource

namespace iplug
{
namespace igraphics
{
namespace
{
// Identifies the redraw timer in WM_TIMER; a timer of any other id falls through to the default
// procedure.
constexpr UINT_PTR kRedrawTimerId = 1;
// The vertical-blank thread of newer systems is not used: the window timer drives every redraw.
constexpr UINT kRedrawTimerMs = 15;
constexpr wchar_t kClassName[] = L"TarveloIGraphicsWin";

// Counts this module's open windows that share the registered class: the class is registered when
// the count goes from 0 to 1 and unregistered when it drops back to 0. It is not locked.
int gClassUsers = 0;

HINSTANCE ModuleOfThisCode()
{
  // Looks the module up from the address of this function, so it works before any module handle
  // has been recorded.
  return static_cast<HINSTANCE>(ModuleHandleContaining(reinterpret_cast<const void*>(&ModuleOfThisCode)));
}

IMouseMod ModFromMessage(WPARAM wParam)
{
  // Alt is not among the message's key flags; a negative GetKeyState means the key is down now.
  return IMouseMod((wParam & MK_LBUTTON) != 0, (wParam & MK_RBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                   (wParam & MK_CONTROL) != 0, GetKeyState(VK_MENU) < 0);
}
} // namespace

struct IGraphicsWin::Platform
{
  HWND window = nullptr;
  HINSTANCE instance = nullptr;
  std::vector<uint32_t> pixels; // the shown frame, 32-bit BGRX rows top down
  int width = 0, height = 0;
  bool buttonDown = false;
  bool tracking = false;
  int lastX = 0, lastY = 0; // device pixels

  void Allocate(int w, int h)
  {
    // Negative sizes clamp to 0, leaving an empty buffer that Paint then skips; every call refills
    // the buffer with zeros.
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
  }

  void Paint(HDC dc, const RECT& area) const
  {
    if (pixels.empty())
      return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Clips the update rectangle to the buffer: a paint area 500 wide over a 400-wide frame copies
    // columns 0 to 400 only.
    const int x0 = std::max(0, static_cast<int>(area.left));
    const int y0 = std::max(0, static_cast<int>(area.top));
    const int x1 = std::min(width, static_cast<int>(area.right));
    const int y1 = std::min(height, static_cast<int>(area.bottom));
    if (x1 <= x0 || y1 <= y0)
      return;
    // With top-down rows, scan line 0 of the call is the buffer's first row.
    SetDIBitsToDevice(dc, x0, y0, static_cast<DWORD>(x1 - x0), static_cast<DWORD>(y1 - y0), x0, height - y1, 0,
                      static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  }

  static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

LRESULT CALLBACK IGraphicsWin::Platform::WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
  if (msg == WM_NCCREATE)
  {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // Stores the IGraphicsWin passed as the creation parameter, which every later message reads
    // back below.
    SetWindowLongPtrW(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  }
  auto* graphics = reinterpret_cast<IGraphicsWin*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
  // Messages before WM_NCCREATE, and any after CloseWindow clears the pointer, get default
  // handling.
  if (!graphics)
    return DefWindowProcW(hWnd, msg, wParam, lParam);
  Platform& p = *graphics->mPlatform;
  // Device pixels divided by the total scale give the graphics object's coordinates: at scale 2, x
  // = 300 becomes 150.
  const float k = graphics->GetTotalScale();
  const int x = GET_X_LPARAM(lParam);
  const int y = GET_Y_LPARAM(lParam);

  switch (msg)
  {
  case WM_TIMER:
    if (wParam == kRedrawTimerId)
    {
      graphics->OnRedrawTimer();
      // Framework timers are serviced on the same tick, after the redraw, with the millisecond
      // tick count as their clock.
      Timer::ServiceAll(static_cast<double>(GetTickCount64()));
      return 0;
    }
    break;
  case WM_PAINT:
  {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hWnd, &ps);
    p.Paint(dc, ps.rcPaint);
    EndPaint(hWnd, &ps);
    return 0;
  }
  case WM_ERASEBKGND:
    return 1; // the frame covers the whole window
  case WM_LBUTTONDOWN:
  case WM_RBUTTONDOWN:
    SetFocus(hWnd);
    // Capture keeps move and up messages coming while the pointer is dragged outside the window.
    SetCapture(hWnd);
    p.buttonDown = true;
    p.lastX = x;
    p.lastY = y;
    graphics->OnMouseDown(x / k, y / k, ModFromMessage(wParam));
    return 0;
  case WM_LBUTTONUP:
  case WM_RBUTTONUP:
    if (p.buttonDown)
    {
      // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes finds no gesture and
      // sends no second OnMouseUp.
      p.buttonDown = false;
      ReleaseCapture();
      IMouseMod mod = ModFromMessage(wParam);
      // The released button no longer shows in wParam.
      mod.L = msg == WM_LBUTTONUP;
      mod.R = msg == WM_RBUTTONUP;
      graphics->OnMouseUp(x / k, y / k, mod);
    }
    return 0;
  case WM_MOUSEMOVE:
    if (!p.tracking)
    {
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hWnd, 0};
      // TrackMouseEvent reports one leave only, so it is requested again on the first move after
      // each WM_MOUSELEAVE.
      p.tracking = TrackMouseEvent(&track) != FALSE;
    }
    if (p.buttonDown)
    {
      // The delta is measured from the previous drag position and scaled like the position.
      const float dX = (x - p.lastX) / k;
      const float dY = (y - p.lastY) / k;
      p.lastX = x;
      p.lastY = y;
      graphics->OnMouseDrag(x / k, y / k, dX, dY, ModFromMessage(wParam));
    }
    else
    {
      graphics->OnMouseOver(x / k, y / k, ModFromMessage(wParam));
    }
    return 0;
  case WM_MOUSELEAVE:
    p.tracking = false;
    // Under capture the pointer can leave mid-drag; the mouse-out waits until no button is held.
    if (!p.buttonDown)
      graphics->OnMouseOut();
    return 0;
  case WM_CAPTURECHANGED:
    // Capture taken away mid-drag (another window, a dialog): end the gesture where it is.
    if (p.buttonDown && reinterpret_cast<HWND>(lParam) != hWnd)
    {
      p.buttonDown = false;
      // Ends the gesture at the last seen position, with no modifiers.
      graphics->OnMouseUp(p.lastX / k, p.lastY / k, IMouseMod());
    }
    return 0;
  default:
    break;
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}

IGraphicsWin::IGraphicsWin(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale), mPlatform(std::make_unique<Platform>())
{
}

IGraphicsWin::~IGraphicsWin() { CloseWindow(); }

void* IGraphicsWin::OpenWindow(void* pParent)
{
  // Closing first means a second open replaces the window instead of leaving the old one behind.
  CloseWindow();
  IGraphics::OpenWindow(nullptr);
  if (!pParent)
    return nullptr;

  Platform& p = *mPlatform;
  // A recorded module handle is used if set; otherwise the module containing this code.
  p.instance = mModule ? static_cast<HINSTANCE>(mModule) : ModuleOfThisCode();
  if (gClassUsers == 0)
  {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Platform::WndProc;
    wc.hInstance = p.instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    // Another module or an earlier registration may already hold the class name; that is not
    // treated as a failure.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
      return nullptr;
  }
  ++gClassUsers;

  p.Allocate(PixelWidth(), PixelHeight());
  // The size is at least 1 pixel, and `this` travels as the creation parameter that WM_NCCREATE
  // stores.
  p.window = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                             std::max(1, PixelWidth()), std::max(1, PixelHeight()), static_cast<HWND>(pParent),
                             nullptr, p.instance, this);
  if (!p.window)
  {
    // Undoes the count taken above, so a failed open leaves the class registered only if other
    // windows still use it.
    if (--gClassUsers == 0)
      UnregisterClassW(kClassName, p.instance);
    return nullptr;
  }
  SetTimer(p.window, kRedrawTimerId, kRedrawTimerMs, nullptr);
  // Marks everything dirty so the first timer tick draws the whole frame.
  SetAllControlsDirty();
  return p.window;
}

void IGraphicsWin::CloseWindow()
{
  Platform& p = *mPlatform;
  if (p.window)
  {
    KillTimer(p.window, kRedrawTimerId);
    if (p.buttonDown)
      ReleaseCapture();
    // Detaching the object first sends messages raised during destruction, such as
    // WM_CAPTURECHANGED, down the default path.
    SetWindowLongPtrW(p.window, GWLP_USERDATA, 0);
    DestroyWindow(p.window);
    p.window = nullptr;
    // The class must not outlive the module that holds its window procedure.
    if (--gClassUsers == 0)
      UnregisterClassW(kClassName, p.instance);
  }
  p.buttonDown = false;
  p.tracking = false;
  p.pixels.clear();
  IGraphics::CloseWindow();
}

int IGraphicsWin::GetConnectionFd() const { return -1; }

void IGraphicsWin::PlatformResize()
{
  Platform& p = *mPlatform;
  if (!p.window)
    return;
  // The new buffer is all zeros; marking all controls dirty makes the next tick fill it.
  p.Allocate(PixelWidth(), PixelHeight());
  SetWindowPos(p.window, nullptr, 0, 0, std::max(1, PixelWidth()), std::max(1, PixelHeight()),
               SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
  SetAllControlsDirty();
}

void IGraphicsWin::ProcessEvents()
{
  Platform& p = *mPlatform;
  MSG msg;
  // Only for callers without a message loop of their own (a test, a command-line host).
  while (p.window && PeekMessageW(&msg, p.window, 0, 0, PM_REMOVE))
  {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void IGraphicsWin::OnRedrawTimer()
{
  Platform& p = *mPlatform;
  // DrawIfDirty runs before the window checks and returns the area it drew into the canvas.
  const IRECT r = DrawIfDirty();
  if (!p.window || p.pixels.empty() || r.Empty())
    return;
  const Canvas& canvas = GetCanvas();
  const int x0 = std::max(0, static_cast<int>(r.L));
  const int y0 = std::max(0, static_cast<int>(r.T));
  // Clipped to whichever of the canvas and the shown frame is smaller, so neither buffer is read
  // or written past its edge.
  const int x1 = std::min(static_cast<int>(r.R), std::min(canvas.Width(), p.width));
  const int y1 = std::min(static_cast<int>(r.B), std::min(canvas.Height(), p.height));
  if (x1 <= x0 || y1 <= y0)
    return;
  const unsigned char* src = canvas.Data();
  for (int y = y0; y < y1; ++y)
  {
    // Canvas rows hold 4 bytes per pixel; source and destination both start at column x0 of row y.
    const unsigned char* s = src + (static_cast<size_t>(y) * canvas.Width() + x0) * 4u;
    uint32_t* d = p.pixels.data() + static_cast<size_t>(y) * p.width + x0;
    for (int x = x0; x < x1; ++x, s += 4)
      *d++ = (uint32_t(s[0]) << 16) | (uint32_t(s[1]) << 8) | uint32_t(s[2]);
  }
  const RECT dirty{x0, y0, x1, y1};
  // Invalidating just the copied rectangle and then calling UpdateWindow paints it at once through
  // WM_PAINT.
  InvalidateRect(p.window, &dirty, FALSE);
  UpdateWindow(p.window);
}

} // namespace igraphics
} // namespace iplug
