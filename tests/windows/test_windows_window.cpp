// The editor's Win32 window inside a host's window: it shows the frame the graphics layer drew, follows clicks
// and drags, and goes away with the editor. Needs a display (the test runs under Xvfb).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "IGraphics.h"
#include "Tarvelo.h"
#include "VST3View.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef DrawText
#undef LoadBitmap
#undef FindResource

namespace
{
/** Dispatches the thread's messages for a while, as a host's message loop would. */
void RunMessages(int ms)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
  {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

/** A host's window with the plug-in's editor opened inside it. */
class HostWindow : public ::testing::Test
{
protected:
  void SetUp() override
  {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TarveloTestHost";
    RegisterClassW(&wc);
    host = CreateWindowExW(0, L"TarveloTestHost", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(host, nullptr) << "no window without a display";
    plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
    editor = static_cast<HWND>(plug->OpenWindow(host));
    ASSERT_NE(editor, nullptr);
    RunMessages(150);
  }

  void TearDown() override
  {
    if (plug)
      plug->CloseWindow();
    if (host)
      DestroyWindow(host);
  }

  /** The editor window's pixels as 0xRRGGBB, read back from the window. */
  std::vector<uint32_t> Shown(int w, int h) const
  {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDC = GetDC(editor);
    HDC memDC = CreateCompatibleDC(windowDC);
    HBITMAP dib = CreateDIBSection(windowDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memDC, dib);
    BitBlt(memDC, 0, 0, w, h, windowDC, 0, 0, SRCCOPY);
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
    SelectObject(memDC, old);
    DeleteObject(dib);
    DeleteDC(memDC);
    ReleaseDC(editor, windowDC);
    for (uint32_t& p : pixels)
      p &= 0xFFFFFFu;
    return pixels;
  }

  HWND host = nullptr;
  HWND editor = nullptr;
  std::unique_ptr<Tarvelo> plug;
};

TEST_F(HostWindow, IsAChildOfTheHostWindowOfTheEditorsSize)
{
  EXPECT_EQ(GetParent(editor), host);
  EXPECT_TRUE(GetWindowLongPtrW(editor, GWL_STYLE) & WS_CHILD);
  RECT r;
  ASSERT_TRUE(GetClientRect(editor, &r));
  EXPECT_EQ(r.right - r.left, 997);
  EXPECT_EQ(r.bottom - r.top, 612);
}

TEST_F(HostWindow, ShowsTheFrameTheGraphicsLayerDrew)
{
  const auto& canvas = plug->GetUI()->GetCanvas();
  const int w = canvas.Width(), h = canvas.Height();
  ASSERT_EQ(w, 997);
  ASSERT_EQ(h, 612);
  const std::vector<uint32_t> shown = Shown(w, h);
  const unsigned char* src = canvas.Data();
  long differing = 0;
  for (int i = 0; i < w * h; ++i)
  {
    const uint32_t drawn = (uint32_t(src[4 * i]) << 16) | (uint32_t(src[4 * i + 1]) << 8) | src[4 * i + 2];
    differing += shown[static_cast<size_t>(i)] != drawn;
  }
  EXPECT_EQ(differing, 0) << "of " << w * h << " pixels";
}

TEST_F(HostWindow, AClickTogglesAButtonAndAnUpwardDragTurnsAKnob)
{
  // The low band's on/off button at (271, 436), 42 x 42; the low attack knob at (134, 213), 74 x 74.
  const double bypassBefore = plug->GetParam(kLowBypass)->Value();
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(292, 457));
  SendMessageW(editor, WM_LBUTTONUP, 0, At(292, 457));
  EXPECT_EQ(plug->GetParam(kLowBypass)->Value(), 1.0 - bypassBefore);

  const double knobBefore = plug->GetParam(kLowAttack)->GetNormalized();
  SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, At(171, 280));
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(171, 243));
  SendMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, At(171, 206));
  SendMessageW(editor, WM_LBUTTONUP, 0, At(171, 206));
  // 74 logical pixels upwards at gearing 4 on a 74-pixel knob: a quarter of the range.
  EXPECT_NEAR(plug->GetParam(kLowAttack)->GetNormalized(), std::min(1.0, knobBefore + 0.25), 1e-9);
  RunMessages(60);
}

TEST_F(HostWindow, ClosingTheEditorDestroysItsWindow)
{
  plug->CloseWindow();
  EXPECT_FALSE(IsWindow(editor));
  // The editor opens again in the same host window.
  editor = static_cast<HWND>(plug->OpenWindow(host));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(GetParent(editor), host);
}

} // namespace

// A VST3 host on Windows hands the editor view an HWND.
TEST(VST3ViewOnWindows, OpensInTheHostsWindowAndClosesWithIt)
{
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TarveloTestViewHost";
  RegisterClassW(&wc);
  HWND host = CreateWindowExW(0, L"TarveloTestViewHost", L"host", WS_POPUP | WS_VISIBLE, 0, 0, 1100, 700, nullptr,
                              nullptr, wc.hInstance, nullptr);
  ASSERT_NE(host, nullptr) << "no window without a display";

  auto plug = std::make_unique<Tarvelo>(iplug::InstanceInfo{});
  Steinberg::IPlugView* view = plug->createView("editor");
  ASSERT_NE(view, nullptr);
  Steinberg::IPlugView* other = plug->createView("editor"); // made before the first is attached
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND), Steinberg::kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultFalse);
  ASSERT_EQ(view->attached(host, Steinberg::kPlatformTypeHWND), Steinberg::kResultOk);
  RunMessages(100);
  ASSERT_NE(plug->GetUI(), nullptr);
  HWND editor = GetWindow(host, GW_CHILD);
  ASSERT_NE(editor, nullptr);
  RECT r;
  ASSERT_TRUE(GetClientRect(editor, &r));
  EXPECT_EQ(r.right - r.left, 997);
  EXPECT_EQ(r.bottom - r.top, 612);
  // The instance has one graphics object: no second view while this one shows it, and the view made before
  // cannot take it over.
  EXPECT_EQ(plug->createView("editor"), nullptr);
  EXPECT_EQ(other->attached(host, Steinberg::kPlatformTypeHWND), Steinberg::kResultFalse);
  EXPECT_EQ(GetWindow(host, GW_CHILD), editor);
  EXPECT_EQ(GetWindow(editor, GW_HWNDNEXT), nullptr);
  other->release();

  EXPECT_EQ(view->removed(), Steinberg::kResultOk);
  EXPECT_EQ(plug->GetUI(), nullptr);
  EXPECT_EQ(GetWindow(host, GW_CHILD), nullptr);
  view->release();
  plug.reset();
  DestroyWindow(host);
}
